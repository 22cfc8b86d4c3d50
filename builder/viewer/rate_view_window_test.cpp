// SPDX-License-Identifier: MIT
// Drives the real viewer window on the offscreen platform over a table the
// real builder makes from a few rate files. Modal boxes go to FakeDialogs;
// settings go to a file of the test's own.
#include "rate_view_window.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QLineSeries>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <map>
#include <memory>

#include "readback/rate_table_reader.h"
#include "tables/table.h"
#include "testing/fake_dialogs.h"
#include "testing/files.h"
#include "testing/open_and_wait.h"
#include "testing/rate_table_build.h"
#include "testing/temp_folder.h"
#include "testing/viewer_rig.h"

using namespace vessa;

namespace {

// Pounds: LUN_ SGL in zones 2 and 5 with a zero (no rate) at weight 2 of zone
// 5; HALK_ PKG, its weight-1 rates also in HALK_PAK; the bare PKG column.
// Kilograms: LUN_ SGL. Canada: KOV_ SGL.
const testing::RateFiles kRateFiles = {
    {"USA_LUN_LB.CSV", "FROM,TO,M,TIER,202,205\n1,1,,,10.5,11\n2,2,,,12.25,0\n5,5,,,30,31.5\n"},
    {"USA_HALK_LB.CSV", "FROM,TO,M,TIER,402,403\n1,1,,,7,8\n3,3,,,9.1,9.2\n"},
    {"USA_BARE_LB.CSV", "FROM,TO,M,TIER,2\n1,1,,,5\n"},
    {"USA_LUN_KG.CSV", "FROM,TO,M,TIER,202\n1,1,,,20\n4,4,,,40\n"},
    {"CAN_KOV_LB.CSV", "FROM,TO,M,TIER,102\n1,1,,,3\n"},
};

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

}  // namespace

// QtTest runs initTestCase() once, and init() and cleanup() around each test and each data row.
// The table is therefore built once and shared, while each run starts its own rig.
class RateViewWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // QtTest pairs a slot with its rows by name: the one ending in _data fills the table that the
    // slot without the ending fetches from.
    void gridHoldsTheTablesRatesOfTheChoice_data();
    void gridHoldsTheTablesRatesOfTheChoice();
    void listsOfferOnlyWhatTheChosenCountryAndUnitHold();
    void exportWritesTheGridWhole();
    void exportThatCannotWriteSaysWhyAndLeavesNoFile();
    void copyTakesTheSelectionOrTheWholeGrid();
    void chartDrawsTheSelectedZones();
    void folderAndChoiceAreKeptForTheNextRun();
    void tableThatCannotBeReadShowsItsReasonAndKeepsTheCard_data();
    void tableThatCannotBeReadShowsItsReasonAndKeepsTheCard();

private:
    void choose(const char* list, const QString& caption);
    void chooseCard(const QString& country, const QString& unit, const QString& service,
                    const QString& kind);
    QStringList captions(const char* list);
    // The grid as the user sees it, as CSV lines: "WEIGHT" and the zone numbers,
    // then each weight and its cells.
    QStringList gridLines();
    // Finds a widget or action of the current window by its object name. Ask again after
    // makeWindow(), since a pointer kept from before does not belong to the new window.
    template <class T>
    T* child(const char* name)
    {
        return m_rig.child<T>(name);
    }
    // Gives the model and not the view, so rows and columns count from 0 in the card's own order.
    QAbstractItemModel* grid() { return child<QTableView>("grid")->model(); }

    testing::TempFolder m_tableFolder;
    testing::TempFolder m_appFolder;
    QString m_tablePath;
    // Declared after the folders, so it is destroyed before them and a window never outlives the
    // table's folder.
    testing::ViewerRig m_rig;
};

void RateViewWindowTest::initTestCase()
{
    // When this fails, QtTest runs none of the tests, since they all open this table.
    QVERIFY(testing::buildRateTable(m_tableFolder, m_appFolder, kRateFiles));
    m_tablePath = q(m_tableFolder.file("vessa.dbf"));
}

void RateViewWindowTest::init()
{
    QVERIFY(m_rig.start());
}

void RateViewWindowTest::cleanup()
{
    m_rig.stop();
}

// Picks an entry as a user would, by caption; the combo box then signals the change, unless the
// entry was current already. A missing caption fails the test, but the macro returns only from
// this helper, not from the caller.
void RateViewWindowTest::choose(const char* list, const QString& caption)
{
    auto* box = child<QComboBox>(list);
    const int index = box->findText(caption);
    QVERIFY2(index >= 0,
             qPrintable(QStringLiteral("%1 lacks %2").arg(QLatin1String(list), caption)));
    box->setCurrentIndex(index);
}

