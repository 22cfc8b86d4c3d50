// SPDX-License-Identifier: MIT
#include "storage/journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

#include "storage/paged_file.h"
#include "tables/file_io.h"
#include "testing/table_test_support.h"

namespace fs = std::filesystem;
using namespace tables;
using vessa::testing::readFile;
using vessa::testing::writeFile;

namespace {

class JournalTest : public vessa::testing::TempFolderTest {
protected:
    static std::string pattern(size_t n, unsigned seed)
    {
        std::mt19937 gen(seed);
        std::string s(n, '\0');
        for (char& c : s) c = static_cast<char>(gen());
        return s;
    }

    // A file of 512-byte pages through a cache of `cachePages` pages: small
    // enough that a few writes make the cache spill.
    static Result<std::unique_ptr<PagedFile>> openPages(
        const std::string& p, Journal& journal, size_t cachePages = PagedFile::Options().cachePages)
    {
        PagedFile::Options options;
        options.pageSize = 512;
        options.cachePages = cachePages;
        return PagedFile::open(p, &journal, options);
    }

    // Overwrites scattered ranges and appends past the end, through a tiny cache.
    static Status change(Journal& journal, const std::string& p, std::string& expected)
    {
        auto file = openPages(p, journal, 3);
        if (!file.ok()) return file.status();
        for (uint64_t off : {100u, 1500u, 4000u, 9000u, 700u}) {
            const std::string bytes = pattern(300, static_cast<unsigned>(off));
            TABLES_RETURN_IF_ERROR(file.value()->write(off, bytes.data(), bytes.size()));
            if (expected.size() < off + bytes.size()) expected.resize(off + bytes.size(), '\0');
            expected.replace(off, bytes.size(), bytes);
        }
        return journal.commit();
    }

