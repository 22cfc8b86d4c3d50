// SPDX-License-Identifier: MIT
// Drives the real launcher window, with recording stand-ins for the profile
// library and canned answers for the folder dialog and the error boxes.
#include "t_main.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bevel_fill.h"
#include "dialogs.h"
#include "shape_button.h"

using namespace launcher;

namespace {

// Returns the shape by value because the pointer is only good while the override is in force; the
// recorders keep the shape until after the handler has restored the cursor.
std::optional<Qt::CursorShape> overrideCursorShape()
{
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor != nullptr ? std::optional(cursor->shape()) : std::nullopt;
}

// Copies the bytes during the call, so the record does not depend on how long the caller keeps its
// buffer. Null stays apart from an empty text, which emptyContractBoxIsPassedAsNull() relies on;
// building a std::string from null would be undefined.
std::optional<std::string> copyOrNull(const char* text)
{
    return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

// What the window handed to the library, and what the library answers.
struct LibraryRecorder {
    struct Create {
        std::optional<std::string> contractFolder;
        std::optional<std::string> profilesFolder;
        std::optional<Qt::CursorShape> cursor;
    };
    struct Show {
        uintptr_t window;
        int32_t flags;
        // Sampled inside the call, because the window is visible again by the time a test can
        // look.
        bool launcherVisible;
    };
    std::vector<Create> creates;
    std::vector<Show> shows;
    // Non-zero, so a test that does not set it takes the success path.
    unsigned char result = 1;
    // Set by init() once the window exists. recordShow() dereferences it unchecked, so it must be
    // set before the profile screen is opened.
    QWidget* launcher = nullptr;
};
// Global because the library is handed over as plain function pointers, whose signatures leave no
// room for a context argument. init() resets it.
LibraryRecorder g_library;

unsigned char recordCreate(const char* contractFolder, const char* profilesFolder)
{
    g_library.creates.push_back(
        {copyOrNull(contractFolder), copyOrNull(profilesFolder), overrideCursorShape()});
    return g_library.result;
}

void recordShow(uintptr_t window, int32_t flags)
{
    g_library.shows.push_back({window, flags, g_library.launcher->isVisible()});
}

// Left default-constructed and therefore null, which chooseFolder() tests with isNull(). A merely
// empty QString is not null and would count as a confirmed answer.
const QString kCancel;  // the answer of a user who cancels the folder dialog

class FakeDialogs final : public Dialogs {
public:
    struct FolderRequest {
        QString caption;
        QString startFolder;
        bool allowNewFolders;
    };
    struct Error {
        QString message;
        std::optional<Qt::CursorShape> cursor;
    };

    // Records the request first, so cancelled dialogs count too, then takes the answers in the
    // order they were queued. With nothing queued it acts as a cancel instead of blocking the
    // test.
    std::optional<QString> chooseFolder(QWidget*, const QString& caption,
                                        const QString& startFolder, bool allowNewFolders) override
    {
        folderRequests.push_back({caption, startFolder, allowNewFolders});
        if (answers.empty()) return std::nullopt;
        const QString answer = answers.front();
        answers.pop_front();
        return answer.isNull() ? std::nullopt : std::optional<QString>(answer);
    }
    // Returns at once, like a box the user closes immediately. The cursor is read here, while the
    // handler that raised the error is still running.
    void showError(QWidget*, const QString& message) override
    {
        errors.push_back({message, overrideCursorShape()});
    }

    std::deque<QString> answers;  // a null text: the user cancels
    std::vector<FolderRequest> folderRequests;
    std::vector<Error> errors;
};

}  // namespace

// Qt Test runs the private slots in turn, with init() before and cleanup() after each test and
// data row. A slot ending in _data is no test itself but fills the rows for its namesake.
class TMainTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controlsMatchTheForm_data();
    void controlsMatchTheForm();
    void windowHasCaptionFixedSizeAndCentres();
    void windowIconIsDrawn();
    void focusStartsOnContractBrowseAndTabsInOrder();
    void enterPressesTheFocusedButton();

    void badProfilesFolderSaysInvalidDirectoryWithoutCall_data();
    void badProfilesFolderSaysInvalidDirectoryWithoutCall();
    void createPassesContractFirstUnderHourglass();
    void emptyContractBoxIsPassedAsNull();
    void anyNonZeroByteIsSuccess_data();
    void anyNonZeroByteIsSuccess();
    void zeroByteShowsMessageWhileHourglassStays();

