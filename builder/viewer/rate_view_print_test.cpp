// SPDX-License-Identifier: MIT
// Prints, PDF exports and chart images of the real viewer window on the
// offscreen platform. The PDF's text is read back with pdftotext (poppler),
// which the test needs; the print preview of FakeDialogs prints to a PDF file.
#include <QAction>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineSeries>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <map>
#include <memory>

#include "rate_view_window.h"
#include "testing/fake_dialogs.h"
#include "testing/files.h"
#include "testing/open_and_wait.h"
#include "testing/rate_table_build.h"
#include "testing/temp_folder.h"
#include "testing/viewer_rig.h"

using namespace vessa;

namespace {

// USA pounds: LUN_ SGL, a small card in zones 2 and 5 with no rate at weight 2
// of zone 5; KOV_ SGL, a card of 150 weights by 30 zones, longer and wider
// than a page.
testing::RateFiles rateFiles()
{
    // The heading line names a rate column by its zone plus 100, so zones 2 to 31 become columns
    // 102 to 131. The three commas after a weight's FROM and TO leave M and TIER empty.
    std::string big = "FROM,TO,M,TIER";
    for (int zone = 2; zone <= 31; ++zone) big += "," + std::to_string(100 + zone);
    big += "\n";
    for (int weight = 1; weight <= 150; ++weight) {
        big += std::to_string(weight) + "," + std::to_string(weight) + ",,";
        // Weight 7 in zone 12 gets "7." + "2" + "5", which is 7.25. The rates already have two
        // decimals, as the page and the grid show them. Zones ten apart share a rate, so zone 2
        // has 7.25 as well, but neighbouring zones and different weights never do, and a rate
        // printed one column or row off is noticed.
        for (int zone = 2; zone <= 31; ++zone)
            big += "," + std::to_string(weight) + "." + std::to_string(zone % 10) + "5";
        big += "\n";
    }
    // The 0 under 205 at weight 2 stands for a missing rate: the tests below expect that cell to
    // print as nothing, not as 0.00.
    return {
        {"USA_LUN_LB.CSV", "FROM,TO,M,TIER,202,205\n1,1,,,10.5,11\n2,2,,,12.25,0\n5,5,,,30,31.5\n"},
        {"USA_KOV_LB.CSV", big},
    };
}

// The words of a line of text.
QStringList words(const QString& line)
{
    // The layout pads its columns with runs of spaces, so empty parts are dropped. A blank line
    // gives an empty list.
    return line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// Tells a row of the card from other text. An empty list is refused, or blank lines would count as
// rows; a weight standing alone is accepted, because a weight without rates still has its line.
bool allNumbers(const QStringList& tokens)
{
    if (tokens.isEmpty()) return false;
    for (const QString& token : tokens) {
        bool number = false;
        token.toDouble(&number);
        if (!number) return false;
    }
    return true;
}

// A printed page read back: its text, its zone headings and its rows of numbers.
struct ReadPage {
    QString text;
    QList<int> zones;
    // A missing rate leaves no word behind, so a row can be shorter than the zones call for, and
    // its words then do not tell which zone was empty.
    QList<QStringList> rows;  // weight, then its rates
};

// Sorts the lines of a page into zone headings and rows of numbers; other lines are kept only in
// the whole text, where the tests search for captions.
ReadPage readPage(const QString& text)
{
    ReadPage page{text, {}, {}};
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QStringList tokens = words(line);
        if (tokens.size() >= 2 && tokens[0] == QLatin1String("Weight")) {
            // The word after "Weight" is skipped, and pairs are read from the third word on:
            // "Weight (lb) Zone 2 Zone 5" gives i = 2 and i = 4, so zones 2 and 5. The bound i + 1
            // keeps a last word without a partner from being read past the end.
            for (qsizetype i = 2; i + 1 < tokens.size(); i += 2) {
                if (tokens[i] == QLatin1String("Zone")) page.zones << tokens[i + 1].toInt();
            }
        } else if (allNumbers(tokens)) {
            page.rows << tokens;
        }
    }
    return page;
}

}  // namespace

