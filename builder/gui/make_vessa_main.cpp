// SPDX-License-Identifier: MIT
// MakeVessa: the rate table builder's window. It reads no command-line argument.
#include <QApplication>

#include "gui/qt_dialogs.h"
#include "gui/tfrm_main.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MakeVessa"));
    vessa::QtDialogs dialogs;
    vessa::TfrmMain frmMain(dialogs);
    frmMain.show();
    return QApplication::exec();
}