    void browseOpensAtCurrentFolderThenAtLastConfirmed();
    void cancelBeforeAnyConfirmLeavesBoxEmpty();
    void contractRowTakesProfilesFolderAfterCancel();

    void profileScreenHidesWindowAndEmptiesBoxes();
    void altPOpensProfileScreen();
    void exitKeysEndTheProgram_data();
    void exitKeysEndTheProgram();
    void shiftEscapeDoesNotExit();

private:
    // Looks a control up by type and object name. A missing one aborts the whole run through
    // qFatal(), so callers use the result without a null check.
    template <class T>
    T* child(const char* name) const
    {
        T* widget = m_window->findChild<T*>(QLatin1String(name));
        if (widget == nullptr) qFatal("no child %s", name);
        return widget;
    }
    QString text(const char* box) const { return child<QLineEdit>(box)->text(); }
    // The answer has to be queued before the click, since the handler asks for it while the click
    // is being delivered. An answer that no dialog takes stays in the queue for the next one.
    void browse(const char* button, const QString& answer)
    {
        m_dialogs.answers.push_back(answer);
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
    }

    // Declared before m_window, so it is destroyed after it: the window holds a reference to these
    // dialogs.
    FakeDialogs m_dialogs;
    std::unique_ptr<TMain> m_window;
    // Two different existing folders, so that a swap of the profiles and contract paths shows up.
    QTemporaryDir m_folderA;
    QTemporaryDir m_folderB;
};

// Gives each test fresh recorders and a fresh window. It waits for activation because the focus
// and shortcut tests need an active window; if that fails, the test itself is not run.
void TMainTest::init()
{
    g_library = LibraryRecorder{};
    m_dialogs = FakeDialogs{};
    m_window = std::make_unique<TMain>(ProfileLibrary{&recordCreate, &recordShow}, m_dialogs);
    g_library.launcher = m_window.get();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TMainTest::cleanup()
{
    // The window goes first, then any override cursor still stacked is popped. A test that fails
    // halfway thus cannot pass its hourglass on to the next one.
    m_window.reset();
    while (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
}

// The row name is the control's object name, which the test uses for its lookup. Geometry is
// relative to the window, and kind is the class name with its namespace, as the meta-object
// reports it.
void TMainTest::controlsMatchTheForm_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("takesFocus");
    QTest::addColumn<int>("fontPixels");

    // clang-format off
    QTest::newRow("LMDFill1") << "launcher::BevelFill" << "" << QRect(0, 0, 685, 234) << true << false << 11;
    QTest::newRow("cmdProfileScreen") << "launcher::ShapeButton" << "&Profile Screen" << QRect(16, 24, 241, 33) << true << false << 13;
    QTest::newRow("cmdCreateProfiles") << "launcher::ShapeButton" << "Create Profiles" << QRect(8, 80, 249, 33) << true << false << 13;
    QTest::newRow("LMDSimpleLabel1") << "QLabel" << "Profiles Directory:" << QRect(152, 144, 107, 18) << true << false << 13;
    QTest::newRow("LMDSimpleLabel2") << "QLabel" << "Contract Directory:" << QRect(144, 176, 111, 18) << true << false << 13;
    QTest::newRow("txtProfiles") << "QLineEdit" << "" << QRect(264, 144, 321, 21) << false << false << 11;
    QTest::newRow("txtTContact") << "QLineEdit" << "" << QRect(264, 176, 321, 21) << false << false << 11;
    QTest::newRow("cmdBrowseTContracts") << "QPushButton" << "...Browse" << QRect(592, 176, 75, 25) << true << true << 13;
    QTest::newRow("cmdBrowseProfiles") << "QPushButton" << "...Browse" << QRect(592, 144, 75, 25) << true << true << 13;
    QTest::newRow("cmdExit") << "QPushButton" << "&Exit" << QRect(584, 16, 75, 25) << true << true << 13;
    // clang-format on
}

void TMainTest::controlsMatchTheForm()
{
    QFETCH(QString, kind);
    QFETCH(QString, caption);
    QFETCH(QRect, geometry);
    QFETCH(bool, enabled);
    QFETCH(bool, takesFocus);
    QFETCH(int, fontPixels);

    auto* widget = child<QWidget>(QTest::currentDataTag());
    // Compares class names along the inheritance chain, so a subclass of the expected kind passes
    // too.
    QVERIFY(widget->inherits(kind.toLatin1().constData()));
    QCOMPARE(widget->parentWidget(), m_window.get());
    QCOMPARE(widget->geometry(), geometry);
    QCOMPARE(widget->isEnabled(), enabled);
    // A disabled control cannot take focus whatever its policy says. The two text boxes are
    // disabled, so their rows expect false.
    QCOMPARE(widget->focusPolicy() != Qt::NoFocus && widget->isEnabled(), takesFocus);
    // pixelSize() is -1 for a font sized in points, so this also checks that the size was set in
    // pixels.
    QCOMPARE(widget->font().pixelSize(), fontPixels);
    // Read as a property because the kinds share no common text accessor. A kind without that
    // property yields an invalid variant, which converts to an empty string.
    QCOMPARE(widget->property("text").toString(), caption);
    // A caption cut off by its fixed width would be unreadable.
    if (!caption.isEmpty()) {
        // The ampersand marks the shortcut letter and takes no width of its own: "&Exit" is
        // measured as "Exit". The font family goes into the failure message because a substituted
        // font changes the widths.
        const QString shown = QString(caption).remove('&');
        QVERIFY2(widget->fontMetrics().horizontalAdvance(shown) <= widget->width(),
                 qPrintable(widget->font().family()));
    }
}

// The icon of the desktop entry, drawn from its SVG.
void TMainTest::windowIconIsDrawn()
{
    const QImage icon = m_window->windowIcon().pixmap(32, 32).toImage();
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.pixelColor(16, 3), QColor(0x2e, 0x7d, 0x4f));  // the green ground
}

