// SPDX-License-Identifier: MIT
// Renders the three windows as they first show themselves, for the AppStream
// screenshots in dist/screenshots/: MakeVessa with a rate file of the folder
// named, VessaView on that folder's table with three zones drawn, and
// VessaLauncher. Run on the offscreen platform by scripts/take-screenshots.sh.
// Usage: take_screenshots OUTPUT_FOLDER RATES_FOLDER (holding vessa.dbf)
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>

#include "dialogs.h"
#include "qt_dialogs.h"
#include "rate_view_window.h"
#include "t_main.h"
#include "tfrm_main.h"
#include "window/dialogs.h"  // the launcher's, beside the builder's dialogs.h

namespace {

// Lets the window lay itself out and paint, then saves what it shows.
bool save(QWidget& window, const QSize& size, const QString& path)
{
    window.resize(size);
    window.show();
    for (int round = 0; round < 5; ++round) QApplication::processEvents();
    if (window.grab().save(path, "PNG")) {
        std::printf("wrote %s\n", qPrintable(QDir::toNativeSeparators(path)));
        return true;
    }
    std::fprintf(stderr, "cannot write %s\n", qPrintable(QDir::toNativeSeparators(path)));
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: take_screenshots OUTPUT_FOLDER RATES_FOLDER\n");
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    const QDir rates(QString::fromLocal8Bit(argv[2]));
    bool saved = true;

    QApplication::setApplicationName(QStringLiteral("MakeVessa"));
    vessa::QtDialogs builderDialogs;
    {
        vessa::TfrmMain builder(builderDialogs);
        const QStringList files = rates.entryList({QStringLiteral("*.csv")}, QDir::Files);
        if (!files.isEmpty()) builder.setInputPath(rates.filePath(files.first()).toStdString());
        saved =
            save(builder, builder.sizeHint(), output.filePath(QStringLiteral("makevessa.png"))) &&
            saved;
    }

    QApplication::setApplicationName(QStringLiteral("VessaView"));
    {
        // A settings file of its own, so that no user's choice shows.
        QTemporaryDir temp;
        QSettings settings(temp.filePath(QStringLiteral("view.ini")), QSettings::IniFormat);
        vessa::RateViewWindow viewer(builderDialogs, settings);
        QEventLoop opening;
        bool opened = false;
        QObject::connect(&viewer, &vessa::RateViewWindow::openFinished,
                         [&](const QString&, bool answer) {
                             opened = answer;
                             opening.quit();
                         });
        viewer.openTable(rates.filePath(QStringLiteral("vessa.dbf")));
        opening.exec();
        if (!opened) return 1;
        auto* grid = viewer.findChild<QTableView*>(QStringLiteral("grid"));
        for (int column = 0; column < 3 && column < grid->model()->columnCount(); ++column)
            grid->selectionModel()->select(
                grid->model()->index(0, column),
                QItemSelectionModel::Select | QItemSelectionModel::Columns);
        saved = save(viewer, QSize(1100, 650), output.filePath(QStringLiteral("vessaview.png"))) &&
                saved;
    }

    QApplication::setApplicationName(QStringLiteral("VessaLauncher"));
    {
        launcher::QtDialogs launcherDialogs;
        launcher::TMain launcher(launcher::ProfileLibrary{}, launcherDialogs);
        saved =
            save(launcher, launcher.size(), output.filePath(QStringLiteral("vessalauncher.png"))) &&
            saved;
    }
    return saved ? 0 : 1;
}
