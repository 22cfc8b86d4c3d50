// SPDX-License-Identifier: MIT
#include "tfrm_main.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <exception>

#include "batch/template_folder.h"

namespace vessa {

namespace {

// Texts are bytes in the system's encoding on the core's side.
QString toQt(const std::string& text)
{
    return QString::fromLocal8Bit(text);
}
std::string fromQt(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

// Makes a push button that only a click or the space bar presses: no button
// of this window answers Enter or Escape.
QPushButton* makeButton(QWidget* parent, const char* name, const char* caption, QRect geometry)
{
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setGeometry(geometry);
    return button;
}

QRadioButton* makeRadio(QWidget* parent, const char* name, const char* caption, QRect geometry)
{
    auto* radio = new QRadioButton(QString::fromLatin1(caption), parent);
    radio->setObjectName(QString::fromLatin1(name));
    radio->setGeometry(geometry);
    return radio;
}

// Sizes a label to its text. Where the platform's face is wider than the
// form's, the label's face is made smaller until the text fits the room the
// form gives it, so it never runs under the control beside it.
void fitLabelToRoom(QLabel* label, int room)
{
    label->adjustSize();
    QFont font = label->font();
    while (label->width() > room && font.pixelSize() > 8) {
        font.setPixelSize(font.pixelSize() - 1);
        label->setFont(font);
        label->adjustSize();
    }
}

// Tab reaches only the radio button that is on, as in a native radio group;
// the arrow keys and the mouse still reach the other one.
void followCheckedRadio(QRadioButton* radio)
{
    radio->setFocusPolicy(radio->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

}  // namespace

TfrmMain::TfrmMain(Dialogs& dialogs, std::string appPath, QWidget* parent)
    : QWidget(parent), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/makevessa.svg")));
    createControls();
    FormCreate(std::move(appPath));
}

TfrmMain::~TfrmMain()
{
    FormDestroy();
}

void TfrmMain::createControls()
{
    setUpForm();
    Label1 = new QLabel(QStringLiteral("Location of CSV File(s)"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(4, 24);
    fitLabelToRoom(Label1, 107);

    txtInputFile = new QLineEdit(this);
    txtInputFile->setObjectName(QStringLiteral("txtInputFile"));
    txtInputFile->setGeometry(116, 20, 405, 21);

    btnOpen = makeButton(this, "btnOpen", "...", {528, 20, 21, 21});
    Button1 = makeButton(this, "Button1", "Just Do One", {104, 64, 75, 25});
    Button1->hide();  // the single-file run is kept but never offered
    Button2 = makeButton(this, "Button2", "Create Vessa", {212, 64, 75, 25});
    createRateTypeGroup();

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setGeometry(28, 108, 509, 13);

    setTabOrder(txtInputFile, btnOpen);
    setTabOrder(btnOpen, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, radSingle);
    setTabOrder(radSingle, radMulti);
    txtInputFile->setFocus();

    connect(btnOpen, &QPushButton::clicked, this, &TfrmMain::btnOpenClick);
    connect(Button1, &QPushButton::clicked, this, &TfrmMain::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmMain::Button2Click);
}

// The form itself: caption, fixed size and border, colour and face.
void TfrmMain::setUpForm()
{
    setWindowTitle(QStringLiteral("Make Vessa Utility"));
    // A fixed single border: the window cannot be resized, the caption keeps its buttons.
    setFixedSize(552, 141);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    setPalette(colours);
    setAutoFillBackground(true);
    QFont font;
    // The form's face first, then faces of the same narrow build, then any sans-serif.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Helvetica")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);
}

void TfrmMain::createRateTypeGroup()
{
    // The frame only draws its caption around the two radio buttons, which
    // belong to the window itself and so form one group.
    RadioGroup1 = new QGroupBox(QStringLiteral(" Rate Type "), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setGeometry(304, 44, 109, 53);
    RadioGroup1->setFocusPolicy(Qt::NoFocus);
    // The caption sits on the frame's top line, as in a native group frame.
    RadioGroup1->setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 6px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 6px; top: -1px; }"));
    radSingle = makeRadio(this, "radSingle", "Single Piece", {312, 57, 93, 16});
    radMulti = makeRadio(this, "radMulti", "Multi Piece", {312, 76, 89, 17});
    radMulti->setChecked(true);
    for (QRadioButton* radio : {radSingle, radMulti}) {
        followCheckedRadio(radio);
        connect(radio, &QRadioButton::toggled, this, [radio] { followCheckedRadio(radio); });
    }
}

void TfrmMain::FormCreate(std::string appPath)
{
    Code4Handle = std::make_unique<TableContext>();
    AppPath = appPath.empty() ? templateFolder(programFolder()) : std::move(appPath);
    if (AppPath.back() != '/') AppPath += '/';
    // An installed program finds the template in ../share/vessa/, which is no
    // place to look for rate files.
    OpenDialog.initialDir = toQt(programFolder());
    OpenDialog.filter = QStringLiteral("CSV Files|*.csv|All Files|*.*");
}

void TfrmMain::FormDestroy()
{
    Code4Handle.reset();
}

void TfrmMain::btnOpenClick()
{
    if (const std::optional<QString> chosen = m_dialogs.openFile(this, OpenDialog))
        txtInputFile->setText(*chosen);
}

void TfrmMain::Button1Click()
{
    runCommand(&RateBuilder::runSingle);
}

void TfrmMain::Button2Click()
{
    runCommand(&RateBuilder::runBatch);
}

void TfrmMain::runCommand(RunSummary (RateBuilder::*run)())
{
    // The status updates of a run handle waiting events; a second run must not start inside them.
    if (m_running) return;
    m_running = true;
    try {
        RateBuilder builder(*this, Code4Handle->code(), AppPath);
        (builder.*run)();
    } catch (const std::exception& error) {
        m_dialogs.showError(this, toQt(error.what()));
    }
    // After an error as after a finished run, the window is ready for the next command.
    setCommandsEnabled(true);
    m_running = false;
    if (m_closeRequested) close();
}

std::string TfrmMain::inputPath()
{
    return fromQt(txtInputFile->text());
}

void TfrmMain::setInputPath(const std::string& path)
{
    txtInputFile->setText(toQt(path));
}

void TfrmMain::ShowStatus(const std::string& text)
{
    lblStatus->setText(toQt(text));
    repaint();
    QCoreApplication::processEvents();
}

void TfrmMain::showMessage(const std::string& text)
{
    m_dialogs.showMessage(this, toQt(text));
}

bool TfrmMain::multiPieceChosen()
{
    return radMulti->isChecked();
}

void TfrmMain::setCommandsEnabled(bool enabled)
{
    Button1->setEnabled(enabled);
    Button2->setEnabled(enabled);
    // Locked during a run, so that an edit cannot send a conversion to another file.
    txtInputFile->setReadOnly(!enabled);
    btnOpen->setEnabled(enabled);
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_centred) return;
    m_centred = true;
    if (const QScreen* where = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(where->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // Closing in the middle of a run would release the table context under it;
    // the window closes as soon as the run has ended instead.
    if (m_running) {
        m_closeRequested = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

}  // namespace vessa