void TMainTest::windowHasCaptionFixedSizeAndCentres()
{
    QCOMPARE(m_window->windowTitle(), QString("Tamrel Rates Utility Laucher"));
    QCOMPARE(m_window->size(), QSize(685, 234));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(m_window->minimumSize(), QSize(685, 234));
    QCOMPARE(m_window->maximumSize(), QSize(685, 234));
    QCOMPARE(m_window->font().pixelSize(), 11);
    QCOMPARE(m_window->palette().color(QPalette::Window),
             m_window->palette().color(QPalette::Button));
    const QPoint desktopCentre = QGuiApplication::primaryScreen()->geometry().center();
    // Integer centres round, for instance with the odd width of 685, so a small offset is allowed.
    // The Manhattan length adds both axes: one pixel off in each gives 2 and still passes.
    QVERIFY((m_window->frameGeometry().center() - desktopCentre).manhattanLength() <= 2);
    // The frame lies behind every other control.
    QCOMPARE(m_window->children().indexOf(child<BevelFill>("LMDFill1")), 0);
}

void TMainTest::focusStartsOnContractBrowseAndTabsInOrder()
{
    QCOMPARE(QApplication::focusWidget(), child<QWidget>("cmdBrowseTContracts"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), child<QWidget>("cmdBrowseProfiles"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), child<QWidget>("cmdExit"));
}

void TMainTest::enterPressesTheFocusedButton()
{
    m_dialogs.answers.push_back(m_folderA.path());
    // Focus starts on the contract row's button, so this answer must land in txtTContact.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(m_dialogs.folderRequests.size(), 1u);
    QCOMPARE(text("txtTContact"), m_folderA.path());

    // No button is the window's default: Enter follows the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    m_dialogs.answers.push_back(m_folderB.path());
    // The keypad's Enter has a key code of its own, apart from Return, so both are tried.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(text("txtProfiles"), m_folderB.path());
    QCOMPARE(text("txtTContact"), m_folderA.path());
}

void TMainTest::badProfilesFolderSaysInvalidDirectoryWithoutCall_data()
{
    QTest::addColumn<QString>("situation");
    // "start" matches neither branch of the test, so the profiles box is left untouched.
    QTest::newRow("empty box at start") << "start";
    QTest::newRow("folder removed after browsing") << "removed";
    QTest::newRow("a plain file") << "file";
}

