// SPDX-License-Identifier: MIT
// MakeVessa: the rate table builder's window. It reads no command-line argument.
#include <QApplication>
#include <csignal>

#include "qt_dialogs.h"
#include "tfrm_main.h"

int main(int argc, char** argv)
{
    // A file-size limit then fails the write that passes it, which the run
    // reports and rolls back, instead of killing the program half way.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MakeVessa"));
    vessa::QtDialogs dialogs;
    vessa::TfrmMain frmMain(dialogs);
    frmMain.show();
    return QApplication::exec();
}
