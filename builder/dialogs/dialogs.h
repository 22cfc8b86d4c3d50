// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QPrinter;
class QWidget;

namespace vessa {

// What a file dialog is set up with: the folder it opens in and its filter,
// in the "Caption|pattern|Caption|pattern" form.
struct FileDialogSettings {
    QString initialDir;
    QString filter;
};

// The modal boxes of the windows. The programs use QtDialogs; tests put in a
// fake with canned answers, so no test ever waits on a modal box.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Shows the file-open dialog; the full path of the chosen file, or nullopt when cancelled.
    virtual std::optional<QString> openFile(QWidget* parent,
                                            const FileDialogSettings& settings) = 0;
    // Shows the file-save dialog, which asks before replacing a file; the full
    // path to write, or nullopt when cancelled.
    virtual std::optional<QString> saveFile(QWidget* parent,
                                            const FileDialogSettings& settings) = 0;
    // A simple message with an OK button; returns once the user has confirmed it.
    virtual void showMessage(QWidget* parent, const QString& text) = 0;
    // The error box for an error that ended a command.
    virtual void showError(QWidget* parent, const QString& text) = 0;
    // Shows the print preview of the pages `paint` draws, from which the user
    // prints: `paint` draws them on the preview's printer and again on the
    // printer chosen. Returns once the preview is closed.
    virtual void printPreview(QWidget* parent, const std::function<void(QPrinter&)>& paint) = 0;
};

}  // namespace vessa
