// SPDX-License-Identifier: MIT
#pragma once

#include <QPrinter>
#include <QStringList>
#include <functional>
#include <optional>

#include "dialogs.h"

namespace vessa::testing {

// The windows' modal boxes with canned answers, for their tests. The print
// preview prints at once, to the PDF file `printTo`, as a user's Print button
// in it would; `onMessage` runs while the window waits on a message box.
class FakeDialogs : public Dialogs {
public:
    std::optional<QString> openFile(QWidget*, const FileDialogSettings& settings) override
    {
        ++openCalls;
        lastOpen = settings;
        return openAnswer;
    }
    std::optional<QString> saveFile(QWidget*, const FileDialogSettings& settings) override
    {
        lastSave = settings;
        return saveAnswer;
    }
    void showMessage(QWidget*, const QString& text) override
    {
        messages << text;
        if (onMessage) onMessage();
    }
    void showError(QWidget*, const QString& text) override { errors << text; }
    void printPreview(QWidget*, const std::function<void(QPrinter&)>& paint) override
    {
        ++previews;
        if (printTo.isEmpty()) return;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printTo);
        paint(printer);
    }

    std::optional<QString> openAnswer;
    std::optional<QString> saveAnswer;
    QString printTo;
    FileDialogSettings lastOpen;
    FileDialogSettings lastSave;
    int openCalls = 0;
    int previews = 0;
    QStringList messages;
    QStringList errors;
    std::function<void()> onMessage;
};

}  // namespace vessa::testing
