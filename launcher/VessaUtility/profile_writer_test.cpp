// SPDX-License-Identifier: MIT
#include "profile_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "contract_fixture.h"
#include "tables/file_io.h"

namespace profiles {
namespace {

using testing::listFolder;
using testing::readWhole;
using testing::TempFolder;
using testing::writeWhole;

const std::vector<ProfileFile> kTwoProfiles = {
    {"A.profile", "; contract record 1\nCONTRACT=A\n"},
    {"B.profile", "; contract record 2\nCONTRACT=B\n"},
};

TEST(ProfileWriterTest, WritesEachProfileAndReplacesOldOneWhole)
{
    TempFolder folder;
    writeWhole(folder.path() / "A.profile", std::string(500, 'x'));  // longer than the new one
    ASSERT_TRUE(writeProfiles(folder.str(), kTwoProfiles).isOk());
    EXPECT_EQ(listFolder(folder.path()), (std::vector<std::string>{"A.profile", "B.profile"}));
    EXPECT_EQ(readWhole(folder.path() / "A.profile"), kTwoProfiles[0].content);
    EXPECT_EQ(readWhole(folder.path() / "B.profile"), kTwoProfiles[1].content);
}

TEST(ProfileWriterTest, FailureAtAnyWriteLeavesFolderAsItWas)
{
    // Each profile takes one write and one sync; fail each of them in turn.
    for (long allowed = 0; allowed < 4; ++allowed) {
        SCOPED_TRACE(allowed);
        TempFolder folder;
        writeWhole(folder.path() / "A.profile", "old");
        tables::IoFaults::failAfter(allowed);
        const tables::Status status = writeProfiles(folder.str(), kTwoProfiles);
        tables::IoFaults::reset();
        EXPECT_TRUE(status.isIoError()) << status.message();
        EXPECT_EQ(listFolder(folder.path()), std::vector<std::string>{"A.profile"});
        EXPECT_EQ(readWhole(folder.path() / "A.profile"), "old");
    }
}

TEST(ProfileWriterTest, FolderThatCannotBeWrittenFails)
{
    TempFolder parent;
    writeWhole(parent.path() / "plain", "");  // a file where the folder should be
    EXPECT_TRUE(writeProfiles((parent.path() / "plain").string(), kTwoProfiles).isIoError());
    EXPECT_TRUE(writeProfiles((parent.path() / "plain").string(), {}).isIoError());
    EXPECT_EQ(listFolder(parent.path()), std::vector<std::string>{"plain"});
}

TEST(ProfileWriterTest, ReadOnlyFolderFails)
{
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    TempFolder folder;
    std::filesystem::permissions(
        folder.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_TRUE(writeProfiles(folder.str(), kTwoProfiles).isIoError());
    EXPECT_TRUE(writeProfiles(folder.str(), {}).isIoError());
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all);
    EXPECT_TRUE(listFolder(folder.path()).empty());
}

}  // namespace
}  // namespace profiles
