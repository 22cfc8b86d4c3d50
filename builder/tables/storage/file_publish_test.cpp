// SPDX-License-Identifier: MIT
// publishNewFile: a new file takes its name whole and checked, or not at all,
// and never in place of another.
#include "tables/file_publish.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "tables/file_io.h"
#include "testing/table_test_support.h"

using namespace tables;
using namespace vessa::testing;

namespace {

class PublishNewFileTest : public TempFolderTest {
protected:
    std::set<std::string> names() const
    {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(m_dir))
            found.insert(entry.path().filename().string());
        return found;
    }

    // The bytes in two writes, so that a fault can meet each.
    static Status writeTwice(const NewFile& file, const std::string& bytes)
    {
        const size_t half = bytes.size() / 2;
        if (!io::writeAt(file.fd, bytes.data(), half, 0) ||
            !io::writeAt(file.fd, bytes.data() + half, bytes.size() - half, half)) {
            return Status::ioError(file.path + ": cannot write: " + std::strerror(errno));
        }
        return Status::ok();
    }

    // A check that reads the finished temporary back.
    Status sameAs(const std::string& path, const std::string& bytes) const
    {
        return readFile(path) == bytes ? Status::ok()
                                       : Status::corruption(path + ": not what was written");
    }

    const std::string m_bytes = std::string(5000, 'a') + std::string(5000, 'b');
};

TEST_F(PublishNewFileTest, AFailureAtAnyStepLeavesNothingAndTheNextTryWorks)
{
    const std::string target = path("new.dat");
    Status done;
    long calls = 0;
    int leftInPlace = 0;
    for (; calls < 50; ++calls) {
        bool inPlace = false;
        IoFaults::failAfter(calls);
        done = publishNewFile(
            target, [&](const NewFile& file) { return writeTwice(file, m_bytes); },
            [&](const std::string& temp) { return sameAs(temp, m_bytes); }, SyncMode::Full,
            &inPlace);
        IoFaults::reset();
        if (done.isOk()) break;
        EXPECT_NE(done.message().find(std::strerror(EIO)), std::string::npos) << done.message();
        if (inPlace) {
            // Only the folder's sync failed: the file there is whole, and the caller's to remove.
            ++leftInPlace;
            EXPECT_TRUE(readFile(target) == m_bytes);
            fs::remove(target);
        }
        EXPECT_TRUE(names().empty()) << "after " << calls << " calls: " << done.message();
    }
    ASSERT_TRUE(done.isOk()) << done.message();
    EXPECT_TRUE(readFile(target) == m_bytes);
    EXPECT_EQ(names(), std::set<std::string>{"new.dat"});
    EXPECT_EQ(leftInPlace, 1);
    EXPECT_GT(calls, 4);  // two writes, sync, close, link, folder sync
}

TEST_F(PublishNewFileTest, ARefusedFileLeavesNothingAndAnotherFileIsNeverReplaced)
{
    struct Case {
        const char* name;
        bool targetThere;
        Status (*write)(const NewFile&);
        Status (*check)(const std::string&);
        bool (*expected)(const Status&);
    };
    const auto writes = [](const NewFile& file) {
        return io::writeAt(file.fd, "new", 3, 0) ? Status::ok()
                                                 : Status::ioError(file.path + ": cannot write");
    };
    const auto accepts = [](const std::string&) { return Status::ok(); };
    const Case cases[] = {
        {"the target exists", true, writes, accepts,
         [](const Status& s) { return s.isAlreadyExists(); }},
        {"the write fails", false, [](const NewFile&) { return Status::ioError("disk full"); },
         accepts, [](const Status& s) { return s.message() == "disk full"; }},
        {"the check refuses", false, writes,
         [](const std::string&) { return Status::corruption("bad copy"); },
         [](const Status& s) { return s.message() == "bad copy"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = path("target.dat");
        fs::remove(target);
        if (c.targetThere) writeFile(target, "theirs");
        const Status done = publishNewFile(target, c.write, c.check);
        EXPECT_TRUE(c.expected(done)) << done.message();
        if (c.targetThere) {
            EXPECT_EQ(readFile(target), "theirs");
            EXPECT_EQ(names(), std::set<std::string>{"target.dat"});
        } else {
            EXPECT_TRUE(names().empty());
        }
    }
}

}  // namespace

namespace {

// The temporaries a killed maker of a table left go once the claim to make it
// is taken, and only they: other hidden files stay, and a link named like a
// temporary goes without what it points at.
TEST_F(PublishNewFileTest, TakingTheClaimRemovesTheTemporariesAKilledMakerLeft)
{
    const std::set<std::string> left = {".vessa.dbf.new-99999-0", ".vessa.dbf.new-99999-0.cdx",
                                        ".vessa.dbf.new-1-12"};
    const std::set<std::string> kept = {
        ".vessa.dbf.new-x-0",     ".vessa.dbf.new-1",  ".vessa.cdx.new-1-0", ".other.dbf.new-1-0",
        ".vessa.dbf.new-1-0.bak", "vessa.dbf.new-1-0", "outside.txt"};
    for (const std::string& name : left) writeFile(path(name), "left");
    for (const std::string& name : kept) writeFile(path(name), "kept");
    fs::create_symlink(path("outside.txt"), path(".vessa.dbf.new-7-7"));

    Result<std::unique_ptr<NewFileClaim>> claim = claimNewFile(path("vessa.dbf"), {});
    ASSERT_TRUE(claim.ok()) << claim.status().message();
    EXPECT_EQ(names(), kept);
    EXPECT_EQ(readFile(path("outside.txt")), "kept");
}

}  // namespace
