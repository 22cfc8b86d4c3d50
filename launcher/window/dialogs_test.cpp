// SPDX-License-Identifier: MIT
#include "dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace launcher;

// Inspects the boxes that the QtDialogs factories return without running them, so no modal loop
// can block the test.
class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    void folderDialogPicksFoldersWithNewFolderCommand()
    {
        QTemporaryDir start;
        const auto dialog =
            QtDialogs::makeFolderDialog(nullptr, "Directory to store Profiles", start.path(), true);
        QCOMPARE(dialog->windowTitle(), QString("Directory to store Profiles"));
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link.
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(start.path()).canonicalPath());
        QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
        QVERIFY(dialog->testOption(QFileDialog::ShowDirsOnly));
        QVERIFY(!dialog->testOption(QFileDialog::ReadOnly));  // read-only hides "new folder"
        // The flag is passed on inverted, so the opposite argument is checked too.
        QVERIFY(QtDialogs::makeFolderDialog(nullptr, "x", start.path(), false)
                    ->testOption(QFileDialog::ReadOnly));
    }

    void errorBoxHasCaptionIconAndOneOkButton()
    {
        const auto box = QtDialogs::makeErrorBox(nullptr, "Invalid directory!");
        QCOMPARE(box->windowTitle(), QString("Error"));
        QCOMPARE(box->text(), QString("Invalid directory!"));
        QCOMPARE(box->icon(), QMessageBox::Critical);
        // Comparing the complete button set also rules out an extra button beside OK.
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    }
};

// Supplies a main that creates the QApplication, which must exist before a widget is constructed.
QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
