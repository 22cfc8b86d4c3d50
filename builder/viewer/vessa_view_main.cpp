// SPDX-License-Identifier: MIT
// VessaView: the rate viewer. Opens the rate table named on the command line,
// if any; File > Open picks another.
#include <QApplication>
#include <QCommandLineParser>
#include <QSettings>
#include <csignal>

#include "qt_dialogs.h"
#include "rate_view_window.h"

int main(int argc, char** argv)
{
    // A file-size limit then fails the write that passes it, which the window
    // reports, instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vessa"));
    QApplication::setApplicationName(QStringLiteral("VessaView"));
    QApplication::setApplicationVersion(QStringLiteral(VESSA_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Shows the rates of a rate table as rate cards and charts."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("table"),
                                 QStringLiteral("The rate table (vessa.dbf) to open, read-only."),
                                 QStringLiteral("[table]"));
    parser.process(application);

    QSettings settings;
    vessa::QtDialogs dialogs;
    vessa::RateViewWindow window(dialogs, settings);
    window.show();
    if (!parser.positionalArguments().isEmpty())
        window.openTable(parser.positionalArguments().first());
    return QApplication::exec();
}
