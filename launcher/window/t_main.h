// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include "dir_dialog.h"
#include "profile_library.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace launcher {

class BevelFill;
class Dialogs;
class ShapeButton;

// The launcher's one window. The user picks a profiles folder and a contract
// folder with the shared folder dialog, then has the profile library create
// profiles from the one into the other, or hands over to the library's
// profile screen. The window reads and writes no file itself.
//
// Components carry their names as object names, so tests find them by name.
class TMain : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 685;
    static constexpr int kClientHeight = 234;
    static constexpr int32_t kProfileScreenFlags = 1024;

    // `dialogs` must outlive the window.
    TMain(ProfileLibrary library, Dialogs& dialogs, QWidget* parent = nullptr);

    // Event handlers, one per command.
    void FormShow();
    void cmdProfileScreenClick();
    void cmdCreateProfilesClick();
    void cmdBrowseProfilesClick();
    void cmdBrowseTContractsClick();
    void cmdExitClick();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void centreOnDesktop();

    // Components, in the form's order.
    QLineEdit* txtProfiles = nullptr;
    DirDialog DirDlg1;
    BevelFill* LMDFill1 = nullptr;
    ShapeButton* cmdProfileScreen = nullptr;
    ShapeButton* cmdCreateProfiles = nullptr;
    QLabel* LMDSimpleLabel1 = nullptr;
    QLabel* LMDSimpleLabel2 = nullptr;
    QLineEdit* txtTContact = nullptr;
    QPushButton* cmdBrowseTContracts = nullptr;
    QPushButton* cmdBrowseProfiles = nullptr;
    QPushButton* cmdExit = nullptr;

    ProfileLibrary m_library;
    Dialogs& m_dialogs;
    bool m_shownBefore = false;
};

}  // namespace launcher
