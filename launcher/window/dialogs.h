// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <memory>
#include <optional>

class QFileDialog;
class QMessageBox;
class QWidget;

namespace launcher {

// The modal boxes the launcher opens. The window asks through this interface
// so that its tests can answer with canned replies and never block on a box.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Runs a modal folder picker that opens at `startFolder`. The chosen
    // folder, or nullopt when the user cancelled or closed the picker.
    virtual std::optional<QString> chooseFolder(QWidget* parent, const QString& caption,
                                                const QString& startFolder,
                                                bool allowNewFolders) = 0;

    // A modal error box with `message` that returns once the user closed it.
    virtual void showError(QWidget* parent, const QString& message) = 0;
};

// The real boxes, made with Qt's standard dialogs.
class QtDialogs final : public Dialogs {
public:
    std::optional<QString> chooseFolder(QWidget* parent, const QString& caption,
                                        const QString& startFolder, bool allowNewFolders) override;
    void showError(QWidget* parent, const QString& message) override;

    // The boxes above before they run, so that their settings can be checked.
    static std::unique_ptr<QFileDialog> makeFolderDialog(QWidget* parent, const QString& caption,
                                                         const QString& startFolder,
                                                         bool allowNewFolders);
    // Caption "Error", the error icon, the message and one OK button.
    static std::unique_ptr<QMessageBox> makeErrorBox(QWidget* parent, const QString& message);
};

}  // namespace launcher