// Goes from country to kind because each list depends on the choices before it: with USA and
// kilograms, the services shrink to LUN.
void RateViewWindowTest::chooseCard(const QString& country, const QString& unit,
                                    const QString& service, const QString& kind)
{
    choose("country", country);
    choose("unit", unit);
    choose("service", service);
    choose("kind", kind);
}

// Keeps the order of the list, so the tests check the order as well as the content.
QStringList RateViewWindowTest::captions(const char* list)
{
    auto* box = child<QComboBox>(list);
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
    return texts;
}

// For the LUN single piece card in pounds this gives "WEIGHT,2,5", "1,10.50,11.00", "2,12.25," and
// "5,30.00,31.50". A cell without a rate stays as an empty field. An empty grid gives the header
// line alone.
QStringList RateViewWindowTest::gridLines()
{
    QAbstractItemModel* model = grid();
    QStringList header{QStringLiteral("WEIGHT")};
    for (int column = 0; column < model->columnCount(); ++column) {
        // The header reads "Zone 5"; the exported file has the bare number.
        header
            << model->headerData(column, Qt::Horizontal).toString().remove(QStringLiteral("Zone "));
    }
    QStringList lines{header.join(QLatin1Char(','))};
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells{model->headerData(row, Qt::Vertical).toString()};
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(row, column).data().toString();
        lines << cells.join(QLatin1Char(','));
    }
    return lines;
}

// The two LUN rows differ in the unit alone, so they fail if pounds and kilograms are mixed up.
// The bare package has a field name without a prefix, which the bar shows as "(no prefix)".
void RateViewWindowTest::gridHoldsTheTablesRatesOfTheChoice_data()
{
    QTest::addColumn<QString>("country");
    QTest::addColumn<bool>("pounds");
    QTest::addColumn<QString>("service");  // caption
    QTest::addColumn<QString>("column");   // the table's field
    QTest::newRow("LUN single piece") << "USA" << true << "LUN"
                                      << "LUN_SGL";
    QTest::newRow("HALK package") << "USA" << true << "HALK"
                                  << "HALK_PKG";
    QTest::newRow("HALK pak") << "USA" << true << "HALK"
                              << "HALK_PAK";
    QTest::newRow("bare package") << "USA" << true << "(no prefix)"
                                  << "PKG";
    QTest::newRow("kilograms") << "USA" << false << "LUN"
                               << "LUN_SGL";
    QTest::newRow("Canada") << "CAN" << true << "KOV"
                            << "KOV_SGL";
}

// Compares the grid with the table's own records in both directions: each cell against the stored
// rate, then the number of rates, which catches a stored rate that the grid leaves out.
void RateViewWindowTest::gridHoldsTheTablesRatesOfTheChoice()
{
    QFETCH(QString, country);
    QFETCH(bool, pounds);
    QFETCH(QString, service);
    QFETCH(QString, column);
    // What the table holds in that column, by weight and zone, read with the engine.
    std::map<std::pair<int, int>, double> stored;
    {
        // This block's end lets go of the table before the window opens the same file.
        tables::TableOptions options;
        options.readOnly = true;
        options.withoutIndex = true;
        auto table = tables::Table::open(m_tablePath.toStdString(), options);
        QVERIFY(table.ok());
        tables::Table& t = *table.value();
        // Record numbers start at 1, so the count itself is the last valid one.
        for (uint32_t recno = 1; recno <= t.recordCount(); ++recno) {
            QVERIFY(t.go(recno).ok());
            // A field of spaces holds no rate. The text is looked at because the number alone
            // would not tell a blank from a zero.
            const bool blank =
                t.text(column.toStdString()).find_first_not_of(' ') == std::string::npos;
            if (blank || q(std::string(t.text("COUNTRY"))) != country || t.logical("LB") != pounds)
                continue;
            // For LUN_SGL in pounds this collects five rates: weights 1, 2 and 5 in zone 2, and
            // weights 1 and 5 in zone 5.
            stored[{int(t.number("WEIGHT")), int(t.number("ZONE"))}] =
                t.number(column.toStdString());
        }
    }
    // Without this, a misspelt field or country would compare an empty set and prove nothing about
    // the rates.
    QVERIFY(!stored.empty());

    QVERIFY(testing::openAndWait(*m_rig.window, m_tablePath));
    // The last piece after an underscore is the kind: "LUN_SGL" gives "SGL", and "PKG", which has
    // none, gives itself.
    chooseCard(country, pounds ? QStringLiteral("pounds") : QStringLiteral("kilograms"), service,
               column.section(QLatin1Char('_'), -1));
    QAbstractItemModel* model = grid();
    size_t cellsWithRates = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        const int weight = model->headerData(row, Qt::Vertical).toInt();
        for (int zoneColumn = 0; zoneColumn < model->columnCount(); ++zoneColumn) {
            const int zone = model->headerData(zoneColumn, Qt::Horizontal)
                                 .toString()
                                 .remove(QStringLiteral("Zone "))
                                 .toInt();
            const QString cell = model->index(row, zoneColumn).data().toString();
            const auto found = stored.find({weight, zone});
            // A cell is empty exactly when the table has no rate for its weight and zone. On the
            // LUN card in pounds that is one of the six cells, weight 2 in zone 5.
            QCOMPARE(cell.isEmpty(), found == stored.end());
            if (found == stored.end()) continue;
            QCOMPARE(cell.toDouble(), found->second);
            ++cellsWithRates;
        }
    }
    // Five stored rates must have been met in the grid; a weight or zone missing from it would
    // make the count fall short.
    QCOMPARE(cellsWithRates, stored.size());
}

