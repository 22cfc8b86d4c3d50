// SPDX-License-Identifier: MIT
#include "profile_screen.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QThread>
#include <QVBoxLayout>

#include "last_profiles_folder.h"
#include "profile_name.h"

namespace profiles {

// Shows a modal list of the profiles in the folder this process last wrote into.
// runProfileScreen() checks that a dialog can run here, finds the owner and builds a
// ProfileScreen, whose constructor reads the folder once through listProfiles(). Profiles written
// while the screen is open therefore do not appear in it.
QStringList listProfiles(const QString& folder)
{
    const QString extension = QString::fromLatin1(kProfileExtension.data(),
                                                  static_cast<qsizetype>(kProfileExtension.size()));
    // Hidden files are left out, and with them the temporaries of a run.
    QStringList names = QDir(folder).entryList({"*" + extension}, QDir::Files, QDir::Name);
    for (QString& name : names) name.chop(extension.size());
    return names;
}

ProfileScreen::ProfileScreen(const QString& folder, QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ProfileScreen"));
    setWindowTitle(QStringLiteral("Profiles"));
    // Closing this screen must not end the calling program, even without an owner.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* where = new QLabel(this);
    where->setObjectName(QStringLiteral("folderLabel"));
    where->setTextFormat(Qt::PlainText);
    where->setText(folder.isEmpty()
                       ? QStringLiteral("No profiles have been created yet.")
                       : QStringLiteral("Profiles in %1").arg(QDir::toNativeSeparators(folder)));

    auto* list = new QListWidget(this);
    list->setObjectName(QStringLiteral("profileList"));
    // QDir takes an empty path for the current directory, so without this check the list could
    // show unrelated files.
    if (!folder.isEmpty()) list->addItems(listProfiles(folder));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so pressing it emits rejected rather than accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(where);
    layout->addWidget(list);
    layout->addWidget(buttons);
    resize(420, 360);
}

void runProfileScreen(uintptr_t ownerWindow)
{
    // The cast also turns away an application object without widget support, and the thread test
    // is needed because Qt widgets may be used only in the application's thread.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr ||
        QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    // The lookup covers widgets of this process only and gives null for other ids. A child widget
    // is later replaced by its top-level window.
    QWidget* owner = ownerWindow != 0 ? QWidget::find(static_cast<WId>(ownerWindow)) : nullptr;
    ProfileScreen screen(QFile::decodeName(lastProfilesFolder().c_str()),
                         owner != nullptr ? owner->window() : nullptr);
    screen.exec();
}

}  // namespace profiles
