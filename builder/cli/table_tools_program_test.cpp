// SPDX-License-Identifier: MIT
// vessa's table tools on the sample tables and on tables made by a build:
// check, reindex and dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/messages.h"
#include "tables/file_io.h"
#include "testing/files.h"
#include "testing/index_check.h"
#include "testing/table_internals.h"
#include "testing/vessa_program_fixture.h"

namespace {

namespace fs = std::filesystem;

using vessa::testing::lines;
using vessa::testing::Outcome;
using vessa::testing::quoted;
using vessa::testing::readFile;
using vessa::testing::recordCount;
using vessa::testing::VessaProgramTest;

// Runs check, reindex, dump, build and lint as a user would and compares exit codes, messages and
// file contents. The damage tests change bytes in only one of a table and its index, so that the
// two disagree or the index no longer reads, and then look at which command reports it, refuses to
// work or mends it. In check, exit code 1 means that it ran and found faults, while 2 from the
// other commands means that they could not do their work.
TEST_F(VessaProgramTest, CheckAcceptsTheSampleTables)
{
    for (const char* name : {"keyed", "multitag", "empty", "template"}) {
        const Outcome check = run("check " + quoted(copySampleTable(name).string()));
        EXPECT_EQ(check.exitCode, 0) << name << "\n" << check.out << check.err;
    }
}

TEST_F(VessaProgramTest, CheckFindsARecordWhoseKeyChangedBehindTheIndex)
{
    const fs::path table = copySampleTable("keyed");
    // Record 1's KEY field begins right after its deletion flag.
    const std::string header = readFile(table).substr(0, 10);
    // The header's length, low byte first, is where record 1 starts: bytes 0x61 0x01 give 97 + 256
    // = 353. Without the casts a byte from 0x80 up could turn negative where char is signed and
    // spoil the sum.
    const uint64_t firstRecord = static_cast<uint8_t>(header[8]) | static_cast<uint8_t>(header[9])
                                                                       << 8;
    {
        // The write goes through a journal of its own: attached before the write, committed, then
        // detached. The block ends the file and journal objects before the program opens the
        // table.
        tables::Journal journal(table.string() + "-damage", tables::SyncMode::Full);
        auto file = tables::PagedFile::open(table.string(), &journal, {});
        ASSERT_TRUE(file.ok()) << file.status().message();
        journal.attach(file.value().get());
        // The + 1 steps over the deletion flag. Three bytes are overwritten in place, so "MEX96F62
        // 55" becomes "ZZZ96F62 55" while the index still holds the old key.
        ASSERT_TRUE(file.value()->write(firstRecord + 1, "ZZZ", 3).isOk());
        ASSERT_TRUE(journal.commit().isOk());
        journal.detach(file.value().get());
    }
    const Outcome check = run("check " + quoted(table.string()));
    EXPECT_EQ(check.exitCode, 1) << check.out;
    EXPECT_NE(check.out.find("record 1 is under key"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("check: FAILED"), std::string::npos);
}

TEST_F(VessaProgramTest, DamagedIndexStopsTheBuildUntilReindexMendsIt)
{
    const fs::path rates = copyFolder(VESSA_EXAMPLES_DIR, "rates");
    ASSERT_EQ(run("build " + quoted(rates.string())).exitCode, 0);
    const fs::path table = rates / "vessa.dbf";
    const fs::path index = rates / "vessa.cdx";
    const uint32_t records = recordCount(table);
    // The key count of the first leaf below the root (attributes 2) zeroed.
    std::string damaged = readFile(index);
    size_t leaf = 1024;
    while (leaf < damaged.size() && !(damaged[leaf] == 2 && damaged[leaf + 1] == 0)) leaf += 512;
    // Without such a leaf the search runs off the end, and the writes to leaf + 2 and leaf + 3
    // would fall outside the string.
    ASSERT_LT(leaf, damaged.size());
    damaged[leaf + 2] = damaged[leaf + 3] = 0;
    // The unnamed stream is closed at the end of this statement, so the damage is on disk before
    // the program starts.
    std::ofstream(index, std::ios::binary | std::ios::trunc) << damaged;
    const std::string tableBefore = readFile(table);

    const Outcome build = run("build " + quoted(rates.string()));
    EXPECT_EQ(build.exitCode, 2);
    EXPECT_EQ(
        build.err.rfind("The index " + index.string() + " is damaged, nothing was written: ", 0),
        0u)
        << build.err;
    // The message numbers a node by its byte offset in the index, so a leaf found at 1536 is "node
    // 1536".
    EXPECT_NE(build.err.find("node " + std::to_string(leaf) + ": a leaf without keys"),
              std::string::npos)
        << build.err;
    EXPECT_NE(build.err.find("\"vessa reindex " + table.string() + "\""), std::string::npos)
        << build.err;
    EXPECT_EQ(build.out.find(vessa::messages::kProcessComplete), std::string::npos) << build.out;
    // Comparing whole contents proves the "nothing was written" of the message for both files.
    EXPECT_EQ(readFile(table), tableBefore);
    EXPECT_EQ(readFile(index), damaged);
    // A lint of the folder meets the same damage and says it in the same words.
    const Outcome lint = run("lint " + quoted(rates.string()));
    EXPECT_EQ(lint.exitCode, 2);
    EXPECT_EQ(lines(lint.out).at(0), index.string() + ": error: " + lines(build.err).at(0));
    EXPECT_EQ(run("check " + quoted(table.string())).exitCode, 1);

    // Only a leaf is damaged, so the index still opens and the tag's definition can be read from
    // it; the keys come anew from the records.
    const Outcome reindex = run("reindex " + quoted(table.string()));
    EXPECT_EQ(reindex.exitCode, 0) << reindex.err;
    EXPECT_NE(reindex.out.find("reindex: OK tags=1 records=" + std::to_string(records)),
              std::string::npos)
        << reindex.out;
    EXPECT_EQ(run("check " + quoted(table.string())).exitCode, 0);

    const Outcome again = run("build " + quoted(rates.string()));
    EXPECT_EQ(again.exitCode, 0) << again.err;
    // The same rates must be found again through the rebuilt index: no record added and an
    // unchanged count rule out duplicates.
    EXPECT_NE(again.out.find("; 0 records added, "), std::string::npos) << again.out;
    EXPECT_EQ(recordCount(table), records);
    const Outcome check = run("check " + quoted(table.string()));
    EXPECT_EQ(check.exitCode, 0) << check.out;
}

TEST_F(VessaProgramTest, ReindexSaysWhyItCannotRebuild)
{
    const fs::path keyed = copySampleTable("keyed");
    const fs::path keyedIndex = keyed.parent_path() / "keyed.cdx";
    // The rewrite below needs write permission; an ofstream that cannot open the file reports
    // nothing by itself, and the index would stay sound.
    fs::permissions(keyedIndex, fs::perms::owner_read | fs::perms::owner_write);
    std::string unreadable = readFile(keyedIndex);
    unreadable[12] = unreadable[13] = 0;  // the tag directory's key length
    std::ofstream(keyedIndex, std::ios::binary | std::ios::trunc) << unreadable;
    // Two ways to have nothing to rebuild from: an index too damaged to open, where the advice is
    // to delete it, and a table without one.
    const std::pair<fs::path, std::string> cases[] = {
        {keyed, "delete " + keyedIndex.string() + " so that the next build makes it anew"},
        {copySampleTable("template"), "has no index"},
    };
    for (const auto& [table, reason] : cases) {
        const Outcome reindex = run("reindex " + quoted(table.string()));
        EXPECT_EQ(reindex.exitCode, 2) << table;
        EXPECT_EQ(reindex.err.rfind("vessa reindex: ", 0), 0u) << reindex.err;
        EXPECT_NE(reindex.err.find(reason), std::string::npos) << reindex.err;
    }
    // A reindex that fails must leave even an unreadable index as it was.
    EXPECT_EQ(readFile(keyedIndex), unreadable);
}

TEST_F(VessaProgramTest, CsvDumpMatchesTheSampleDumps)
{
    for (const char* name : {"keyed", "multitag", "empty"}) {
        const Outcome dump = run("dump --csv " + quoted(copySampleTable(name).string()));
        EXPECT_EQ(dump.exitCode, 0) << dump.err;
        // The whole output is compared, so record order, quoting and line ends count too.
        EXPECT_EQ(dump.out, readFile(vessa::testing::fixture(std::string(name) + ".csv"))) << name;
    }
}

TEST_F(VessaProgramTest, ReadableDumpListsFilledFieldsOfTheFirstRecords)
{
    const Outcome dump = run("dump --limit 2 " + quoted(copySampleTable("keyed").string()));
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_NE(dump.out.find("Record 1\n  KEY        MEX96F62 55\n  COUNTRY    MEX\n"),
              std::string::npos)
        << dump.out;
    EXPECT_NE(dump.out.find("Record 2\n"), std::string::npos);
    EXPECT_EQ(dump.out.find("Record 3\n"), std::string::npos);
    // The closing line counts the listed records against the whole table, not against the limit.
    EXPECT_NE(dump.out.find("2 of 3002 records listed\n"), std::string::npos);
}

}  // namespace