// Walks down the lists and looks at each after the choice that narrows it. The country list keeps
// CAN although USA is chosen.
void RateViewWindowTest::listsOfferOnlyWhatTheChosenCountryAndUnitHold()
{
    QVERIFY(testing::openAndWait(*m_rig.window, m_tablePath));
    choose("country", QStringLiteral("USA"));
    QCOMPARE(captions("country"), (QStringList{"CAN", "USA"}));
    QCOMPARE(captions("unit"), (QStringList{"pounds", "kilograms"}));
    choose("unit", QStringLiteral("pounds"));
    QCOMPARE(captions("service"), (QStringList{"LUN", "HALK", "(no prefix)"}));
    choose("service", QStringLiteral("HALK"));
    QCOMPARE(captions("kind"), (QStringList{"PKG", "PAK"}));
    // Changed while HALK is chosen, which has no kilogram rates, so the bar has to move to LUN and
    // its one kind.
    choose("unit", QStringLiteral("kilograms"));
    QCOMPARE(captions("service"), QStringList{"LUN"});
    QCOMPARE(captions("kind"), QStringList{"SGL"});
}

void RateViewWindowTest::exportWritesTheGridWhole()
{
    QVERIFY(testing::openAndWait(*m_rig.window, m_tablePath));
    chooseCard(QStringLiteral("USA"), QStringLiteral("pounds"), QStringLiteral("LUN"),
               QStringLiteral("SGL"));
    const QString path = m_rig.temp->filePath(QStringLiteral("card.csv"));
    // The old text is 53 bytes long and the card's is 48, so a write that did not cut the file
    // would leave five old bytes at the end and fail the comparison.
    testing::writeFile(path.toStdString(),
                       "an older and much longer file that is replaced whole\n");
    m_rig.dialogs->saveAnswer = path;
    // The fake dialog answers at once, so the file is written when trigger() returns. A disabled
    // action would do nothing here, so this also shows that the card enabled it.
    child<QAction>("export")->trigger();

    QVERIFY(m_rig.dialogs->errors.isEmpty());
    const QString written = q(testing::readFile(path.toStdString()));
    QCOMPARE(written, gridLines().join(QLatin1Char('\n')) + QLatin1Char('\n'));
    // Checks the header against fixed text, because gridLines() reads the same model as the export
    // and would share a mistake in it.
    QCOMPARE(written.section(QLatin1Char('\n'), 0, 0), QStringLiteral("WEIGHT,2,5"));
    // No temporary is left beside it.
    QCOMPARE(QDir(m_rig.temp->path()).entryList({QStringLiteral("card*")}, QDir::Files),
             QStringList{"card.csv"});
}

void RateViewWindowTest::exportThatCannotWriteSaysWhyAndLeavesNoFile()
{
    QVERIFY(testing::openAndWait(*m_rig.window, m_tablePath));
    // The folder is not made, so the write cannot succeed whatever rights the test runs with.
    const QString path = m_rig.temp->filePath(QStringLiteral("missing-folder/card.csv"));
    m_rig.dialogs->saveAnswer = path;
    child<QAction>("export")->trigger();
    QCOMPARE(m_rig.dialogs->errors.size(), 1);
    // The text up to the colon is fixed by the window. The reason after it comes from the system,
    // so its wording is not compared.
    QVERIFY2(m_rig.dialogs->errors[0].startsWith(QStringLiteral("Cannot write ") + path + ": "),
             qPrintable(m_rig.dialogs->errors[0]));
    QVERIFY(!QFileInfo::exists(path));

    m_rig.dialogs->saveAnswer.reset();  // cancelled: nothing written, nothing said
    child<QAction>("export")->trigger();
    QCOMPARE(m_rig.dialogs->errors.size(), 1);
}

