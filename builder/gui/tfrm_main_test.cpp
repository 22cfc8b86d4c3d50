// SPDX-License-Identifier: MIT
// Drives the real builder window on the offscreen platform. Modal boxes go to
// FakeDialogs; runs use the real core over copies of the folders in testdata/.
#include "tfrm_main.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "common/busy_table.h"
#include "common/messages.h"
#include "qt_dialogs.h"
#include "rates/rate_file_search.h"
#include "tables/file_io.h"
#include "tables/xbase.h"
#include "testing/fake_dialogs.h"
#include "testing/folder_snapshot.h"

using namespace vessa;
namespace fs = std::filesystem;

namespace {

// Records every text the status line is painted with, so a test sees each
// status of a run and that it reached the screen at once.
class StatusRecorder : public QObject {
public:
    // The label's events pass through this filter before the label handles them. Tests declare the
    // recorder after the window is made, so it goes before the window does, and Qt drops the
    // filter of a destroyed object by itself.
    explicit StatusRecorder(QLabel* label) : m_label(label) { label->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Consecutive paints of one text count once, so A, A, B, A is kept as A, B, A. The
        // isEmpty() test comes first because last() must not be called on an empty list.
        if (event->type() == QEvent::Paint && (seen.isEmpty() || seen.last() != m_label->text()))
            seen << m_label->text();
        // False passes the event on; true would keep the label from painting at all.
        return false;
    }
    QStringList seen;

private:
    QLabel* m_label;
};

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

}  // namespace

// Qt Test runs the private slots as tests, with init() before and cleanup() after each one, so a
// test starts with a fresh folder and fresh dialogs. Helpers stay in the plain private section,
// where they are not taken for tests.
class TfrmMainTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void layoutFollowsTheForm();
    void createAndDestroyOwnTheTableContext();
    void tabSkipsHiddenButtonAndTheRadioThatIsOff();
    void enterAndEscapeStartNothing();
    void openDialogStartsInProgramFolderWithCsvFilter();
    void openDialogStartsInProgramFolderWhenTheTemplateLiesElsewhere();
    void windowIconIsDrawn();
    void openDialogCancelKeepsInputAndConfirmSetsIt();
    void openDialogFilterBecomesQtNameFilters();
    void batchRunConvertsFolderAndEndsIdle();
    void singlePieceGoesFromLastFileToComplete();
    void templateMissingShowsMessageAndLeavesWindowAsItWas();
    void errorInRunShowsErrorBoxAndReturnsToIdle();
    void failedWriteShowsErrorBoxNamingTheTableAndKeepsNothingOfTheRun();
    void aBusyTableIsSaidToBeInUseAndNothingIsWritten();
    void runLocksInputButNotRadios();
    void closeDuringRunWaitsForTheRun();
    void hiddenSingleRunConvertsOnlyTheNamedFile();

private:
    QString copyTestFolder(const QString& name);
    void makeWindow(const QString& appPath = {});
    template <class T>
    T* child(const char* name)
    {
        // findChild searches the whole tree by object name, and T may be a base class such as
        // QWidget. A misspelt name ends the test program here, with the name in its message.
        T* found = m_window->findChild<T*>(QString::fromLatin1(name));
        if (!found) qFatal("no control %s", name);
        return found;
    }
    // The click is delivered at once and the slot runs the conversion inside it, so the run is
    // over when this returns and its results can be checked on the next line.
    void clickCreate() { QTest::mouseClick(child<QPushButton>("Button2"), Qt::LeftButton); }

    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<testing::FakeDialogs> m_dialogs;
    std::unique_ptr<TfrmMain> m_window;
};

void TfrmMainTest::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    m_dialogs = std::make_unique<testing::FakeDialogs>();
}

void TfrmMainTest::cleanup()
{
    // The window goes first: it holds a reference to the dialogs, and its table context may work
    // on files in the temporary folder.
    m_window.reset();
    m_dialogs.reset();
    m_temp.reset();
}

QString TfrmMainTest::copyTestFolder(const QString& name)
{
    const fs::path to = fs::path(m_temp->path().toStdString()) / name.toStdString();
    fs::copy(fs::path(VESSA_GUI_TESTDATA_DIR) / name.toStdString(), to,
             fs::copy_options::recursive);
    return QString::fromStdString(to.string()) + QLatin1Char('/');
}