// The table is built once and shared, while the rig is started and stopped around every test and
// every data row. A test that needs to change a table must therefore work on a copy.
class RateViewPrintTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pageHoldsTheHeadingAndEveryWeightAndRateInOrder_data();
    void pageHoldsTheHeadingAndEveryWeightAndRateInOrder();
    void cardLongerAndWiderThanAPageSpansPagesEachWithItsHeadings();
    void chartGetsAPageOfItsOwnWhenChosen();
    void chartSavesAsPngAndSvg_data();
    void chartSavesAsPngAndSvg();
    void commandsHaveTheirShortcuts();
    void recentTablesAreKeptAndOpen();

private:
    void chooseCard(const QString& service);
    // The pages of a PDF file as text, laid out as printed.
    QList<ReadPage> pdfPages(const QString& path);
    QString lastUpdateText() const;
    // Looked up at each call rather than kept, since the window belongs to the rig and can be
    // replaced during a test.
    QTableView* grid() { return m_rig.window->findChild<QTableView*>(QStringLiteral("grid")); }
    void trigger(const char* action)
    {
        // A failed check here leaves only this helper: the test is marked as failed but its next
        // lines still run.
        auto* found = m_rig.window->findChild<QAction*>(QLatin1String(action));
        QVERIFY2(found, action);
        found->trigger();
    }

    testing::TempFolder m_tableFolder;
    testing::TempFolder m_appFolder;
    QString m_tablePath;
    QString m_pdftotext;
    testing::ViewerRig m_rig;
};

void RateViewPrintTest::initTestCase()
{
    // Checked before the table is built. When initTestCase fails, Qt Test runs none of the test
    // functions, so a missing tool gives one clear message instead of a failure in each of them.
    m_pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    QVERIFY2(!m_pdftotext.isEmpty(),
             "pdftotext is missing: install poppler-utils (scripts/setup.sh does)");
    QVERIFY(testing::buildRateTable(m_tableFolder, m_appFolder, rateFiles()));
    m_tablePath = QString::fromStdString(m_tableFolder.file("vessa.dbf"));
}

void RateViewPrintTest::init()
{
    QVERIFY(m_rig.start());
}

void RateViewPrintTest::cleanup()
{
    m_rig.stop();
}

// Opens the table and picks one card by the captions of the four lists. It has to come before any
// use of the grid's columns, which depend on the card chosen.
void RateViewPrintTest::chooseCard(const QString& service)
{
    QVERIFY(testing::openAndWait(*m_rig.window, m_tablePath));
    // Only the first entry names std::pair: the bare braces after it give the compiler no type of
    // their own and take that one. A caption is looked up when its list's turn comes, so a list
    // that changes with an earlier choice is searched as it then stands.
    for (const auto& [list, caption] : {std::pair{"country", QStringLiteral("USA")},
                                        {"unit", QStringLiteral("pounds")},
                                        {"service", service},
                                        {"kind", QStringLiteral("SGL")}}) {
        auto* box = m_rig.window->findChild<QComboBox*>(QLatin1String(list));
        QVERIFY(box);
        const int index = box->findText(caption);
        // findText answers -1 for a caption that is not there, and setting that index would clear
        // the choice instead of failing.
        QVERIFY2(index >= 0, list);
        box->setCurrentIndex(index);
    }
}

