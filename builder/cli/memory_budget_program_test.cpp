// SPDX-License-Identifier: MIT
// A table larger than the memory budget is built all the same, its pages
// written out as the run goes: the same table, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/files.h"
#include "testing/vessa_program_fixture.h"

namespace {

namespace fs = std::filesystem;
using vessa::testing::quoted;
using vessa::testing::readFile;
using vessa::testing::VessaProgramTest;
using vessa::testing::writeFile;

// Two rate files of 300 weights by 99 zones: a table of some 24 MB.
void writeLargeFolder(const fs::path& folder)
{
    fs::create_directories(folder);
    for (const char* name : {"USA_LUN_LB.csv", "CAN_DUV_LB.csv"}) {
        std::string text = "FROM,TO,M,TIER";
        const int group = name[4] == 'L' ? 2 : 3;
        for (int zone = 1; zone <= 99; ++zone) text += "," + std::to_string(group * 100 + zone);
        text += "\n";
        for (int weight = 1; weight <= 300; ++weight) {
            text += std::to_string(weight - 1) + "," + std::to_string(weight) + ",,1";
            for (int zone = 1; zone <= 99; ++zone)
                text += "," + std::to_string(weight + zone) + "." + std::to_string(zone % 10) + "5";
            text += "\n";
        }
        writeFile(folder / name, text);
    }
}

TEST_F(VessaProgramTest, ATableLargerThanTheMemoryBudgetIsTheSameTable)
{
    const fs::path roomy = m_dir / "roomy";
    const fs::path tight = m_dir / "tight";
    writeLargeFolder(roomy);
    writeLargeFolder(tight);
    ASSERT_EQ(run("build -q " + quoted(roomy.string())).exitCode, 0);
    const auto built = run("build -q --memory 16 " + quoted(tight.string()));
    ASSERT_EQ(built.exitCode, 0) << built.err;
    ASSERT_GT(fs::file_size(tight / "vessa.dbf"), size_t(16) << 20);
    EXPECT_TRUE(readFile(tight / "vessa.dbf") == readFile(roomy / "vessa.dbf"));
    EXPECT_TRUE(readFile(tight / "vessa.cdx") == readFile(roomy / "vessa.cdx"));
    // Built again over the table, within the budget, it changes nothing.
    const auto again = run("build -q --memory 16 " + quoted(tight.string()));
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_TRUE(readFile(tight / "vessa.dbf") == readFile(roomy / "vessa.dbf"));
    EXPECT_EQ(run("check " + quoted((tight / "vessa.dbf").string())).exitCode, 0);
}

TEST_F(VessaProgramTest, AMemoryBudgetBelowSixteenMiBIsAUsageError)
{
    const auto refused = run("build --memory 8 " + quoted(m_dir.string()));
    EXPECT_EQ(refused.exitCode, 64);
    EXPECT_NE(refused.err.find("--memory"), std::string::npos) << refused.err;
}

}  // namespace
