// SPDX-License-Identifier: MIT
// How a printed rate card is cut into pages, without a printer.
#include "rate_card_pages.h"

#include <QtTest>

using namespace vessa;

using Rows = std::vector<size_t>;
using Pages = std::vector<CardPage>;
// Checks the page arithmetic on plain numbers, with no window or device. Each _data function fills
// a table of inputs and expected results, and Qt Test runs the function of the same name once per
// table row. The metatype declarations let the vectors, the pages and the fit travel through those
// tables as column types.
Q_DECLARE_METATYPE(Rows)
Q_DECLARE_METATYPE(Pages)
Q_DECLARE_METATYPE(PageFit)

namespace {

// Gives 0 to n - 1, the numbers of a whole card; count(3) is {0, 1, 2}.
Rows count(size_t n)
{
    Rows all(n);
    for (size_t i = 0; i < n; ++i) all[i] = i;
    return all;
}

}  // namespace

class RateCardPagesTest : public QObject {
    Q_OBJECT

private slots:
    void pagesGoDownTheWeightsThenAcrossTheZones_data();
    void pagesGoDownTheWeightsThenAcrossTheZones();
    void aPageHoldsWhatFitsAndNeverLessThanOneCell_data();
    void aPageHoldsWhatFitsAndNeverLessThanOneCell();
};

void RateCardPagesTest::pagesGoDownTheWeightsThenAcrossTheZones_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<Rows>("columns");
    QTest::addColumn<PageFit>("fit");
    QTest::addColumn<Pages>("pages");
    QTest::newRow("fits one page")
        << count(3) << count(2) << PageFit{10, 5} << Pages{{{0, 1, 2}, {0, 1}}};
    // A full page must not bring an empty one after it: row steps from 0 to 4 and the loop ends.
    QTest::newRow("exactly full") << count(4) << count(2) << PageFit{4, 2}
                                  << Pages{{{0, 1, 2, 3}, {0, 1}}};
    QTest::newRow("long card") << count(5) << count(2) << PageFit{2, 5}
                               << Pages{{{0, 1}, {0, 1}}, {{2, 3}, {0, 1}}, {{4}, {0, 1}}};
    QTest::newRow("wide card") << count(2) << count(5) << PageFit{5, 2}
                               << Pages{{{0, 1}, {0, 1}}, {{0, 1}, {2, 3}}, {{0, 1}, {4}}};
    // The order matters here: both row blocks of zones 0 and 1 come before zone 2 starts.
    QTest::newRow("long and wide")
        << count(3) << count(3) << PageFit{2, 2}
        << Pages{{{0, 1}, {0, 1}}, {{2}, {0, 1}}, {{0, 1}, {2}}, {{2}, {2}}};
    // The numbers need not start at 0 or be adjacent; pages carry the values themselves, not their
    // positions.
    QTest::newRow("a selection") << Rows{1, 4, 7} << Rows{3, 9} << PageFit{2, 1}
                                 << Pages{{{1, 4}, {3}}, {{7}, {3}}, {{1, 4}, {9}}, {{7}, {9}}};
    QTest::newRow("no rows") << Rows{} << count(3) << PageFit{2, 2} << Pages{};
    QTest::newRow("no columns") << count(3) << Rows{} << PageFit{2, 2} << Pages{};
}

void RateCardPagesTest::pagesGoDownTheWeightsThenAcrossTheZones()
{
    QFETCH(Rows, rows);
    QFETCH(Rows, columns);
    QFETCH(PageFit, fit);
    QFETCH(Pages, pages);
    QVERIFY(layOutPages(rows, columns, fit) == pages);
}

void RateCardPagesTest::aPageHoldsWhatFitsAndNeverLessThanOneCell_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<size_t>("rowsPerPage");
    QTest::addColumn<size_t>("zonesPerPage");
    // The weight column 40 wide, a zone 30, a row 10.
    QTest::newRow("room for some") << 160.0 << 95.0 << size_t{9} << size_t{4};
    QTest::newRow("exactly") << 100.0 << 100.0 << size_t{10} << size_t{2};
    // 5 / 10 rows and (50 - 40) / 30 zones are both below 1 and are raised to 1.
    QTest::newRow("no room") << 50.0 << 5.0 << size_t{1} << size_t{1};
    // (20 - 40) / 30 is negative, which must not reach the cast to an unsigned count.
    QTest::newRow("weights wider than the page") << 20.0 << 0.0 << size_t{1} << size_t{1};
}

void RateCardPagesTest::aPageHoldsWhatFitsAndNeverLessThanOneCell()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(size_t, rowsPerPage);
    QFETCH(size_t, zonesPerPage);
    const PageFit fit = fitOnPage(width, height, 40, 30, 10);
    QCOMPARE(fit.rowsPerPage, rowsPerPage);
    QCOMPARE(fit.zonesPerPage, zonesPerPage);
}

QTEST_APPLESS_MAIN(RateCardPagesTest)
#include "rate_card_pages_test.moc"
