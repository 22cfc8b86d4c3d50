// SPDX-License-Identifier: MIT
#include "profile_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

#include "contract_fixture.h"
#include "vessa_utility.h"

namespace profiles {
namespace {

using testing::ContractRow;
using testing::makeContractTable;
using testing::TempFolder;
using testing::writeFile;

// Drives the real profile screen through its event loop. Showing it blocks until it closes, so a
// test first queues inspectAndClose(), whose timer fires inside the dialog's own loop, copies what
// is visible into Seen and rejects the dialog. The expectations then run on that copy.
QStringList items(const QListWidget& list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i) texts << list.item(i)->text();
    return texts;
}

// What the profile screen showed while it was up.
struct Seen {
    bool shown = false;
    bool modal = false;
    QWidget* owner = nullptr;
    QStringList profiles;
};

// Looks at the profile screen once it runs, then closes it as the user would.
void inspectAndClose(Seen& seen)
{
    // The lambda holds a reference, so the caller's Seen has to outlive the blocking call during
    // which the timer fires.
    QTimer::singleShot(0, [&seen] {
        auto* screen = qobject_cast<ProfileScreen*>(QApplication::activeModalWidget());
        // Without a modal profile screen, Seen keeps its defaults and the caller's check of shown
        // fails.
        if (screen == nullptr) return;
        seen.shown = screen->isVisible();
        seen.modal = screen->isModal();
        seen.owner = screen->parentWidget();
        seen.profiles = items(*screen->findChild<QListWidget*>("profileList"));
        screen->reject();
    });
}

TEST(ProfileScreenTest, ListsLastWrittenFolderOverItsOwnerUntilClosed)
{
    TempFolder contracts;
    TempFolder profiles;
    // The rows are in reverse order, so the listing matches only if it is sorted.
    ASSERT_FALSE(makeContractTable(contracts.path(), {ContractRow{"BETA", "", 1, true},
                                                      ContractRow{"ACME", "", 1, true}})
                     .empty());
    // This run also sets the folder that the screen will list.
    ASSERT_NE(CreateProfileFromTContractDbf(contracts.dir().string().c_str(),
                                            profiles.dir().string().c_str()),
              0);
    writeFile(profiles.dir() / "notes.txt", "not a profile");

    QWidget owner;
    owner.show();
    Seen seen;
    inspectAndClose(seen);
    ShowProfileScreenEx(static_cast<uintptr_t>(owner.winId()), 1024);

    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(seen.modal);
    EXPECT_EQ(seen.owner, &owner);
    EXPECT_EQ(seen.profiles, QStringList({"ACME", "BETA"}));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(ProfileScreenTest, UnknownOwnerStillShowsScreenWithoutOwner)
{
    Seen seen;
    inspectAndClose(seen);
    // The id is meant to match no widget, so the lookup yields no owner.
    ShowProfileScreenEx(0xDEADBEEF, 0);
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.owner, nullptr);
}

TEST(ProfileScreenTest, SaysSoWhenNoProfilesWereWrittenYet)
{
    // The screen is built directly with an empty folder, since an earlier test in the same process
    // may already have recorded one.
    ProfileScreen screen(QString(), nullptr);
    EXPECT_EQ(screen.findChild<QLabel*>("folderLabel")->text(),
              QString("No profiles have been created yet."));
    EXPECT_EQ(screen.findChild<QListWidget*>("profileList")->count(), 0);
}

}  // namespace
}  // namespace profiles