QList<ReadPage> RateViewPrintTest::pdfPages(const QString& path)
{
    QProcess pdftotext;
    // "-layout" keeps the words of a row on one line in their printed order, which readPage
    // depends on; the last "-" sends the text to standard output.
    pdftotext.start(m_pdftotext, {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // On failure the list is empty, so the callers' checks on the number of pages fail, with the
    // tool's own message in the log.
    if (!pdftotext.waitForFinished() || pdftotext.exitCode() != 0) {
        qWarning("pdftotext %s: %s", qPrintable(path), pdftotext.readAllStandardError().data());
        return {};
    }
    QStringList texts =
        QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\f'));
    // pdftotext ends a page with a form feed, so two pages split into three parts, the last one
    // blank. Left in, it would count as a page.
    if (!texts.isEmpty() && texts.last().trimmed().isEmpty()) texts.removeLast();
    QList<ReadPage> pages;
    for (const QString& text : texts) pages << readPage(text);
    return pages;
}

// The day the table's header says it was last changed, as the heading gives it.
QString RateViewPrintTest::lastUpdateText() const
{
    // A dBASE header holds the date of the last change in bytes 1 to 3: the year less 1900, the
    // month and the day. Bytes 125, 3 and 9 give 2025-03-09.
    const std::string header = testing::readFile(m_tablePath.toStdString()).substr(0, 4);
    // The year goes through unsigned char because plain char may be signed: 2030 is stored as 130,
    // which would otherwise be read as -126 and give 1774.
    return QString::asprintf("%04d-%02d-%02d", 1900 + static_cast<unsigned char>(header[1]),
                             header[2], header[3]);
}

void RateViewPrintTest::pageHoldsTheHeadingAndEveryWeightAndRateInOrder_data()
{
    QTest::addColumn<QString>("command");
    // An index of a grid column, not a zone number: 1 is the second column, which is zone 5 on
    // this card.
    QTest::addColumn<int>("selectedZone");  // -1: none, the whole card
    QTest::addColumn<QStringList>("zones");
    QTest::addColumn<QList<QStringList>>("rows");
    const QList<QStringList> whole{
        {"1", "10.50", "11.00"}, {"2", "12.25"}, {"5", "30.00", "31.50"}};
    QTest::newRow("PDF of the card") << "exportPdf" << -1 << QStringList{"2", "5"} << whole;
    // Weight 2 has no rate in zone 5, yet its row is still expected, with the weight alone.
    QTest::newRow("PDF of a selected zone")
        << "exportPdf" << 1 << QStringList{"5"}
        << QList<QStringList>{{"1", "11.00"}, {"2"}, {"5", "31.50"}};
    QTest::newRow("print of the card") << "print" << -1 << QStringList{"2", "5"} << whole;
}

void RateViewPrintTest::pageHoldsTheHeadingAndEveryWeightAndRateInOrder()
{
    QFETCH(QString, command);
    QFETCH(int, selectedZone);
    QFETCH(QStringList, zones);
    QFETCH(QList<QStringList>, rows);
    chooseCard(QStringLiteral("LUN"));
    if (selectedZone >= 0) grid()->selectColumn(selectedZone);
    const QString pdf = m_rig.temp->filePath(QStringLiteral("card.pdf"));
    // Both answers name the same file, so the rows for "exportPdf" and "print" share all the
    // checks below: the export asks where to save, and the fake preview prints to printTo.
    m_rig.dialogs->saveAnswer = pdf;
    m_rig.dialogs->printTo = pdf;
    trigger(qPrintable(command));

    QVERIFY2(m_rig.dialogs->errors.isEmpty(), qPrintable(m_rig.dialogs->errors.join('\n')));
    const QList<ReadPage> pages = pdfPages(pdf);
    QCOMPARE(pages.size(), 1);
    const ReadPage& page = pages[0];
    for (const QString& heading :
         {m_tablePath, QStringLiteral("Country: USA"), QStringLiteral("Unit: pounds"),
          QStringLiteral("Service: LUN"), QStringLiteral("Rate kind: SGL"),
          QStringLiteral("Last update: ") + lastUpdateText(), QStringLiteral("Page 1 of 1")}) {
        QVERIFY2(page.text.contains(heading), qPrintable(heading + " in:\n" + page.text));
    }
    QStringList shownZones;
    for (const int zone : page.zones) shownZones << QString::number(zone);
    QCOMPARE(shownZones, zones);
    QCOMPARE(page.rows, rows);
    // No temporary is left beside the PDF.
    QCOMPARE(QDir(m_rig.temp->path()).entryList({QStringLiteral("card*")}, QDir::Files),
             QStringList{"card.pdf"});
}

void RateViewPrintTest::cardLongerAndWiderThanAPageSpansPagesEachWithItsHeadings()
{
    chooseCard(QStringLiteral("KOV"));
    QAbstractItemModel* model = grid()->model();
    QCOMPARE(model->rowCount(), 150);
    QCOMPARE(model->columnCount(), 30);
    const QString pdf = m_rig.temp->filePath(QStringLiteral("card.pdf"));
    m_rig.dialogs->saveAnswer = pdf;
    trigger("exportPdf");
    QVERIFY(m_rig.dialogs->errors.isEmpty());

    const QList<ReadPage> pages = pdfPages(pdf);
    QVERIFY2(pages.size() > 4, qPrintable(QString::number(pages.size())));
    // What the pages show, by weight and zone, against the grid.
    std::map<std::pair<int, int>, QString> printed;
    // Lower than any zone, so the first page passes the order check.
    int lastFirstZone = 0;
    for (qsizetype n = 0; n < pages.size(); ++n) {
        const ReadPage& page = pages[n];
        QVERIFY(page.text.contains(m_tablePath));
        QVERIFY(page.text.contains(QStringLiteral("Page %1 of %2").arg(n + 1).arg(pages.size())));
        // Zone headings and weights on every page, ascending; a page's zones
        // follow the last page's, or repeat them further down the weights.
        QVERIFY2(!page.zones.isEmpty() && !page.rows.isEmpty(), qPrintable(page.text));
        QVERIFY(std::is_sorted(page.zones.begin(), page.zones.end()));
        // Equal is allowed, for a page that carries the same zones on to further weights; a step
        // back to lower zones is not.
        QVERIFY(page.zones.front() >= lastFirstZone);
        lastFirstZone = page.zones.front();
        int lastWeight = 0;
        for (const QStringList& row : page.rows) {
            // This card has a rate in every cell, so a row must hold its weight and one rate per
            // zone. Only then does word i + 1 belong to zone i.
            QCOMPARE(row.size(), page.zones.size() + 1);
            QVERIFY(row[0].toInt() > lastWeight);
            lastWeight = row[0].toInt();
            for (qsizetype i = 0; i < page.zones.size(); ++i) {
                // emplace does not overwrite: a weight and zone printed twice, on one page or on
                // two, gives false here. This also catches a zone repeated in one heading, which
                // is_sorted lets through.
                const bool fresh =
                    printed.emplace(std::pair{lastWeight, page.zones[i]}, row[i + 1]).second;
                QVERIFY(fresh);
            }
        }
    }
    // With no pair printed twice, 4500 entries mean that nothing was left out or added in number;
    // the loop below then checks each cell against the grid.
    QCOMPARE(printed.size(), size_t{150 * 30});
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const int weight = model->headerData(row, Qt::Vertical).toInt();
            const int zone =
                model->headerData(column, Qt::Horizontal).toString().remove("Zone ").toInt();
            // A pair that was not printed would be looked up as an empty string and so differ from
            // the grid's rate.
            QCOMPARE(printed[std::pair(weight, zone)], model->index(row, column).data().toString());
        }
    }
}

