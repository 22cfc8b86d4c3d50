// SPDX-License-Identifier: MIT
#include "t_main.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>

#include "bevel_fill.h"
#include "dialogs.h"
#include "shape_button.h"

namespace launcher {

namespace {

// A control of the form: named for the tests, in its face, where the form puts it.
template <typename Control>
Control* placed(Control* control, const char* name, const QFont& face, QRect geometry)
{
    control->setObjectName(QLatin1String(name));
    control->setFont(face);
    control->setGeometry(geometry);
    return control;
}

// The window's layout is drawn for "MS Sans Serif"; where that face is
// missing, a sans-serif at the same pixel size stands in. DejaVu Sans
// Condensed comes first among the stand-ins because its widths are close
// enough for the captions to fit the fixed label widths.
QFont sansSerif(int pixelSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("DejaVu Sans Condensed")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

constexpr int kWindowFontPixels = 11;   // the window and its edit boxes
constexpr int kCaptionFontPixels = 13;  // every control with a caption

// Passes when the path names an existing folder; an empty text fails.
bool isFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// The library takes zero-terminated texts in the file-name encoding, and a
// null pointer for an empty box.
const char* textOrNull(const QByteArray& text)
{
    return text.isEmpty() ? nullptr : text.constData();
}

}  // namespace

TMain::TMain(ProfileLibrary library, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent),
      DirDlg1(dialogs, QStringLiteral("Directory to store Profiles"), /*allowNewFolders=*/true),
      m_library(library),
      m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QStringLiteral("Tamrel Rates Utility Laucher"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/vessalauncher.svg")));
    // Fixed single border: the user cannot resize the window by dragging.
    setFixedSize(kClientWidth, kClientHeight);
    setFont(sansSerif(kWindowFontPixels));
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    setPalette(colours);
    setAutoFillBackground(true);

    buildControls();

    // "&Exit" is the cancel button: Esc without modifiers presses it.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, cmdExit, &QPushButton::click);

    connect(cmdProfileScreen, &ShapeButton::clicked, this, &TMain::cmdProfileScreenClick);
    connect(cmdCreateProfiles, &ShapeButton::clicked, this, &TMain::cmdCreateProfilesClick);
    connect(cmdBrowseProfiles, &QPushButton::clicked, this, &TMain::cmdBrowseProfilesClick);
    connect(cmdBrowseTContracts, &QPushButton::clicked, this, &TMain::cmdBrowseTContractsClick);
    connect(cmdExit, &QPushButton::clicked, this, &TMain::cmdExitClick);
}

void TMain::buildControls()
{
    const QFont captionFont = sansSerif(kCaptionFontPixels);

    LMDFill1 = new BevelFill(this);
    LMDFill1->setObjectName(QStringLiteral("LMDFill1"));
    LMDFill1->setGeometry(rect());

    auto shaped = [&](const char* name, const QString& caption, QRect geometry) {
        return placed(new ShapeButton(caption, this), name, captionFont, geometry);
    };
    cmdProfileScreen =
        shaped("cmdProfileScreen", QStringLiteral("&Profile Screen"), {16, 24, 241, 33});
    cmdCreateProfiles =
        shaped("cmdCreateProfiles", QStringLiteral("Create Profiles"), {8, 80, 249, 33});

    auto label = [&](const char* name, const QString& caption, QRect geometry) {
        auto* plain = placed(new QLabel(caption, this), name, captionFont, geometry);
        plain->setTextFormat(Qt::PlainText);
        plain->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return plain;
    };
    LMDSimpleLabel1 =
        label("LMDSimpleLabel1", QStringLiteral("Profiles Directory:"), {152, 144, 107, 18});
    LMDSimpleLabel2 =
        label("LMDSimpleLabel2", QStringLiteral("Contract Directory:"), {144, 176, 111, 18});

    // Only the browse buttons fill the boxes, so the user can neither focus nor type in them.
    auto box = [&](const char* name, QRect geometry) {
        auto* edit = placed(new QLineEdit(this), name, font(), geometry);
        edit->setEnabled(false);
        return edit;
    };
    txtProfiles = box("txtProfiles", {264, 144, 321, 21});
    txtTContact = box("txtTContact", {264, 176, 321, 21});

    auto push = [&](const char* name, const QString& caption, QRect geometry) {
        auto* button = placed(new QPushButton(caption, this), name, captionFont, geometry);
        // Outside a dialog only an auto-default button answers Enter; none is
        // the default button, so Enter presses the one that has focus.
        button->setAutoDefault(true);
        button->setDefault(false);
        return button;
    };
    cmdBrowseTContracts =
        push("cmdBrowseTContracts", QStringLiteral("...Browse"), {592, 176, 75, 25});
    cmdBrowseProfiles = push("cmdBrowseProfiles", QStringLiteral("...Browse"), {592, 144, 75, 25});
    cmdExit = push("cmdExit", QStringLiteral("&Exit"), {584, 16, 75, 25});

    // The contract row's button comes first although it lies below the other.
    setTabOrder(txtProfiles, txtTContact);
    setTabOrder(txtTContact, cmdBrowseTContracts);
    setTabOrder(cmdBrowseTContracts, cmdBrowseProfiles);
    setTabOrder(cmdBrowseProfiles, cmdExit);
    cmdBrowseTContracts->setFocus();

    LMDFill1->lower();
}

void TMain::showEvent(QShowEvent* event)
{
    // A window restored from the task bar shows spontaneously: that is no new showing.
    if (!event->spontaneous()) {
        if (!m_shownBefore) centreOnDesktop();
        m_shownBefore = true;
        FormShow();
    }
    QWidget::showEvent(event);
}

void TMain::resizeEvent(QResizeEvent* event)
{
    // The background frame follows the client area.
    if (LMDFill1 != nullptr) LMDFill1->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void TMain::centreOnDesktop()
{
    const QScreen* desktop = QGuiApplication::primaryScreen();
    if (desktop == nullptr) return;
    QRect frame = frameGeometry();
    frame.moveCenter(desktop->geometry().center());
    move(frame.topLeft());
}

void TMain::FormShow()
{
    txtTContact->clear();
    txtProfiles->clear();
}

void TMain::cmdBrowseProfilesClick()
{
    // A cancelled dialog still fills the box, with the folder last confirmed.
    DirDlg1.execute(this);
    txtProfiles->setText(DirDlg1.Path());
}

void TMain::cmdBrowseTContractsClick()
{
    DirDlg1.execute(this);
    txtTContact->setText(DirDlg1.Path());
}

void TMain::cmdCreateProfilesClick()
{
    if (!isFolder(txtProfiles->text())) {
        m_dialogs.showError(this, QStringLiteral("Invalid directory!"));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QByteArray profiles = QFile::encodeName(txtProfiles->text());
    const QByteArray contract = QFile::encodeName(txtTContact->text());
    const unsigned char created =
        m_library.CreateProfileFromTContractDbf(textOrNull(contract), textOrNull(profiles));
    // The hourglass stays while the message is up.
    if (created == 0)
        m_dialogs.showError(this, QStringLiteral("Something went wrong in creating profiles!"));
    QApplication::restoreOverrideCursor();
}

void TMain::cmdProfileScreenClick()
{
    hide();
    // Returns only once the profile screen has closed.
    m_library.ShowProfileScreenEx(static_cast<uintptr_t>(winId()), kProfileScreenFlags);
    show();  // runs FormShow, which empties both boxes
    raise();
    activateWindow();
}

void TMain::cmdExitClick()
{
    close();
}

}  // namespace launcher