void TfrmMainTest::makeWindow(const QString& appPath)
{
    m_window = std::make_unique<TfrmMain>(*m_dialogs, appPath.toStdString());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TfrmMainTest::layoutFollowsTheForm()
{
    makeWindow();
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Make Vessa Utility"));
    QCOMPARE(m_window->size(), QSize(552, 141));
    QCOMPARE(m_window->minimumSize(), m_window->maximumSize());

    struct Control {
        const char* name;
        QRect geometry;
    };
    const Control fixed[] = {
        {"txtInputFile", {116, 20, 405, 21}}, {"btnOpen", {528, 20, 21, 21}},
        {"Button1", {104, 64, 75, 25}},       {"Button2", {212, 64, 75, 25}},
        {"RadioGroup1", {304, 44, 109, 53}},  {"radSingle", {312, 57, 93, 16}},
        {"radMulti", {312, 76, 89, 17}},      {"lblStatus", {28, 108, 509, 13}},
    };
    for (const Control& control : fixed) {
        auto* widget = child<QWidget>(control.name);
        // The listed controls belong to the window itself, so their places are in window
        // coordinates. The frame spans x 304 to 412 and y 44 to 96, and radMulti, from y 76 to 92,
        // lies inside it without being its child.
        QVERIFY2(widget->parentWidget() == m_window.get(), control.name);
        QCOMPARE(widget->geometry(), control.geometry);
    }
    // The label is sized to its text, so only its place is fixed; whatever the
    // platform's face, it ends before the input box.
    QCOMPARE(child<QLabel>("Label1")->pos(), QPoint(4, 24));
    // The input box begins at x 116. The form gives the label 107 pixels from x 4, so a label that
    // fits them ends at 110 or before.
    QVERIFY(child<QLabel>("Label1")->geometry().right() < 116);

    QCOMPARE(child<QLabel>("Label1")->text(), QStringLiteral("Location of CSV File(s)"));
    QCOMPARE(child<QPushButton>("btnOpen")->text(), QStringLiteral("..."));
    QCOMPARE(child<QPushButton>("Button1")->text(), QStringLiteral("Just Do One"));
    QCOMPARE(child<QPushButton>("Button2")->text(), QStringLiteral("Create Vessa"));
    QCOMPARE(child<QGroupBox>("RadioGroup1")->title(), QStringLiteral(" Rate Type "));
    QCOMPARE(child<QRadioButton>("radSingle")->text(), QStringLiteral("Single Piece"));
    QCOMPARE(child<QRadioButton>("radMulti")->text(), QStringLiteral("Multi Piece"));
    QVERIFY(child<QLineEdit>("txtInputFile")->text().isEmpty());
    QVERIFY(child<QLabel>("lblStatus")->text().isEmpty());

    // isVisible() is also false for children of a window that is not shown, so this check counts
    // only because makeWindow() has shown it.
    QVERIFY(!child<QPushButton>("Button1")->isVisible());
    QVERIFY(child<QRadioButton>("radMulti")->isChecked());
    QVERIFY(!child<QRadioButton>("radSingle")->isChecked());
    QVERIFY(m_window->multiPieceChosen());
    QCOMPARE(m_window->font().pixelSize(), 11);
}

// Each window holds a context of its own, released with it (it is the
// window's member, not a global another window could release).
void TfrmMainTest::createAndDestroyOwnTheTableContext()
{
    makeWindow();
    const TableContext* first = m_window->tableContext();
    QVERIFY(first != nullptr);
    TfrmMain second(*m_dialogs);
    QVERIFY(second.tableContext() != nullptr);
    QVERIFY(second.tableContext() != first);
    m_window.reset();
    QVERIFY(second.tableContext() != nullptr);
}

void TfrmMainTest::tabSkipsHiddenButtonAndTheRadioThatIsOff()
{
    makeWindow();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QTRY_COMPARE(QApplication::focusWidget(), child<QWidget>("txtInputFile"));

    // Each key goes to the widget that has the focus at that moment. The expected list ends with
    // the input box where the walk began, so a walk is a full round and the next one can start
    // from the same place.
    const auto tabThrough = [this](const QStringList& expected) {
        QStringList reached;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(reached, expected);
    };
    tabThrough({"btnOpen", "Button2", "radMulti", "txtInputFile"});

    // Switching the choice fires toggled on both radio buttons: radSingle then takes Tab focus and
    // radMulti keeps click focus only. The focus itself stays in the input box.
    child<QRadioButton>("radSingle")->setChecked(true);
    tabThrough({"btnOpen", "Button2", "radSingle", "txtInputFile"});
}

void TfrmMainTest::enterAndEscapeStartNothing()
{
    const QString folder = copyTestFolder(QStringLiteral("batch"));
    makeWindow();
    // With a real folder and a template at hand, a run started by mistake would leave a status
    // text and vessa.dbf behind, which the checks below look for.
    m_window->setInputPath((folder + QStringLiteral("x.csv")).toStdString());
    auto* create = child<QPushButton>("Button2");
    create->setFocus();
    // Return and the keypad's Enter are separate keys. A push button clicks on them only when it
    // is a default or auto-default button, and this window turns both off.
    QTest::keyClick(create, Qt::Key_Return);
    QTest::keyClick(create, Qt::Key_Enter);
    QTest::keyClick(create, Qt::Key_Escape);
    QVERIFY(child<QLabel>("lblStatus")->text().isEmpty());
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("vessa.dbf")));
    QVERIFY(m_window->isVisible());
}

