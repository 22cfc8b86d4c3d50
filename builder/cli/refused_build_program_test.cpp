// SPDX-License-Identifier: MIT
// A table or index the build refuses is left as the build found it, every
// byte and every time of change, whether or not the index is there; so is
// a table file the reindex refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "testing/folder_snapshot.h"
#include "testing/vessa_program_fixture.h"

namespace {

namespace fs = std::filesystem;
using vessa::testing::Outcome;
using vessa::testing::quoted;
using vessa::testing::readFile;
using vessa::testing::snapshotFolder;
using vessa::testing::VessaProgramTest;
using vessa::testing::writeFile;

// Where the first record starts: the header's length, bytes 8 and 9.
size_t firstRecord(const std::string& table)
{
    return size_t(uint8_t(table[8])) | size_t(uint8_t(table[9])) << 8;
}

struct RefusalCase {
    const char* name;
    bool keepIndex;
    std::function<void(std::string& table, std::string& index)> damage;
    const char* buildSays;    // the start of the build's message, "{rates}" for the folder
    const char* reindexSays;  // the reindex's, on stderr; empty when it mends the damage
};

class RefusedBuildTest : public VessaProgramTest,
                         public testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedBuildTest, LeavesEveryByteAndTimeAsItFoundThem)
{
    const RefusalCase& refusal = GetParam();
    const fs::path rates = copyFolder(VESSA_EXAMPLES_DIR, "rates");
    ASSERT_EQ(run("build -q " + quoted(rates.string())).exitCode, 0);
    std::string table = readFile(rates / "vessa.dbf");
    std::string index = readFile(rates / "vessa.cdx");
    refusal.damage(table, index);
    writeFile(rates / "vessa.dbf", table);
    if (refusal.keepIndex)
        writeFile(rates / "vessa.cdx", index);
    else
        fs::remove(rates / "vessa.cdx");
    const vessa::testing::FolderSnapshot before = snapshotFolder(rates.string());
    const std::string folder = rates.string() + "/";

    const Outcome build = run("build " + quoted(rates.string()));
    EXPECT_EQ(build.exitCode, 2) << build.out << build.err;
    std::string says = refusal.buildSays;
    says.replace(says.find("{rates}"), 7, folder);
    EXPECT_EQ(build.err.rfind(says, 0), 0u) << build.err;
    EXPECT_EQ(snapshotFolder(rates.string()), before);

    if (*refusal.reindexSays == '\0') return;
    const Outcome reindex = run("reindex " + quoted(folder + "vessa.dbf"));
    EXPECT_EQ(reindex.exitCode, 2) << reindex.out << reindex.err;
    EXPECT_EQ(reindex.out.find("OK"), std::string::npos) << reindex.out;
    EXPECT_NE(reindex.err.find(refusal.reindexSays), std::string::npos) << reindex.err;
    EXPECT_EQ(snapshotFolder(rates.string()), before);
}

const char* const kTableDamaged =
    "The rate table {rates}vessa.dbf is damaged, nothing was written: ";
const char* const kIndexDamaged = "The index {rates}vessa.cdx is damaged, nothing was written: ";

INSTANTIATE_TEST_SUITE_P(
    Damage, RefusedBuildTest,
    testing::Values(
        RefusalCase{"DeletionFlagWithoutIndex", false,
                    [](std::string& table, std::string&) { table[firstRecord(table)] = 'A'; },
                    kTableDamaged, "has no index"},
        RefusalCase{"DeletionFlagWithIndex", true,
                    [](std::string& table, std::string&) { table[firstRecord(table)] = 'A'; },
                    kTableDamaged, "is damaged, nothing was written"},
        // The build would set the structural-index flag; a refused one must not.
        RefusalCase{"FlagClearAndReservedByteSet", true,
                    [](std::string& table, std::string&) {
                        table[28] = char(table[28] & ~1);
                        table[30] = 7;
                    },
                    kTableDamaged, "is damaged, nothing was written"},
        RefusalCase{"HeaderCutWithoutIndex", false,
                    [](std::string& table, std::string&) { table.resize(20); }, kTableDamaged, ""},
        RefusalCase{"IndexPageDamaged", true,
                    [](std::string&, std::string& index) { index[1024 + 12] ^= 0x55; },
                    kIndexDamaged, ""}),
    [](const auto& one) { return std::string(one.param.name); });

}  // namespace