void RateViewPrintTest::chartGetsAPageOfItsOwnWhenChosen()
{
    chooseCard(QStringLiteral("LUN"));
    grid()->selectColumn(1);
    m_rig.window->findChild<QAction*>(QStringLiteral("chartPage"))->setChecked(true);
    const QString pdf = m_rig.temp->filePath(QStringLiteral("card.pdf"));
    m_rig.dialogs->saveAnswer = pdf;
    trigger("exportPdf");
    QVERIFY(m_rig.dialogs->errors.isEmpty());

    const QList<ReadPage> pages = pdfPages(pdf);
    QCOMPARE(pages.size(), 2);
    QVERIFY(pages[0].text.contains(QStringLiteral("Page 1 of 2")));
    // The card keeps its three weights on the first page, although weight 2 has no rate in the
    // selected zone.
    QCOMPARE(pages[0].rows.size(), 3);
    const QString& chart = pages[1].text;
    // Finding these words shows that the chart's labels reach the PDF as text, since pdftotext
    // cannot read them out of a picture.
    for (const char* text : {"Page 2 of 2", "Zone 5", "Rate", "Weight (lb)"})
        QVERIFY2(chart.contains(QLatin1String(text)), qPrintable(chart));
}

void RateViewPrintTest::chartSavesAsPngAndSvg_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("PNG") << "chart.png";
    QTest::newRow("SVG") << "chart.svg";
}