// The icon of the desktop entry, drawn from its SVG.
void TfrmMainTest::windowIconIsDrawn()
{
    makeWindow();
    const QImage icon = m_window->windowIcon().pixmap(32, 32).toImage();
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.pixelColor(16, 3), QColor(0x1f, 0x5f, 0x8b));  // the blue ground
}

void TfrmMainTest::openDialogStartsInProgramFolderWithCsvFilter()
{
    makeWindow();
    const QString programFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    // The template lies beside the test program, so without a given path the template folder and
    // the program folder are the same one here.
    QCOMPARE(q(m_window->appPath()), programFolder);
    QTest::mouseClick(child<QPushButton>("btnOpen"), Qt::LeftButton);
    QCOMPARE(m_dialogs->openCalls, 1);
    QCOMPARE(m_dialogs->lastOpen.initialDir, programFolder);
    QCOMPARE(m_dialogs->lastOpen.filter, QStringLiteral("CSV Files|*.csv|All Files|*.*"));
}

// As in an installed tree, where the template lies in ../share/vessa/.
void TfrmMainTest::openDialogStartsInProgramFolderWhenTheTemplateLiesElsewhere()
{
    const QString programFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const QString templateFolder = m_temp->path() + QStringLiteral("/share/vessa/");
    QVERIFY(QDir().mkpath(templateFolder));
    QVERIFY(QFile::copy(programFolder + QStringLiteral("corvels.dbf"),
                        templateFolder + QStringLiteral("corvels.dbf")));
    const QString folder = copyTestFolder(QStringLiteral("batch"));
    makeWindow(templateFolder);
    QCOMPARE(q(m_window->appPath()), templateFolder);

    QTest::mouseClick(child<QPushButton>("btnOpen"), Qt::LeftButton);
    QCOMPARE(m_dialogs->openCalls, 1);
    QCOMPARE(m_dialogs->lastOpen.initialDir, programFolder);

    // The run still makes its table from the template where it lies.
    child<QLineEdit>("txtInputFile")->setText(folder);
    clickCreate();
    QCOMPARE(child<QLabel>("lblStatus")->text(), q(messages::kProcessComplete));
    QVERIFY(!m_dialogs->messages.contains(q(messages::kMissingTemplate)));
    QVERIFY(m_dialogs->errors.isEmpty());
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("vessa.dbf")));
}

void TfrmMainTest::openDialogCancelKeepsInputAndConfirmSetsIt()
{
    makeWindow();
    auto* input = child<QLineEdit>("txtInputFile");
    input->setText(QStringLiteral("/rates/USA_LUN_LB.csv"));
    m_dialogs->openAnswer.reset();
    QTest::mouseClick(child<QPushButton>("btnOpen"), Qt::LeftButton);
    QCOMPARE(input->text(), QStringLiteral("/rates/USA_LUN_LB.csv"));

    m_dialogs->openAnswer = QStringLiteral("/other/CAN_DUV_KG.CSV");
    QTest::mouseClick(child<QPushButton>("btnOpen"), Qt::LeftButton);
    QCOMPARE(input->text(), QStringLiteral("/other/CAN_DUV_KG.CSV"));
}

void TfrmMainTest::openDialogFilterBecomesQtNameFilters()
{
    QCOMPARE(nameFiltersFromPipeList(QStringLiteral("CSV Files|*.csv|All Files|*.*")),
             QStringList({QStringLiteral("CSV Files (*.csv)"), QStringLiteral("All Files (*.*)")}));
    QCOMPARE(nameFiltersFromPipeList(QStringLiteral("Lone caption")), QStringList());
}

