// SPDX-License-Identifier: MIT
#include "qt_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace vessa {

std::optional<QString> QtDialogs::openFile(QWidget* parent, const FileDialogSettings& settings)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Only the folder of the named file matters to a run, so the name need not exist.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(nameFiltersFromPipeList(settings.filter));
    dialog.setDirectory(settings.initialDir);
    // Cancelling and an accepted dialog without a file both come back as nullopt, so a caller has
    // one case to check.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<QString> QtDialogs::saveFile(QWidget* parent, const FileDialogSettings& settings)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(nameFiltersFromPipeList(settings.filter));
    // A name typed without an extension gets the first filter's ("*.csv" gives "csv").
    const QString pattern = settings.filter.section(QLatin1Char('|'), 1, 1);
    // Section 1 of the list is the first pattern, since section 0 is its caption. A first pattern
    // that does not begin with "*." sets no suffix.
    if (pattern.startsWith(QLatin1String("*."))) dialog.setDefaultSuffix(pattern.mid(2));
    dialog.setDirectory(settings.initialDir);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

void QtDialogs::showMessage(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok,
                    parent);
    box.exec();
}

void QtDialogs::showError(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok,
                    parent);
    box.exec();
}

void QtDialogs::printPreview(QWidget* parent, const std::function<void(QPrinter&)>& paint)
{
    QPrintPreviewDialog dialog(parent);
    // The lambda keeps `paint` by reference; that holds because exec() returns only when the
    // preview is closed, so the caller's function outlives its calls.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                     [&paint](QPrinter* printer) { paint(*printer); });
    dialog.exec();
}

QStringList nameFiltersFromPipeList(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Captions and patterns come in pairs, so the loop steps by two; with an odd count the last
    // caption has no pattern and is left out. Three parts give one filter. The two-argument arg()
    // fills both places at once, so a "%2" inside a caption stays as it is.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << QStringLiteral("%1 (%2)").arg(parts[i], parts[i + 1]);
    return filters;
}

}  // namespace vessa
