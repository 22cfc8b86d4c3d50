// SPDX-License-Identifier: MIT
#include "dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace launcher {

// Builds each box in a factory that only sets it up, then runs it modally and turns the outcome
// into a plain value. The caller's unique_ptr owns the box even when it has a parent; destroying
// it first also takes it off the parent's child list, so it is not deleted twice.
std::optional<QString> QtDialogs::chooseFolder(QWidget* parent, const QString& caption,
                                               const QString& startFolder, bool allowNewFolders)
{
    const auto dialog = makeFolderDialog(parent, caption, startFolder, allowNewFolders);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    return dialog->selectedFiles().constFirst();
}

void QtDialogs::showError(QWidget* parent, const QString& message)
{
    // The temporary pointer lives until the end of the full expression, so the box outlasts its
    // own event loop.
    makeErrorBox(parent, message)->exec();
}

std::unique_ptr<QFileDialog> QtDialogs::makeFolderDialog(QWidget* parent, const QString& caption,
                                                         const QString& startFolder,
                                                         bool allowNewFolders)
{
    auto dialog = std::make_unique<QFileDialog>(parent, caption, startFolder);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Takes effect only in Directory mode, which is set above.
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    // A read-only dialog hides its new-folder command.
    dialog->setOption(QFileDialog::ReadOnly, !allowNewFolders);
    return dialog;
}

std::unique_ptr<QMessageBox> QtDialogs::makeErrorBox(QWidget* parent, const QString& message)
{
    return std::make_unique<QMessageBox>(QMessageBox::Critical, QStringLiteral("Error"), message,
                                         QMessageBox::Ok, parent);
}

}  // namespace launcher