void TfrmMainTest::batchRunConvertsFolderAndEndsIdle()
{
    const QString folder = copyTestFolder(QStringLiteral("batch"));
    // A sub-folder named like a rate file is handed to the conversion too.
    QVERIFY(QDir(folder).mkdir(QStringLiteral("SUB.csv")));
    makeWindow();
    StatusRecorder statuses(child<QLabel>("lblStatus"));
    // The named file need not exist: only its folder is used.
    child<QLineEdit>("txtInputFile")->setText(folder + QStringLiteral("not-there.txt"));
    clickCreate();

    QCOMPARE(child<QLabel>("lblStatus")->text(), q(messages::kProcessComplete));
    QVERIFY(m_dialogs->errors.isEmpty());
    // Two entries of the folder give a message: the MEX file is refused for its country code, and
    // SUB.csv is a folder, not a rate file. The count shows that nothing else was reported.
    QVERIFY(m_dialogs->messages.contains(q(messages::kBadCountryCode)));
    QVERIFY(m_dialogs->messages.contains(
        q(messages::cannotFindFile((folder + QStringLiteral("SUB.csv")).toStdString()))));
    QCOMPARE(m_dialogs->messages.size(), 2);
    QVERIFY(statuses.seen.contains(
        q(messages::processing((folder + QStringLiteral("USA_LUN_LB.csv")).toStdString()))));
    QVERIFY(statuses.seen.contains(
        q(messages::processing((folder + QStringLiteral("CAN_DUV_KG.CSV")).toStdString()))));
    QCOMPARE(statuses.seen.mid(statuses.seen.size() - 2),
             QStringList({q(messages::kConvertingMultiPiece), q(messages::kProcessComplete)}));

    // The input box shows the last entry the folder search handed over.
    const std::vector<std::string> searched = findRateFiles(folder.toStdString());
    // Two rate files, the refused MEX file and the SUB.csv folder make four; the new vessa.dbf is
    // not among them. This second search has to list them in the order the run saw for the next
    // check to hold.
    QCOMPARE(searched.size(), size_t(4));
    QCOMPARE(child<QLineEdit>("txtInputFile")->text(), folder + q(searched.back()));

    QVERIFY(child<QPushButton>("Button2")->isEnabled());
    QVERIFY(child<QPushButton>("btnOpen")->isEnabled());
    QVERIFY(!child<QLineEdit>("txtInputFile")->isReadOnly());

    // The rates reached the table; the multi-piece pass copied LUN_MTL (blank) over LUN_SGL.
    xbase::DATA4* table = xbase::mOpen(m_window->tableContext()->code(),
                                       (folder + QStringLiteral("vessa")).toStdString(), "KEY");
    // The table was opened under the window's own context, so it has to be closed before cleanup()
    // destroys the window.
    QVERIFY(table != nullptr);
    QCOMPARE(xbase::d4seek(table, "CAN96F 1  1"), xbase::r4success);
    QCOMPARE(xbase::dfetch(table, "DUVA_PKG"), 22.40);
    QCOMPARE(xbase::dfetch(table, "DUVA_PAK"), 22.40);
    QCOMPARE(xbase::d4seek(table, "USA96T 2  1"), xbase::r4success);
    QCOMPARE(xbase::dfetch(table, "LUN_ENV"), 3.25);
    // singlePieceGoesFromLastFileToComplete() finds 10.50 in this field of the same record; the
    // blank copied over it reads as 0.
    QCOMPARE(xbase::dfetch(table, "LUN_SGL"), 0.0);
    // Blanks count in a key: "45" fills the two places that " 2" takes in the key above, and both
    // keys are 11 characters long.
    QCOMPARE(xbase::d4seek(table, "USA96T45  1"), xbase::r4success);
    QCOMPARE(xbase::d4seek(table, "MEX96T 2  1"), xbase::r4notFound);
    xbase::d4close(table);
}

