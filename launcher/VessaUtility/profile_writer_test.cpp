// SPDX-License-Identifier: MIT
#include "profile_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "contract_fixture.h"
#include "tables/file_io.h"

namespace profiles {
namespace {

using testing::listFolder;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

// Runs writeProfiles on real temporary folders and checks both the returned status and what is
// left on disk. The same two profiles go to a normal folder, through injected I/O faults, to a
// plain file in place of a folder and to a folder without write permission. Failing cases compare
// the folder's complete listing, so a leftover temporary file fails them just as a changed profile
// would.
const std::vector<ProfileFile> kTwoProfiles = {
    {"A.profile", "; contract record 1\nCONTRACT=A\n"},
    {"B.profile", "; contract record 2\nCONTRACT=B\n"},
};

TEST(ProfileWriterTest, WritesEachProfileAndReplacesOldOneWhole)
{
    TempFolder folder;
    // The new content is 31 bytes, so overwriting without truncating would leave 469 x's at the
    // end and fail the comparison below.
    writeFile(folder.dir() / "A.profile", std::string(500, 'x'));  // longer than the new one
    ASSERT_TRUE(writeProfiles(folder.dir().string(), kTwoProfiles).isOk());
    EXPECT_EQ(listFolder(folder.path()), (std::vector<std::string>{"A.profile", "B.profile"}));
    EXPECT_EQ(readFile(folder.dir() / "A.profile"), kTwoProfiles[0].content);
    EXPECT_EQ(readFile(folder.dir() / "B.profile"), kTwoProfiles[1].content);
}

TEST(ProfileWriterTest, FailureAtAnyWriteLeavesFolderAsItWas)
{
    // Each profile takes one write and one sync; fail each of them in turn.
    for (long allowed = 0; allowed < 4; ++allowed) {
        SCOPED_TRACE(allowed);
        TempFolder folder;
        writeFile(folder.dir() / "A.profile", "old");
        // With 0 the very first operation fails; with 3 only the last of the four does. A third
        // profile would need a loop bound of 6.
        tables::IoFaults::failAfter(allowed);
        const tables::Status status = writeProfiles(folder.dir().string(), kTwoProfiles);
        // Cleared before the checks, so that the fault setting cannot reach the next round or a
        // later test.
        tables::IoFaults::reset();
        EXPECT_TRUE(status.isIoError()) << status.message();
        EXPECT_EQ(listFolder(folder.path()), std::vector<std::string>{"A.profile"});
        EXPECT_EQ(readFile(folder.dir() / "A.profile"), "old");
    }
}

TEST(ProfileWriterTest, FolderThatCannotBeWrittenFails)
{
    TempFolder parent;
    writeFile(parent.dir() / "plain", "");  // a file where the folder should be
    EXPECT_TRUE(writeProfiles((parent.dir() / "plain").string(), kTwoProfiles).isIoError());
    // Even an empty list must report the unusable folder, not succeed for want of work.
    EXPECT_TRUE(writeProfiles((parent.dir() / "plain").string(), {}).isIoError());
    EXPECT_EQ(listFolder(parent.path()), std::vector<std::string>{"plain"});
}

TEST(ProfileWriterTest, ReadOnlyFolderFails)
{
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    TempFolder folder;
    std::filesystem::permissions(
        folder.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_TRUE(writeProfiles(folder.dir().string(), kTwoProfiles).isIoError());
    EXPECT_TRUE(writeProfiles(folder.dir().string(), {}).isIoError());
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all);
    EXPECT_TRUE(listFolder(folder.path()).empty());
}

}  // namespace
}  // namespace profiles
