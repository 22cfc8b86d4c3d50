// SPDX-License-Identifier: MIT
// The rate card as views see it: a row per weight, a column per zone, the
// rates as stored and nothing where none is stored.
#include "rate_card_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace vessa;

class RateCardModelTest : public QObject {
    Q_OBJECT

private slots:
    void cellsHoldTheRatesAndHeadersTheZonesAndWeights();
};

namespace {

RateCard sampleCard()
{
    RateCard card;
    card.weights = {1, 5, 70};
    card.zones = {2, 13};
    card.rates = {10.5, std::nullopt, 7, 1000000, std::nullopt, 0.07};
    card.decimals = 2;
    return card;
}

}  // namespace

void RateCardModelTest::cellsHoldTheRatesAndHeadersTheZonesAndWeights()
{
    RateCardModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setCard(sampleCard());

    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Zone 13"));
    QCOMPARE(model.headerData(2, Qt::Vertical).toString(), QStringLiteral("70"));
    // As the rate fields store them, with their places.
    const QStringList shown = {QStringLiteral("10.50"),      {}, QStringLiteral("7.00"),
                               QStringLiteral("1000000.00"), {}, QStringLiteral("0.07")};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 2; ++column) {
            const QVariant text = model.index(row, column).data();
            const QString& expected = shown[row * 2 + column];
            // An empty cell holds nothing at all, not an empty text or a zero.
            QCOMPARE(text.isValid(), !expected.isEmpty());
            QCOMPARE(text.toString(), expected);
        }
    }
    QCOMPARE(model.index(0, 0).data(Qt::TextAlignmentRole).toInt(),
             static_cast<int>(Qt::AlignRight | Qt::AlignVCenter));

    // Views drop the old card's cells at once.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setCard({});
    QCOMPARE(resets.count(), 1);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.headerData(0, Qt::Horizontal).isValid());
}

QTEST_MAIN(RateCardModelTest)
#include "rate_card_model_test.moc"