void RateViewWindowTest::copyTakesTheSelectionOrTheWholeGrid()
{
    QVERIFY(testing::openAndWait(*m_rig.window, m_tablePath));
    chooseCard(QStringLiteral("USA"), QStringLiteral("pounds"), QStringLiteral("LUN"),
               QStringLiteral("SGL"));
    auto* view = child<QTableView>("grid");
    view->setFocus();
    // Sent as keys to the focused grid and not by triggering the action, so the shortcut is tested
    // along with the copy.
    QTest::keySequence(view, QKeySequence::Copy);
    // Nothing is selected, so the whole card is copied. The line for weight 2 ends in a tab
    // because zone 5 has no rate there.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("WEIGHT\t2\t5\n1\t10.50\t11.00\n2\t12.25\t\n5\t30.00\t31.50\n"));

    // Two cells of zone 5: the copy spans their weights and that zone.
    view->selectionModel()->select(grid()->index(0, 1), QItemSelectionModel::Select);
    // Select adds to the selection, so both cells count. Row 1 lies between them but holds no
    // selected cell, and weight 2 must be absent from the text.
    view->selectionModel()->select(grid()->index(2, 1), QItemSelectionModel::Select);
    QTest::keySequence(view, QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("WEIGHT\t5\n1\t11.00\n5\t31.50\n"));
}

void RateViewWindowTest::chartDrawsTheSelectedZones()
{
    QVERIFY(testing::openAndWait(*m_rig.window, m_tablePath));
    chooseCard(QStringLiteral("USA"), QStringLiteral("pounds"), QStringLiteral("LUN"),
               QStringLiteral("SGL"));
    QChart* chart = child<QChartView>("chart")->chart();
    // Opening a table selects nothing, so the chart starts without lines.
    QVERIFY(chart->series().isEmpty());

    auto* view = child<QTableView>("grid");
    // Column 1 is zone 5, as the card has the zones 2 and 5.
    view->selectColumn(1);
    QCOMPARE(chart->series().size(), 1);
    auto* zone5 = qobject_cast<QLineSeries*>(chart->series()[0]);
    QVERIFY(zone5);
    QCOMPARE(zone5->name(), QStringLiteral("Zone 5"));
    // Weight 2 has no rate in zone 5: the line goes past it.
    QCOMPARE(zone5->points(), (QList<QPointF>{{1, 11}, {5, 31.5}}));

    // A single cell brings in its whole zone. It was selected later than zone 5, yet its line
    // comes first, since the zones are drawn in the grid's order.
    view->selectionModel()->select(grid()->index(0, 0), QItemSelectionModel::Select);
    QCOMPARE(chart->series().size(), 2);
    QCOMPARE(chart->series()[0]->name(), QStringLiteral("Zone 2"));
    QCOMPARE(chart->series()[1]->name(), QStringLiteral("Zone 5"));
    // The chart has been redrawn several times by now; each redraw must replace the axes and not
    // add to them.
    QCOMPARE(chart->axes(Qt::Horizontal).size(), 1);
    QCOMPARE(chart->axes(Qt::Horizontal)[0]->titleText(), QStringLiteral("Weight (lb)"));

    view->clearSelection();
    QVERIFY(chart->series().isEmpty());
}

