// SPDX-License-Identifier: MIT
// The viewer window reads a table on a worker thread: it answers meanwhile,
// shows how far the read has come, lets a table opened later take the place
// of one still being read, and may close before a read ends. Reads are held
// by an indexer of the test's own; everything else is the real window over a
// table the real builder makes.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>

#include "rate_view_window.h"
#include "readback/rate_table_index.h"
#include "tables/table.h"
#include "testing/fake_dialogs.h"
#include "testing/open_and_wait.h"
#include "testing/rate_table_build.h"
#include "testing/temp_folder.h"
#include "testing/viewer_rig.h"
#include "view_settings.h"

using namespace vessa;

namespace {

// Pounds and kilograms of one service, so that the shown table has two cards.
const testing::RateFiles kRateFiles = {
    {"USA_LUN_LB.CSV", "FROM,TO,M,TIER,202,205\n1,1,,,10.5,11\n2,2,,,12.25,0\n"},
    {"USA_LUN_KG.CSV", "FROM,TO,M,TIER,202\n1,1,,,20\n4,4,,,40\n5,5,,,50\n"},
};

// A read of a table's index that tells half its progress and then waits
// until the test lets it go on; it then reads the table as the window does,
// unless the window has stopped it meanwhile.
class HeldRead {
public:
    HeldRead() = default;
    HeldRead(const HeldRead&) = delete;
    HeldRead& operator=(const HeldRead&) = delete;
    // No read is left waiting on a test that has ended.
    ~HeldRead()
    {
        release();
        RateTableLoader::readingThreads().waitForDone();
    }

    RateTableLoader::Indexer indexer()
    {
        return [this](const std::string& path, tables::TableOptions options,
                      const IndexProgress& progress) -> tables::Result<RateTableIndex> {
            progress(1, 2);
            m_waiting = true;
            m_released.wait();
            if (!progress(1, 2)) {
                m_stopped = true;
                return tables::Status::ioError(path + ": the read was stopped");
            }
            return indexRateTable(path, std::move(options), progress);
        };
    }
    void release()
    {
        std::call_once(m_once, [this] { m_gate.set_value(); });
    }
    // Whether the read is held, waiting for release().
    bool waiting() const { return m_waiting; }
    // Whether the window stopped the read while it was held: known once the
    // reading threads are done.
    bool stopped() const { return m_stopped; }

private:
    std::promise<void> m_gate;
    std::shared_future<void> m_released = m_gate.get_future().share();
    std::once_flag m_once;
    std::atomic<bool> m_waiting{false};
    std::atomic<bool> m_stopped{false};
};

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

}  // namespace

class RateViewLoadingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void theWindowAnswersAndShowsProgressWhileATableIsRead();
    void aTableOpenedDuringAReadTakesItsPlace();
    void closingTheWindowDuringAReadStopsIt();
    void aCardOfATableChangedSinceItWasOpenedIsRefusedAndTheCardStays();

private:
    template <class T>
    T* child(const char* name)
    {
        return m_rig.child<T>(name);
    }
    int shownRows() { return child<QTableView>("grid")->model()->rowCount(); }
    QString status() { return m_rig.window->statusBar()->findChild<QLabel*>()->text(); }
    // A copy of the table, to open besides it.
    QString copyOfTable(const QString& name);

    testing::TempFolder m_tableFolder;
    testing::TempFolder m_appFolder;
    QString m_tablePath;
    testing::ViewerRig m_rig;
};

void RateViewLoadingTest::initTestCase()
{
    QVERIFY(testing::buildRateTable(m_tableFolder, m_appFolder, kRateFiles));
    m_tablePath = q(m_tableFolder.file("vessa.dbf"));
}

void RateViewLoadingTest::init()
{
    QVERIFY(m_rig.start());
    QVERIFY(testing::openAndWait(*m_rig.window, m_tablePath));
    QCOMPARE(shownRows(), 2);  // pounds first: weights 1 and 2
}

void RateViewLoadingTest::cleanup()
{
    m_rig.stop();
}

QString RateViewLoadingTest::copyOfTable(const QString& name)
{
    const QString copy = m_rig.temp->filePath(name);
    if (!QFile::copy(m_tablePath, copy)) qFatal("cannot copy the table");
    return copy;
}

