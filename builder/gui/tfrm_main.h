// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "batch/front_end.h"
#include "batch/rate_builder.h"
#include "batch/table_context.h"
#include "dialogs.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vessa {

// MakeVessa's one window: names a rate file (its folder is the working folder),
// chooses the rate type and starts the batch run. All conversion work is done
// by RateBuilder; the window only hands it paths and shows what it reports.
class TfrmMain : public QWidget, public FrontEnd {
public:
    // `appPath` is where the template is looked for; empty means where the
    // program finds it (templateFolder). The open dialog starts in the
    // program's own folder either way, not where the template lies.
    explicit TfrmMain(Dialogs& dialogs, std::string appPath = {}, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // FrontEnd, for the runs.
    std::string inputPath() override;
    void setInputPath(const std::string& path) override;
    void ShowStatus(const std::string& text) override;
    void showMessage(const std::string& text) override;
    bool multiPieceChosen() override;
    void setCommandsEnabled(bool enabled) override;

    const std::string& appPath() const { return AppPath; }
    const FileDialogSettings& openDialog() const { return OpenDialog; }
    bool running() const { return m_running; }
    // The window's table context, which its runs work under.
    const TableContext* tableContext() const { return Code4Handle.get(); }

    // The command handlers, as the controls call them.
    void btnOpenClick();
    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate(std::string appPath);
    void FormDestroy();
    void createControls();
    void setUpForm();
    void createRateTypeGroup();
    void runCommand(RunSummary (RateBuilder::*run)());

    Dialogs& m_dialogs;
    // The table context, opened when the window is created and released when
    // it is destroyed.
    std::unique_ptr<TableContext> Code4Handle;
    std::string AppPath;
    FileDialogSettings OpenDialog;
    bool m_running = false;
    bool m_closeRequested = false;
    bool m_centred = false;

    QLabel* Label1 = nullptr;
    QLineEdit* txtInputFile = nullptr;
    QPushButton* btnOpen = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QLabel* lblStatus = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QRadioButton* radSingle = nullptr;
    QRadioButton* radMulti = nullptr;
};

}  // namespace vessa