void RateViewWindowTest::folderAndChoiceAreKeptForTheNextRun()
{
    m_rig.dialogs->openAnswer = m_tablePath;
    // Set up before the action is triggered, so the signal cannot be missed.
    QSignalSpy opened(m_rig.window.get(), &RateViewWindow::openFinished);
    child<QAction>("open")->trigger();
    // The table is read on a worker thread; this keeps the event loop running until the result
    // arrives or the time is up.
    QTRY_COMPARE(opened.size(), 1);
    QCOMPARE(opened[0][1].toBool(), true);
    chooseCard(QStringLiteral("USA"), QStringLiteral("pounds"), QStringLiteral("HALK"),
               QStringLiteral("PAK"));
    // A second window with the same settings stands for the next run of the program.
    QVERIFY(m_rig.makeWindow());
    m_rig.dialogs->openAnswer.reset();  // cancelled: the window stays empty
    child<QAction>("open")->trigger();
    // The fake records the settings of the dialog even when it answers with a cancel.
    QCOMPARE(m_rig.dialogs->lastOpen.initialDir, QFileInfo(m_tablePath).absolutePath());
    // A remembered choice opens no table by itself; it is used once a table is opened.
    QCOMPARE(grid()->rowCount(), 0);

    QVERIFY(testing::openAndWait(*m_rig.window, m_tablePath));
    QCOMPARE(child<QComboBox>("country")->currentText(), QStringLiteral("USA"));
    QCOMPARE(child<QComboBox>("service")->currentText(), QStringLiteral("HALK"));
    QCOMPARE(child<QComboBox>("kind")->currentText(), QStringLiteral("PAK"));
    QCOMPARE(grid()->rowCount(), 1);  // the weight-1 rates alone go to PAK
    // Canada has no HALK: its first service is shown instead.
    choose("country", QStringLiteral("CAN"));
    QCOMPARE(child<QComboBox>("service")->currentText(), QStringLiteral("KOV"));
}

void RateViewWindowTest::tableThatCannotBeReadShowsItsReasonAndKeepsTheCard_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing"
                             << "no such file";
    QTest::newRow("not a table") << "text"
                                 << "";
    QTest::newRow("no KEY field") << "no key"
                                  << "";
    QTest::newRow("cut short") << "cut short"
                               << "";
    // Refused at once, never waited on; a window that waited would never paint.
    QTest::newRow("a named pipe") << "pipe"
                                  << "not a regular file but a named pipe";
    QTest::newRow("a device") << "device"
                              << "not a regular file but a device";
    QTest::newRow("held by a writer") << "busy"
                                      << "table is in use by another program";
}

void RateViewWindowTest::tableThatCannotBeReadShowsItsReasonAndKeepsTheCard()
{
    QFETCH(QString, damage);
    QFETCH(QString, reason);
    const std::string path = m_rig.temp->filePath(QStringLiteral("other.dbf")).toStdString();
    // Stays -1 except for the busy row, so the close below knows whether there is a lock to
    // release.
    int holder = -1;
    // The row "missing" matches none of these branches, so other.dbf is never made.
    if (damage == QLatin1String("text")) {
        testing::writeFile(path, "FROM,TO,M,TIER,202\n1,1,,,10.5\n");
    } else if (damage == QLatin1String("no key")) {
        // A well-formed table with one field, NAME, so it is the absent KEY that gets it refused.
        QVERIFY(tables::Table::create(path, {{"NAME", 'C', 0, 10, 0}}).ok());
    } else if (damage == QLatin1String("cut short")) {
        testing::writeFile(path, testing::readFile(m_tablePath.toStdString()).substr(0, 300));
    } else if (damage == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
    } else if (damage == QLatin1String("device")) {
        // A link reaches a device under the name other.dbf without the rights that making a device
        // node needs.
        std::filesystem::create_symlink("/dev/null", path);
    } else if (damage == QLatin1String("busy")) {
        std::filesystem::copy_file(m_tablePath.toStdString(), path);
        // A flock lock belongs to the opened file and not to the process, so this one shuts out
        // the window although both run in the same process.
        holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        QCOMPARE(::flock(holder, LOCK_EX), 0);
    }
    // A good table is opened first, so there is a card that the failure could wrongly remove.
    QVERIFY(testing::openAndWait(*m_rig.window, m_tablePath));
    const QStringList shown = gridLines();
    // More than the header line, so the comparison at the end is not between two empty grids.
    QVERIFY(shown.size() > 1);

    // The lock is held throughout, so for the busy row the window's two-second wait runs out
    // before the failure is reported.
    const bool opened = testing::openAndWait(*m_rig.window, q(path));
    // Released before the checks, because a failing check returns from the function at once and
    // would leave the file locked.
    if (holder >= 0) ::close(holder);
    QVERIFY(!opened);
    QCOMPARE(m_rig.dialogs->errors.size(), 1);
    QVERIFY2(m_rig.dialogs->errors[0].contains(QStringLiteral("other.dbf")),
             qPrintable(m_rig.dialogs->errors[0]));
    QVERIFY2(m_rig.dialogs->errors[0].contains(reason), qPrintable(m_rig.dialogs->errors[0]));
    // The whole grid is compared, headers included, so a card replaced or emptied by the failed
    // read would show.
    QCOMPARE(gridLines(), shown);
}

// Makes the application object and runs the slots. The include below is needed because the class
// with Q_OBJECT is declared in a source file, not in a header.
QTEST_MAIN(RateViewWindowTest)
#include "rate_view_window_test.moc"