void TfrmMainTest::singlePieceGoesFromLastFileToComplete()
{
    const QString folder = copyTestFolder(QStringLiteral("batch"));
    makeWindow();
    StatusRecorder statuses(child<QLabel>("lblStatus"));
    // The two radio buttons share a parent, so switching one on switches the other off, and
    // multiPieceChosen() looks at radMulti alone.
    QTest::mouseClick(child<QRadioButton>("radSingle"), Qt::LeftButton);
    QVERIFY(!m_window->multiPieceChosen());
    child<QLineEdit>("txtInputFile")->setText(folder);
    clickCreate();

    QVERIFY(!statuses.seen.contains(q(messages::kConvertingMultiPiece)));
    QCOMPARE(statuses.seen.last(), q(messages::kProcessComplete));
    QVERIFY(statuses.seen.at(statuses.seen.size() - 2).startsWith(QStringLiteral("Processing ")));

    // Without the pass the single-piece rate stays as written.
    xbase::DATA4* table = xbase::mOpen(m_window->tableContext()->code(),
                                       (folder + QStringLiteral("vessa")).toStdString(), "KEY");
    QCOMPARE(xbase::d4seek(table, "USA96T 2  1"), xbase::r4success);
    QCOMPARE(xbase::dfetch(table, "LUN_SGL"), 10.50);
    xbase::d4close(table);
}

void TfrmMainTest::templateMissingShowsMessageAndLeavesWindowAsItWas()
{
    const QString folder = copyTestFolder(QStringLiteral("batch"));
    QTemporaryDir emptyProgramFolder;
    // With a path given, the window uses this empty folder as it is and does not fall back on the
    // template beside the program.
    makeWindow(emptyProgramFolder.path());
    auto* input = child<QLineEdit>("txtInputFile");
    input->setText(folder + QStringLiteral("USA_LUN_LB.csv"));
    clickCreate();

    QCOMPARE(m_dialogs->messages, QStringList({q(messages::kMissingTemplate)}));
    QVERIFY(child<QLabel>("lblStatus")->text().isEmpty());
    QCOMPARE(input->text(), folder + QStringLiteral("USA_LUN_LB.csv"));
    QVERIFY(child<QPushButton>("Button2")->isEnabled());
    QVERIFY(child<QPushButton>("btnOpen")->isEnabled());
    QVERIFY(!input->isReadOnly());
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("vessa.dbf")));
}

void TfrmMainTest::errorInRunShowsErrorBoxAndReturnsToIdle()
{
    const QString folder = copyTestFolder(QStringLiteral("broken"));
    makeWindow();
    child<QLineEdit>("txtInputFile")->setText(folder);
    clickCreate();

    // A header of one field fails when field 5 is read.
    QCOMPARE(m_dialogs->errors, QStringList({q(messages::listIndexOutOfBounds(4))}));
    QVERIFY(child<QLabel>("lblStatus")->text() != q(messages::kProcessComplete));
    QVERIFY(child<QPushButton>("Button2")->isEnabled());
    QVERIFY(child<QPushButton>("btnOpen")->isEnabled());
    QVERIFY(!child<QLineEdit>("txtInputFile")->isReadOnly());
    QVERIFY(!m_window->running());

    // The window takes the next command: the same folder fails the same way.
    clickCreate();
    QCOMPARE(m_dialogs->errors.size(), 2);
}

void TfrmMainTest::failedWriteShowsErrorBoxNamingTheTableAndKeepsNothingOfTheRun()
{
    const QString folder = copyTestFolder(QStringLiteral("batch"));
    makeWindow();
    child<QLineEdit>("txtInputFile")->setText(folder);
    // The disk fails as soon as the first file is taken up.
    QLabel* status = child<QLabel>("lblStatus");
    QString failedFile;
    // A local class cannot reach the test's local variables, so the label and the place for the
    // file name are handed over as pointers. It arms the fault at the first status that names a
    // file; after that `file` is filled and later paints do nothing.
    struct ArmOnProcessing : QObject {
        QLabel* label;
        QString* file;
        bool eventFilter(QObject*, QEvent* event) override
        {
            const QString prefix = q(messages::processing(""));
            if (event->type() == QEvent::Paint && file->isEmpty() &&
                label->text().startsWith(prefix)) {
                *file = label->text().mid(prefix.size());
                tables::IoFaults::failAfter(0);
            }
            return false;
        }
    } arm;
    arm.label = status;
    arm.file = &failedFile;
    status->installEventFilter(&arm);
    clickCreate();
    // The fault is not tied to an object of this test. It is cleared before the checks, because a
    // failed check returns from the test and would leave later tests with a failing disk.
    tables::IoFaults::reset();
    status->removeEventFilter(&arm);

    QVERIFY(!failedFile.isEmpty());
    QCOMPARE(m_dialogs->errors.size(), 1);
    // The run's changes reach the disk only at its end, as one commit: that fails.
    const QString expected =
        q(messages::cannotStoreRun((folder + QStringLiteral("vessa.dbf")).toStdString(), ""));
    // The message is built with an empty reason to get its fixed beginning; the system's text for
    // the error follows and is checked next.
    QVERIFY2(m_dialogs->errors[0].startsWith(expected), qPrintable(m_dialogs->errors[0]));
    QVERIFY(m_dialogs->errors[0].contains(QStringLiteral("Input/output error")));
    QVERIFY(status->text() != q(messages::kProcessComplete));
    QVERIFY(child<QPushButton>("Button2")->isEnabled());
    QVERIFY(!m_window->running());

    // The run made the table, and it is gone with the run: the folder is as before it.
    const QStringList made = QDir(folder).entryList(
        {QStringLiteral("vessa.*"), QStringLiteral(".vessa.*")}, QDir::Files | QDir::Hidden);
    QVERIFY2(made.isEmpty(), qPrintable(made.join(QLatin1Char(' '))));
}