    // Writes `original` as t.dbf (or `name`), then overwrites it through a
    // two-page cache that must spill, and fails before the commit: t.jnl is
    // left hot.
    Status leaveHotJournal(const std::string& original, const char* name = "t.dbf")
    {
        writeFile(path(name), original);
        {
            Journal journal(path("t.jnl"), SyncMode::None);
            auto file = openPages(path(name), journal, 2);
            if (!file.ok()) return file.status();
            const std::string junk(original.size(), 'y');
            TABLES_RETURN_IF_ERROR(file.value()->write(0, junk.data(), junk.size()));  // spills
            IoFaults::failAfter(0);
        }
        IoFaults::reset();
        return Status::ok();
    }
};

TEST_F(JournalTest, CommitWritesEveryChangeAndRemovesTheJournal)
{
    const std::string original = pattern(5000, 1);
    writeFile(path("t.dbf"), original);
    std::string expected = original;
    {
        Journal journal(path("t.jnl"), SyncMode::Full);
        ASSERT_TRUE(change(journal, path("t.dbf"), expected).isOk());
    }
    EXPECT_EQ(readFile(path("t.dbf")), expected);
    EXPECT_FALSE(fs::exists(path("t.jnl")));
}

// Pages read in runs beside changed pages, through caches larger and smaller
// than the file, and a short last page: reads and the committed file show
// exactly the bytes written.
TEST_F(JournalTest, PagesReadInRunsKeepChangesAndContent)
{
    const std::string original = pattern(40 * 512 + 100, 7);
    for (size_t cachePages : {4u, 12u, 100u}) {
        writeFile(path("t.dbf"), original);
        std::string expected = original;
        Journal journal(path("t.jnl"), SyncMode::None);
        auto file = openPages(path("t.dbf"), journal, cachePages);
        ASSERT_TRUE(file.ok());
        for (uint64_t off : {5u * 512 + 10, 6u * 512 + 3, 30u * 512, 40u * 512 + 50}) {
            const std::string bytes = pattern(20, static_cast<unsigned>(off));
            ASSERT_TRUE(file.value()->write(off, bytes.data(), bytes.size()).isOk());
            expected.replace(off, bytes.size(), bytes);
        }
        for (size_t step : {1u, 7u, 3u}) {
            for (size_t i = 0; i < 41; ++i) {
                const uint64_t at = ((i * step) % 41) * 512;
                std::string got(static_cast<size_t>(std::min<uint64_t>(512, expected.size() - at)),
                                '\0');
                ASSERT_TRUE(file.value()->read(at, got.data(), got.size()).isOk());
                ASSERT_EQ(got, expected.substr(at, got.size()))
                    << cachePages << " pages, at " << at;
            }
        }
        ASSERT_TRUE(journal.commit().isOk());
        EXPECT_EQ(readFile(path("t.dbf")), expected) << cachePages;
    }
}

TEST_F(JournalTest, RollbackRestoresSpilledPagesAndSize)
{
    const std::string original = pattern(5000, 2);
    writeFile(path("t.dbf"), original);
    Journal journal(path("t.jnl"), SyncMode::Full);
    auto file = openPages(path("t.dbf"), journal, 2);
    ASSERT_TRUE(file.ok());
    const std::string junk(6000, 'x');
    ASSERT_TRUE(file.value()->write(0, junk.data(), junk.size()).isOk());
    EXPECT_NE(readFile(path("t.dbf")), original);  // the small cache had to spill
    ASSERT_TRUE(journal.rollback().isOk());
    EXPECT_EQ(readFile(path("t.dbf")), original);
    std::string head(10, '\0');
    ASSERT_TRUE(file.value()->read(0, head.data(), head.size()).isOk());
    EXPECT_EQ(head, original.substr(0, 10));
}

// Rewrites of ranges in which only a few bytes change, anywhere from the
// range's first byte to its last: reads and the committed file show exactly
// the new bytes. A write finds the changed part by comparing the range with
// the page; this holds that compare to every byte.
TEST_F(JournalTest, RewritesChangingAFewBytesKeepEveryByte)
{
    const std::string original = pattern(3000, 4);
    std::mt19937 random(5);
    for (int round = 0; round < 200; ++round) {
        writeFile(path("t.dbf"), original);
        Journal journal(path("t.jnl"), SyncMode::None);
        auto file = openPages(path("t.dbf"), journal);
        ASSERT_TRUE(file.ok());
        const size_t length = 1 + random() % 100;
        const uint64_t offset = random() % (original.size() - length);
        std::string bytes = original.substr(offset, length);
        for (unsigned k = 1 + random() % 3; k > 0; --k)
            bytes[random() % length] ^= char(1 + random() % 255);
        ASSERT_TRUE(file.value()->write(offset, bytes.data(), bytes.size()).isOk());
        std::string expected = original;
        expected.replace(offset, length, bytes);
        std::string got(original.size(), '\0');
        ASSERT_TRUE(file.value()->read(0, got.data(), got.size()).isOk());
        ASSERT_EQ(got, expected) << length << " bytes at " << offset;
        ASSERT_TRUE(journal.commit().isOk());
        ASSERT_EQ(readFile(path("t.dbf")), expected) << length << " bytes at " << offset;
    }
}

TEST_F(JournalTest, CrashAtAnyWriteLeavesOldOrNewContent)
{
    const std::string original = pattern(5000, 3);
    for (long calls = 0; calls < 40; ++calls) {
        writeFile(path("t.dbf"), original);
        std::string expected = original;
        bool committed = false;
        {
            Journal journal(path("t.jnl"), SyncMode::Full);
            IoFaults::failAfter(calls);
            committed = change(journal, path("t.dbf"), expected).isOk();
        }  // the failed rollback leaves the journal hot, like a power cut
        IoFaults::reset();
        ASSERT_TRUE(JournalRecovery::recover(path("t.jnl"), {{path("t.dbf")}}).isOk());
        const std::string now = readFile(path("t.dbf"));
        if (committed) {
            EXPECT_EQ(now, expected) << "after " << calls << " calls";
        } else {
            EXPECT_TRUE(now == original || now == expected) << "after " << calls << " calls";
        }
        EXPECT_FALSE(fs::exists(path("t.jnl")));
    }
}

// Two files in turn through one journal, with caches so small that pages
// spill: the second file is named after ranges of the first, the first's
// ranges come again after it, and runs of adjacent ranges join. After a
// failure before the commit, recovery puts both files back.
TEST_F(JournalTest, RangesOfTwoFilesInTurnAreRecovered)
{
    const std::string originalA = pattern(6000, 6), originalB = pattern(4000, 7);
    writeFile(path("a.dbf"), originalA);
    writeFile(path("b.cdx"), originalB);
    {
        Journal journal(path("t.jnl"), SyncMode::None);
        auto a = openPages(path("a.dbf"), journal, 2);
        auto b = openPages(path("b.cdx"), journal, 2);
        ASSERT_TRUE(a.ok() && b.ok());
        const std::string x(1800, 'x'), y(1500, 'y');
        for (uint64_t at : {0u, 2000u, 4000u}) {
            ASSERT_TRUE(a.value()->write(at, x.data(), x.size()).isOk());
            ASSERT_TRUE(b.value()->write(at / 2, y.data(), y.size()).isOk());
        }
        EXPECT_NE(readFile(path("a.dbf")), originalA);  // the small caches had to spill
        EXPECT_NE(readFile(path("b.cdx")), originalB);
        IoFaults::failAfter(0);
    }  // the failed rollback leaves the journal hot
    IoFaults::reset();
    ASSERT_TRUE(JournalRecovery::isHot(path("t.jnl")));
    ASSERT_TRUE(JournalRecovery::recover(path("t.jnl"), {{path("a.dbf")}, {path("b.cdx")}}).isOk());
    EXPECT_EQ(readFile(path("a.dbf")), originalA);
    EXPECT_EQ(readFile(path("b.cdx")), originalB);
}

TEST_F(JournalTest, RolledBackNewFileIsRemoved)
{
    {
        Journal journal(path("t.jnl"), SyncMode::None);
        auto file = PagedFile::open(path("t.cdx"), &journal, {}, /*create=*/true);
        ASSERT_TRUE(file.ok());
        ASSERT_TRUE(file.value()->write(0, "abc", 3).isOk());
        IoFaults::failAfter(0);
    }
    IoFaults::reset();
    EXPECT_TRUE(fs::exists(path("t.jnl")));
    ASSERT_TRUE(JournalRecovery::recover(path("t.jnl"), {{path("t.cdx"), true}}).isOk());
    EXPECT_FALSE(fs::exists(path("t.cdx")));
}

// A journal is trusted with the table's own files alone: whatever it names,
// recovery writes nowhere else, follows no link and removes only a file that
// the caller allows it to.
TEST_F(JournalTest, RecoveryTouchesOnlyTheFilesItIsGiven)
{
    const std::string original = pattern(3000, 8);
    struct Case {
        const char* what;
        const char* journaled;  // the file the journal holds changes of
        bool linked;            // t.dbf is then moved away and replaced by a link to it
        bool recovers;
    };
    for (const Case& c : {Case{"another file", "notes.txt", false, false},
                          Case{"a link to another file", "t.dbf", true, false},
                          Case{"the table itself", "t.dbf", false, true}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(leaveHotJournal(original, c.journaled).isOk());
        const char* changedFile = c.linked ? "outside.txt" : c.journaled;
        if (c.linked) {
            fs::rename(path("t.dbf"), path(changedFile));
            fs::create_symlink(path(changedFile), path("t.dbf"));
        }
        const std::string changed = readFile(path(changedFile));
        ASSERT_NE(changed, original);
        const std::string journal = readFile(path("t.jnl"));

        const Status recovered =
            JournalRecovery::recover(path("t.jnl"), {{path("t.dbf")}, {path("t.cdx"), true}});
        EXPECT_EQ(recovered.isOk(), c.recovers) << recovered.message();
        if (c.recovers) {
            EXPECT_EQ(readFile(path("t.dbf")), original);
            EXPECT_FALSE(fs::exists(path("t.jnl")));
        } else {
            // Nothing written: the file stays as the journal found it, the journal stays.
            EXPECT_EQ(readFile(path(changedFile)), changed);
            EXPECT_EQ(readFile(path("t.jnl")), journal);
        }
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
}

TEST_F(JournalTest, ANewTableFileIsNeverRemovedByRecovery)
{
    {
        Journal journal(path("t.jnl"), SyncMode::None);
        auto file = PagedFile::open(path("t.dbf"), &journal, {}, /*create=*/true);
        ASSERT_TRUE(file.ok());
        ASSERT_TRUE(file.value()->write(0, "abc", 3).isOk());
        IoFaults::failAfter(0);
    }
    IoFaults::reset();
    ASSERT_TRUE(JournalRecovery::recover(path("t.jnl"), {{path("t.dbf")}}).isOk());
    ASSERT_TRUE(fs::exists(path("t.dbf")));  // put back to its size at the start, not removed
    EXPECT_EQ(fs::file_size(path("t.dbf")), 0u);
}

TEST_F(JournalTest, TornJournalTailIsIgnored)
{
    const std::string original = pattern(3000, 4);
    ASSERT_TRUE(leaveHotJournal(original).isOk());
    std::string journal = readFile(path("t.jnl"));
    ASSERT_GT(journal.size(), 100u);
    journal.resize(journal.size() - 5);  // the last record was torn
    writeFile(path("t.jnl"), journal);
    ASSERT_TRUE(JournalRecovery::recover(path("t.jnl"), {{path("t.dbf")}}).isOk());
    const std::string now = readFile(path("t.dbf"));
    ASSERT_EQ(now.size(), original.size());
    EXPECT_EQ(now.substr(0, 512), original.substr(0, 512));
}

TEST_F(JournalTest, ReadPastTheEndIsAnError)
{
    writeFile(path("t.dbf"), "12345");
    auto file = PagedFile::open(path("t.dbf"), nullptr,
                                {.pageSize = 512, .cachePages = 4, .readOnly = true});
    ASSERT_TRUE(file.ok());
    char buf[8];
    EXPECT_TRUE(file.value()->read(2, buf, 3).isOk());
    EXPECT_TRUE(file.value()->read(3, buf, 3).isCorruption());
    EXPECT_TRUE(file.value()->read(UINT64_MAX, buf, 1).isCorruption());
    EXPECT_FALSE(file.value()->write(0, "x", 1).isOk());
}

}  // namespace