void RateViewPrintTest::chartSavesAsPngAndSvg()
{
    QFETCH(QString, name);
    chooseCard(QStringLiteral("LUN"));
    grid()->selectColumn(0);
    const QString path = m_rig.temp->filePath(name);
    m_rig.dialogs->saveAnswer = path;
    trigger("saveChart");
    QVERIFY2(m_rig.dialogs->errors.isEmpty(), qPrintable(m_rig.dialogs->errors.join('\n')));

    // The saved image is expected to have the size of the chart as the window shows it, rounded to
    // whole pixels.
    const QSize shown =
        m_rig.window->findChild<QChartView*>(QStringLiteral("chart"))->chart()->size().toSize();
    if (name.endsWith(QLatin1String(".png"))) {
        QImage image;
        QVERIFY(image.load(path, "PNG"));
        QCOMPARE(image.size(), shown);
        // Drawn on, not a blank image: the line of zone 2 is in the series' colour.
        const QColor line =
            qobject_cast<QLineSeries*>(m_rig.window->findChild<QChartView*>(QStringLiteral("chart"))
                                           ->chart()
                                           ->series()
                                           .first())
                ->color();
        // One pixel of exactly the series' colour is enough. Smoothed edges blend with the
        // background, so other pixels of the line may differ slightly.
        bool lineDrawn = false;
        for (int y = 0; y < image.height() && !lineDrawn; ++y) {
            for (int x = 0; x < image.width() && !lineDrawn; ++x)
                lineDrawn = image.pixelColor(x, y) == line;
        }
        QVERIFY(lineDrawn);
    } else {
        QSvgRenderer svg(path);
        QVERIFY(svg.isValid());
        QCOMPARE(svg.viewBox().size(), shown);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("Zone 2"));  // the legend, as text
    }
}

void RateViewPrintTest::commandsHaveTheirShortcuts()
{
    const std::pair<const char*, QKeySequence> keys[] = {
        {"open", QKeySequence(QKeySequence::Open)},
        {"copy", QKeySequence(QKeySequence::Copy)},
        {"print", QKeySequence(QKeySequence::Print)},
        {"export", QKeySequence(QStringLiteral("Ctrl+E"))},
        {"exportPdf", QKeySequence(QStringLiteral("Ctrl+Shift+E"))}};
    for (const auto& [name, key] : keys)
        QCOMPARE(m_rig.window->findChild<QAction*>(QLatin1String(name))->shortcut(), key);

    chooseCard(QStringLiteral("LUN"));
    grid()->setFocus();
    // Sent as keys to the window, not by triggering the action, so this shows that the shortcut
    // really reaches the print command while the grid has the focus.
    QTest::keySequence(m_rig.window.get(), QKeySequence::Print);
    QCOMPARE(m_rig.dialogs->previews, 1);
}

void RateViewPrintTest::recentTablesAreKeptAndOpen()
{
    auto* recent = m_rig.window->findChild<QMenu*>(QStringLiteral("recent"));
    QVERIFY(recent);
    QVERIFY(!recent->isEnabled());
    const QString other = m_rig.temp->filePath(QStringLiteral("other.dbf"));
    QVERIFY(QFile::copy(m_tablePath, other));
    // The copy is opened first and last, with the table between: it must be listed once, at the
    // top, not twice.
    QVERIFY(testing::openAndWait(*m_rig.window, other));
    QVERIFY(testing::openAndWait(*m_rig.window, m_tablePath));
    QVERIFY(testing::openAndWait(*m_rig.window, other));

    // The next run offers them, the latest first, and opens one when chosen.
    m_rig.window = std::make_unique<RateViewWindow>(*m_rig.dialogs, *m_rig.settings);
    // The earlier menu went with the window that owned it, so the pointer has to be fetched again.
    recent = m_rig.window->findChild<QMenu*>(QStringLiteral("recent"));
    QStringList offered;
    for (QAction* entry : recent->actions()) offered << entry->text();
    QCOMPARE(offered, (QStringList{other, m_tablePath}));
    // The second entry is the table itself, as the comparison above has established. It is read on
    // a worker thread, so the title is waited for instead of checked at once.
    recent->actions()[1]->trigger();
    QTRY_VERIFY(m_rig.window->windowTitle().startsWith(m_tablePath));
}

QTEST_MAIN(RateViewPrintTest)
#include "rate_view_print_test.moc"