// Another program holds the table past the wait: the box says it is in use,
// the status line no longer says the window waits, and the folder is as it was.
// Held for a moment only, the run waits and gets through.
void TfrmMainTest::aBusyTableIsSaidToBeInUseAndNothingIsWritten()
{
    const QString folder = copyTestFolder(QStringLiteral("batch"));
    makeWindow();
    child<QLineEdit>("txtInputFile")->setText(folder);
    // The first run makes the table, so there is a file to lock, and gives the messages that a run
    // without a lock shows.
    clickCreate();
    QCOMPARE(child<QLabel>("lblStatus")->text(), q(messages::kProcessComplete));
    const QStringList freeRun = m_dialogs->messages;  // the folder's own file messages
    const std::string table = (folder + QStringLiteral("vessa.dbf")).toStdString();

    // The long hold goes first: its run changes nothing, so the short one begins from the same
    // folder.
    for (const bool pastTheWait : {true, false}) {
        const testing::FolderSnapshot before = testing::snapshotFolder(folder.toStdString());
        const int held = ::open(table.c_str(), O_RDONLY | O_CLOEXEC);
        // flock() ties the lock to this opening of the file, so it stands against other openings
        // even within one process and can play the other program.
        QVERIFY(held >= 0 && ::flock(held, LOCK_EX) == 0);
        // clickCreate() blocks this thread until the run ends, so another thread has to let go of
        // the lock by closing the descriptor. The hold lasts two seconds beyond kBusyTableWait, or
        // 1.5 seconds for the short case.
        std::thread release([held, pastTheWait] {
            std::this_thread::sleep_for(pastTheWait ? kBusyTableWait + std::chrono::seconds(2)
                                                    : std::chrono::milliseconds(1500));
            ::close(held);
        });
        QString statusAtTheBox;
        m_dialogs->messages.clear();
        m_dialogs->onMessage = [&] { statusAtTheBox = child<QLabel>("lblStatus")->text(); };
        clickCreate();
        // The callback refers to variables of this pass of the loop, so it is removed before they
        // go out of scope.
        m_dialogs->onMessage = nullptr;
        // The thread is joined before the checks that follow: a failed check returns from the
        // test, and destroying a thread that is still joinable ends the program.
        release.join();
        if (!pastTheWait) {
            QCOMPARE(m_dialogs->messages, freeRun);
            QCOMPARE(child<QLabel>("lblStatus")->text(), q(messages::kProcessComplete));
            continue;
        }
        QCOMPARE(m_dialogs->messages.size(), 1);
        QVERIFY2(m_dialogs->messages[0].contains(QStringLiteral("in use by another program")),
                 qPrintable(m_dialogs->messages[0]));
        QVERIFY(!m_dialogs->messages[0].contains(QStringLiteral("damaged")));
        QCOMPARE(statusAtTheBox, q(messages::tableInUse(table)));
        QVERIFY(testing::snapshotFolder(folder.toStdString()) == before);
        QVERIFY(child<QPushButton>("Button2")->isEnabled());
    }
}