void RateViewLoadingTest::theWindowAnswersAndShowsProgressWhileATableIsRead()
{
    const QString other = copyOfTable(QStringLiteral("other.dbf"));
    HeldRead held;
    m_rig.window->setTableIndexer(held.indexer());
    QSignalSpy finished(m_rig.window.get(), &RateViewWindow::openFinished);
    m_rig.window->openTable(other);

    auto* progress = child<QProgressBar>("progress");
    QVERIFY(progress->isVisible());
    QTRY_COMPARE(progress->value(), 50);
    QVERIFY(held.waiting());
    // Painting waits for Qt's global pool when it is busy: no read is held there.
    QCOMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
    QVERIFY2(status().contains(QStringLiteral("Reading ") + other), qPrintable(status()));
    // The event loop runs, and the table shown meanwhile answers its lists.
    bool timerRan = false;
    QTimer::singleShot(0, m_rig.window.get(), [&] { timerRan = true; });
    QTRY_VERIFY(timerRan);
    auto* unit = child<QComboBox>("unit");
    unit->setCurrentIndex(unit->findText(QStringLiteral("kilograms")));
    QCOMPARE(shownRows(), 3);
    QVERIFY(m_rig.window->isLoading());
    QVERIFY(finished.isEmpty());

    held.release();
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].toString(), other);
    QCOMPARE(finished[0][1].toBool(), true);
    QVERIFY(m_rig.window->windowTitle().startsWith(other));
    QVERIFY(!progress->isVisible());
    QVERIFY2(status().startsWith(QStringLiteral("6 records")), qPrintable(status()));
    // The choice made during the read is the one the new table shows.
    QCOMPARE(unit->currentText(), QStringLiteral("kilograms"));
    QCOMPARE(shownRows(), 3);
    QVERIFY(m_rig.dialogs->errors.isEmpty());
}

void RateViewLoadingTest::aTableOpenedDuringAReadTakesItsPlace()
{
    const QString slow = copyOfTable(QStringLiteral("slow.dbf"));
    const QString quick = copyOfTable(QStringLiteral("quick.dbf"));
    HeldRead held;
    m_rig.window->setTableIndexer(held.indexer());
    QSignalSpy finished(m_rig.window.get(), &RateViewWindow::openFinished);
    m_rig.window->openTable(slow);
    QTRY_VERIFY(held.waiting());

    m_rig.window->setTableIndexer(
        [](const std::string& path, tables::TableOptions options, const IndexProgress& progress) {
            return indexRateTable(path, std::move(options), progress);
        });
    m_rig.window->openTable(quick);
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].toString(), quick);
    QCOMPARE(finished[0][1].toBool(), true);

    // The read replaced is stopped when it goes on, and nothing of it is shown.
    held.release();
    RateTableLoader::readingThreads().waitForDone();
    QVERIFY(held.stopped());
    QCoreApplication::processEvents();
    QCOMPARE(finished.size(), 1);
    QVERIFY(!m_rig.window->isLoading());
    QVERIFY(m_rig.window->windowTitle().startsWith(quick));
    QVERIFY(!recentTables(*m_rig.settings).contains(slow));
    QVERIFY(m_rig.dialogs->errors.isEmpty());
}

void RateViewLoadingTest::closingTheWindowDuringAReadStopsIt()
{
    const QString other = copyOfTable(QStringLiteral("other.dbf"));
    HeldRead held;
    m_rig.window->setTableIndexer(held.indexer());
    m_rig.window->openTable(other);
    QTRY_VERIFY(held.waiting());

    m_rig.window->close();
    m_rig.window.reset();
    held.release();
    RateTableLoader::readingThreads().waitForDone();
    QCoreApplication::processEvents();
    QVERIFY(held.stopped());
    QCOMPARE(recentTables(*m_rig.settings), QStringList{m_tablePath});
    QVERIFY(m_rig.dialogs->errors.isEmpty());
}

void RateViewLoadingTest::aCardOfATableChangedSinceItWasOpenedIsRefusedAndTheCardStays()
{
    const QString other = copyOfTable(QStringLiteral("other.dbf"));
    QVERIFY(testing::openAndWait(*m_rig.window, other));
    QCOMPARE(shownRows(), 2);
    {
        // A writer adds a record.
        auto table = tables::Table::open(other.toStdString());
        QVERIFY(table.ok());
        QVERIFY(table.value()->appendBlank().isOk());
        QVERIFY(table.value()->close().isOk());
    }
    auto* unit = child<QComboBox>("unit");
    unit->setCurrentIndex(unit->findText(QStringLiteral("kilograms")));
    QCOMPARE(m_rig.dialogs->errors.size(), 1);
    QVERIFY2(m_rig.dialogs->errors[0].startsWith(other), qPrintable(m_rig.dialogs->errors[0]));
    QVERIFY2(m_rig.dialogs->errors[0].contains(QStringLiteral("has changed since it was opened")),
             qPrintable(m_rig.dialogs->errors[0]));
    QCOMPARE(shownRows(), 2);

    // Opened again, it shows the card.
    QVERIFY(testing::openAndWait(*m_rig.window, other));
    QCOMPARE(unit->currentText(), QStringLiteral("kilograms"));
    QCOMPARE(shownRows(), 3);
}

QTEST_MAIN(RateViewLoadingTest)
#include "rate_view_loading_test.moc"
