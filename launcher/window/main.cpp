// SPDX-License-Identifier: MIT
// VessaLauncher: the launcher window over the profile library. The program is
// linked against the library at load time, every symbol bound at start, so it
// does not start when the library or one of its two entry points is missing.
#include <QApplication>

#include "dialogs.h"
#include "t_main.h"
#include "vessa_utility.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    launcher::QtDialogs dialogs;
    launcher::TMain Main(
        launcher::ProfileLibrary{&CreateProfileFromTContractDbf, &ShowProfileScreenEx}, dialogs);
    Main.show();
    return application.exec();
}