void TMainTest::badProfilesFolderSaysInvalidDirectoryWithoutCall()
{
    QFETCH(QString, situation);
    QTemporaryDir scratch;
    if (situation == "removed") {
        const QString folder = scratch.filePath("profiles");
        QVERIFY(QDir().mkpath(folder));
        browse("cmdBrowseProfiles", folder);
        // Removed only after it was chosen, so the box holds a path that has since gone. This
        // shows that the folder is checked when the command runs, not just when it is picked.
        QVERIFY(QDir(folder).removeRecursively());
    } else if (situation == "file") {
        // The path exists, so a check for mere existence would let it through; it has to be a
        // directory.
        const QString file = scratch.filePath("plain.txt");
        QFile plain(file);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        browse("cmdBrowseProfiles", file);
    }
    // A valid contract folder leaves the profiles folder as the one possible cause of the error.
    browse("cmdBrowseTContracts", m_folderB.path());

    QTest::mouseClick(child<ShapeButton>("cmdCreateProfiles"), Qt::LeftButton);

    QVERIFY(g_library.creates.empty());
    QCOMPARE(m_dialogs.errors.size(), 1u);
    QCOMPARE(m_dialogs.errors[0].message, QString("Invalid directory!"));
    QCOMPARE(m_dialogs.errors[0].cursor, std::nullopt);  // no hourglass for this check
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TMainTest::createPassesContractFirstUnderHourglass()
{
    browse("cmdBrowseProfiles", m_folderA.path());
    browse("cmdBrowseTContracts", m_folderB.path());

    QTest::mouseClick(child<ShapeButton>("cmdCreateProfiles"), Qt::LeftButton);

    QCOMPARE(g_library.creates.size(), 1u);
    const auto& call = g_library.creates[0];
    // Folder A went into the profiles box and B into the contract box, so B must arrive as the
    // first argument. The library takes char pointers, hence the comparison with the encoded file
    // name.
    QCOMPARE(call.contractFolder, QFile::encodeName(m_folderB.path()).toStdString());
    QCOMPARE(call.profilesFolder, QFile::encodeName(m_folderA.path()).toStdString());
    // The first check uses the cursor seen during the call, the second the state after it: a null
    // override cursor means that the hourglass was taken off again.
    QCOMPARE(call.cursor, Qt::WaitCursor);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // The boxes keep their texts, so the command can run again at once.
    QCOMPARE(text("txtProfiles"), m_folderA.path());
    QCOMPARE(text("txtTContact"), m_folderB.path());
}

void TMainTest::emptyContractBoxIsPassedAsNull()
{
    // The contract box is left alone, and the library is still called, with a null pointer instead
    // of an empty text.
    browse("cmdBrowseProfiles", m_folderA.path());
    QTest::mouseClick(child<ShapeButton>("cmdCreateProfiles"), Qt::LeftButton);
    QCOMPARE(g_library.creates.size(), 1u);
    QCOMPARE(g_library.creates[0].contractFolder, std::nullopt);
    QCOMPARE(g_library.creates[0].profilesFolder,
             QFile::encodeName(m_folderA.path()).toStdString());
}

void TMainTest::anyNonZeroByteIsSuccess_data()
{
    QTest::addColumn<int>("result");
    QTest::newRow("1") << 1;
    // 0x80 has its lowest bit clear and, like 0xFF, is negative as a signed char. Testing for
    // exactly 1, for the low bit or for a positive signed value would therefore fail on at least
    // one row.
    QTest::newRow("0x80") << 0x80;
    QTest::newRow("0xFF") << 0xFF;
}

void TMainTest::anyNonZeroByteIsSuccess()
{
    QFETCH(int, result);
    g_library.result = static_cast<unsigned char>(result);
    browse("cmdBrowseProfiles", m_folderA.path());
    QTest::mouseClick(child<ShapeButton>("cmdCreateProfiles"), Qt::LeftButton);
    QCOMPARE(g_library.creates.size(), 1u);
    QVERIFY(m_dialogs.errors.empty());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TMainTest::zeroByteShowsMessageWhileHourglassStays()
{
    g_library.result = 0;
    browse("cmdBrowseProfiles", m_folderA.path());
    QTest::mouseClick(child<ShapeButton>("cmdCreateProfiles"), Qt::LeftButton);
    QCOMPARE(m_dialogs.errors.size(), 1u);
    QCOMPARE(m_dialogs.errors[0].message, QString("Something went wrong in creating profiles!"));
    // The cursor was sampled inside showError(), so this pins the order: the message comes first
    // and the cursor is restored after it.
    QCOMPARE(m_dialogs.errors[0].cursor, Qt::WaitCursor);
    QCOMPARE(QApplication::overrideCursor(), nullptr);  // back to default once the box closed
}

void TMainTest::browseOpensAtCurrentFolderThenAtLastConfirmed()
{
    browse("cmdBrowseProfiles", m_folderA.path());
    browse("cmdBrowseTContracts", kCancel);
    QCOMPARE(m_dialogs.folderRequests.size(), 2u);
    for (const auto& request : m_dialogs.folderRequests) {
        QCOMPARE(request.caption, QString("Directory to store Profiles"));
        QVERIFY(request.allowNewFolders);
    }
    // Nothing has been confirmed before the first request, so it starts in the current directory.
    // The second starts in A although it comes from the other row, as both rows share one dialog.
    QCOMPARE(m_dialogs.folderRequests[0].startFolder, QDir::currentPath());
    QCOMPARE(m_dialogs.folderRequests[1].startFolder, m_folderA.path());
}

void TMainTest::cancelBeforeAnyConfirmLeavesBoxEmpty()
{
    browse("cmdBrowseProfiles", kCancel);
    QCOMPARE(text("txtProfiles"), QString());
    QCOMPARE(m_dialogs.folderRequests.size(), 1u);
}

void TMainTest::contractRowTakesProfilesFolderAfterCancel()
{
    // Confirming A leaves it as the dialog's last folder. The cancel on the contract row keeps
    // that value, and the row then copies it into its own box.
    browse("cmdBrowseProfiles", m_folderA.path());
    browse("cmdBrowseTContracts", kCancel);
    QCOMPARE(text("txtProfiles"), m_folderA.path());
    QCOMPARE(text("txtTContact"), m_folderA.path());
}

void TMainTest::profileScreenHidesWindowAndEmptiesBoxes()
{
    browse("cmdBrowseProfiles", m_folderA.path());
    browse("cmdBrowseTContracts", m_folderB.path());
    // Moves the window off its centred position, so that centring it again when it reappears would
    // be noticed. The position is read back in case the window system adjusted it.
    m_window->move(40, 30);
    const QPoint placed = m_window->pos();

    QTest::mouseClick(child<ShapeButton>("cmdProfileScreen"), Qt::LeftButton);

    QCOMPARE(g_library.shows.size(), 1u);
    QCOMPARE(g_library.shows[0].window, static_cast<uintptr_t>(m_window->winId()));
    QCOMPARE(g_library.shows[0].flags, 1024);
    QVERIFY(!g_library.shows[0].launcherVisible);
    QVERIFY(m_window->isVisible());
    QCOMPARE(m_window->pos(), placed);
    QCOMPARE(text("txtProfiles"), QString());
    QCOMPARE(text("txtTContact"), QString());

    // The dialog still remembers the last folder confirmed.
    browse("cmdBrowseProfiles", kCancel);
    // B was confirmed after A, so B is remembered, and the cancelled dialog puts it into the
    // profiles box even though it was picked for the contract row.
    QCOMPARE(m_dialogs.folderRequests.back().startFolder, m_folderB.path());
    QCOMPARE(text("txtProfiles"), m_folderB.path());
}

void TMainTest::altPOpensProfileScreen()
{
    QTest::keyClick(m_window.get(), Qt::Key_P, Qt::AltModifier);
    // Polls while events are processed, since the shortcut may take effect only after the key
    // click has returned.
    QTRY_COMPARE(g_library.shows.size(), 1u);
    QVERIFY(m_window->isVisible());
}

void TMainTest::exitKeysEndTheProgram_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("Alt+E") << int(Qt::Key_E) << int(Qt::AltModifier);
}

void TMainTest::exitKeysEndTheProgram()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    // The window is the program's only one: once it closes, the event loop ends.
    bool lastWindowClosed = false;
    // The lambda refers to a local variable while qApp outlives this function. The connection is
    // kept so that it can be cut before returning; otherwise a later window closing would write to
    // a dead variable.
    const auto connection =
        connect(qApp, &QGuiApplication::lastWindowClosed, [&] { lastWindowClosed = true; });
    // Fires only once exec() is running. A quit requested before the loop starts would have no
    // effect, and the test would then wait for the guard.
    QTimer::singleShot(0, m_window.get(), [&] {
        QTest::keyClick(m_window.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    });
    QTimer guard;  // ends the loop should the window stay open
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, &QCoreApplication::quit);
    // After ten seconds the loop ends anyway; lastWindowClosed is then still false and the test
    // fails instead of hanging.
    guard.start(10000);
    QApplication::exec();
    disconnect(connection);
    QVERIFY(lastWindowClosed);
    QVERIFY(!m_window->isVisible());
}

void TMainTest::shiftEscapeDoesNotExit()
{
    QTest::keyClick(m_window.get(), Qt::Key_Escape, Qt::ShiftModifier);
    // Control is tried as well as Shift: a handler that looked at the key alone and ignored the
    // modifiers would close the window here.
    QTest::keyClick(m_window.get(), Qt::Key_Escape, Qt::ControlModifier);
    QVERIFY(m_window->isVisible());
}

// Supplies main() with a QApplication, which must exist before any widget is created.
QTEST_MAIN(TMainTest)
#include "t_main_test.moc"