void TfrmMainTest::runLocksInputButNotRadios()
{
    const QString folder = copyTestFolder(QStringLiteral("batch"));
    makeWindow();
    child<QLineEdit>("txtInputFile")->setText(folder);
    struct Seen {
        bool readOnly, browse, create, radios;
    };
    std::optional<Seen> during;
    StatusRecorder statuses(child<QLabel>("lblStatus"));
    m_dialogs->onMessage = [&] {
        // Only the first message is sampled; the callback runs while the run waits on a box, so
        // these are the states in mid-run. It needs a folder that gives at least one message,
        // which the has_value() check below makes sure of.
        if (!during)
            during = Seen{child<QLineEdit>("txtInputFile")->isReadOnly(),
                          child<QPushButton>("btnOpen")->isEnabled(),
                          child<QPushButton>("Button2")->isEnabled(),
                          child<QRadioButton>("radSingle")->isEnabled()};
        // The choice is read when the run reaches the pass, after the files.
        QTest::mouseClick(child<QRadioButton>("radSingle"), Qt::LeftButton);
    };
    clickCreate();

    QVERIFY(during.has_value());
    QVERIFY(during->readOnly);
    QVERIFY(!during->browse);
    QVERIFY(!during->create);
    QVERIFY(during->radios);
    // radMulti was on when the run started; the click during the run still switched the pass off.
    QVERIFY(!statuses.seen.contains(q(messages::kConvertingMultiPiece)));
    QCOMPARE(statuses.seen.last(), q(messages::kProcessComplete));
}

void TfrmMainTest::closeDuringRunWaitsForTheRun()
{
    const QString folder = copyTestFolder(QStringLiteral("batch"));
    makeWindow();
    child<QLineEdit>("txtInputFile")->setText(folder);
    bool visibleAfterClose = false;
    m_dialogs->onMessage = [&] {
        m_window->close();
        // closeEvent() ignores this close and notes it, so the window is still visible. After the
        // run runCommand() clears m_running and only then closes again; with the flag still set
        // the close would be refused once more.
        visibleAfterClose = m_window->isVisible();
    };
    clickCreate();

    QVERIFY(visibleAfterClose);
    QCOMPARE(child<QLabel>("lblStatus")->text(), q(messages::kProcessComplete));
    QVERIFY(!m_window->isVisible());
}

void TfrmMainTest::hiddenSingleRunConvertsOnlyTheNamedFile()
{
    const QString folder = copyTestFolder(QStringLiteral("batch"));
    makeWindow();
    // A batch run first makes the table, then the single run adds one file to it.
    child<QLineEdit>("txtInputFile")->setText(folder);
    // With the single-piece choice no pass copies over LUN_SGL, the field checked at the end.
    QTest::mouseClick(child<QRadioButton>("radSingle"), Qt::LeftButton);
    // Its removal keeps this file out of the batch run, so the rate checked at the end can come
    // only from the single run.
    QVERIFY(QFile::remove(folder + QStringLiteral("USA_LUN_LB.csv")));
    clickCreate();
    QFile rates(folder + QStringLiteral("USA_LUN_LB.csv"));
    QVERIFY(rates.open(QIODevice::WriteOnly));
    rates.write("FROM,TO,M,TIER,202\n0,1,,,10.50\n");
    rates.close();

    StatusRecorder statuses(child<QLabel>("lblStatus"));
    m_dialogs->messages.clear();
    child<QLineEdit>("txtInputFile")->setText(folder + QStringLiteral("USA_LUN_LB.csv"));
    m_window->Button1Click();

    const QString processing =
        q(messages::processing((folder + QStringLiteral("USA_LUN_LB.csv")).toStdString()));
    QCOMPARE(statuses.seen, QStringList({processing, q(messages::kProcessComplete)}));
    QVERIFY(m_dialogs->messages.isEmpty());  // the refused MEX file was not taken up again
    QVERIFY(child<QPushButton>("Button2")->isEnabled());
    QVERIFY(!child<QPushButton>("Button1")->isVisible());
    xbase::DATA4* table = xbase::mOpen(m_window->tableContext()->code(),
                                       (folder + QStringLiteral("vessa")).toStdString(), "KEY");
    QCOMPARE(xbase::d4seek(table, "USA96T 2  1"), xbase::r4success);
    QCOMPARE(xbase::dfetch(table, "LUN_SGL"), 10.50);
    xbase::d4close(table);
}

// QTEST_MAIN supplies main(). The test class is declared in this .cpp file with Q_OBJECT, so the
// moc output has to be included here, after the class, for its slots to be found.
QTEST_MAIN(TfrmMainTest)
#include "tfrm_main_test.moc"
