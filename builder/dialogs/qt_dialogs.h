// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

#include "dialogs.h"

namespace vessa {

// The real modal boxes: QFileDialog, QMessageBox and QPrintPreviewDialog,
// captioned with the program's name.
class QtDialogs : public Dialogs {
public:
    std::optional<QString> openFile(QWidget* parent, const FileDialogSettings& settings) override;
    std::optional<QString> saveFile(QWidget* parent, const FileDialogSettings& settings) override;
    void showMessage(QWidget* parent, const QString& text) override;
    void showError(QWidget* parent, const QString& text) override;
    void printPreview(QWidget* parent, const std::function<void(QPrinter&)>& paint) override;
};

// Turns "CSV Files|*.csv|All Files|*.*" into Qt's name filters
// ("CSV Files (*.csv)", "All Files (*.*)"), keeping their order.
QStringList nameFiltersFromPipeList(const QString& filter);

}  // namespace vessa
