// SPDX-License-Identifier: MIT
// Runs over a rate table whose index does not match it end before they write.
#include "batch/index_verification.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "common/messages.h"
#include "tables/table.h"
#include "testing/index_test_support.h"
#include "testing/rate_table_fixture.h"

namespace vessa {
namespace {

using testing::RateTableFixture;

// Checks that a batch or single run over a damaged or unreadable rate table stops with one message
// and leaves the files alone. The set-up converts real rates, damages one index node on disk and
// keeps copies of table and index. The tests then start runs through the builder and compare the
// messages, the status lines and the bytes of both files with those copies. A second fixture does
// the same for damage in the table file itself.
class DamagedIndexTest : public RateTableFixture {
protected:
    void SetUp() override
    {
        RateTableFixture::SetUp();
        ASSERT_TRUE(prepare());
        // Sixty weights in ten zones: keys for a tree of several leaves.
        std::string text = "FROM,TO,M,TIER,201,202,203,204,205,206,207,208,209,210\n";
        // Gives 60 rows of 10 rates, one key for each pair of weight and zone, 600 in total.
        for (int weight = 1; weight <= 60; ++weight)
            text += "0," + std::to_string(weight) + ",,,1,2,3,4,5,6,7,8,9,10\n";
        convert("USA_LUN_LB.CSV", text);
        // Kept because the front end is replaced at the end of SetUp, and the single run needs
        // this path.
        ratesPath = frontEnd.input;
        // The first leaf's key count zeroed: its keys can no longer be found.
        std::string cdx = vessa::testing::readFile(indexPath());
        const vessa::testing::TreePages tag = vessa::testing::tagPages(cdx, "KEY");
        // At least two levels are needed so that the node changed below is a leaf under a root and
        // not the root itself.
        ASSERT_GE(tag.levels.size(), 2u);
        tables::putU16(
            vessa::testing::bytesAt(cdx, tag.levels.back().at(0) + tables::cdx::kNodeCount), 0);
        vessa::testing::writeFile(indexPath(), cdx);
        // Taken after the conversion, so it holds the rates; the index copy beside it already
        // contains the damage, which a refused run must not repair.
        tableBefore = vessa::testing::readFile(tablePath());
        indexBefore = cdx;
        // Forgets the messages and statuses of the conversion above. The object is assigned in
        // place, so the builder's reference to it stays valid.
        frontEnd = testing::FakeFrontEnd{};
    }

    std::string indexPath() const { return work.path() + "vessa.cdx"; }
    // Completion is announced on the status channel, not as a message, so a refused run must lack
    // this line.
    bool completed() const
    {
        return std::find(frontEnd.statuses.begin(), frontEnd.statuses.end(),
                         std::string(messages::kProcessComplete)) != frontEnd.statuses.end();
    }

    std::string ratesPath;
    std::string tableBefore;
    std::string indexBefore;
};

TEST_F(DamagedIndexTest, EveryRunIsRefusedWithTheProblemAndTheWayToRebuild)
{
    // The input is set inside the functions, since the loop replaces the front end before each
    // call. A batch run takes the folder, a single run the file.
    const std::vector<std::pair<const char*, std::function<RunSummary()>>> runs = {
        {"batch",
         [&] {
             frontEnd.input = work.path();
             return builder->runBatch();
         }},
        {"single",
         [&] {
             frontEnd.input = ratesPath;
             return builder->runSingle();
         }},
    };
    for (const auto& [name, run] : runs) {
        frontEnd = testing::FakeFrontEnd{};
        const RunSummary summary = run();
        ASSERT_EQ(frontEnd.messages.size(), 1u) << name;
        const std::string& message = frontEnd.messages[0];
        // rfind with position 0 tests for a prefix. The text stops before the node's number, which
        // depends on how the tree was laid out.
        EXPECT_EQ(
            message.rfind(
                "The index " + indexPath() + " is damaged, nothing was written: tag KEY: node ", 0),
            0u)
            << name << ": " << message;
        EXPECT_NE(message.find("a leaf without keys"), std::string::npos)
            << name << ": " << message;
        EXPECT_NE(message.find("\"vessa reindex " + tablePath() + "\""), std::string::npos)
            << message;
        EXPECT_FALSE(completed()) << name;
        EXPECT_TRUE(frontEnd.commandsEnabled) << name;
        // Neither count can be negative, so a sum of 0 means that both are 0.
        EXPECT_EQ(summary.filesConverted + summary.filesRejected, 0) << name;
        // Unchanged bytes also mean that the second run meets the same damage as the first.
        EXPECT_EQ(vessa::testing::readFile(tablePath()), tableBefore) << name;
        EXPECT_EQ(vessa::testing::readFile(indexPath()), indexBefore) << name;
    }
}

TEST_F(DamagedIndexTest, ATableThatCannotBeReadEndsTheRunToo)
{
    // Another program holds the table.
    auto holder = tables::Table::open(tablePath());
    ASSERT_TRUE(holder.ok()) << holder.status().message();
    frontEnd.input = work.path();
    builder->runBatch();
    ASSERT_EQ(frontEnd.messages.size(), 1u);
    // Built with an empty reason, the expected message serves as a prefix and leaves the cause
    // open.
    EXPECT_EQ(frontEnd.messages[0].rfind(messages::cannotOpenRateTable(tablePath(), ""), 0), 0u)
        << frontEnd.messages[0];
    EXPECT_FALSE(completed());
}

// Separate from the fixture above so that the index is sound and only the table file is damaged.
class DamagedTableTest : public RateTableFixture {};

TEST_F(DamagedTableTest, ARunLeavesADamagedTableFileAlone)
{
    ASSERT_TRUE(prepare());
    convert("USA_LUN_LB.CSV", "FROM,TO,M,TIER,201,202\n0,1,,,1,2\n0,2,,,3,4\n");
    // The first record's deletion flag is neither blank nor '*'.
    std::string table = vessa::testing::readFile(tablePath());
    // Bytes 8 and 9 of a DBF file hold the header length, low byte first: 0x61 and 0x01 give
    // 0x161, or 353. The casts keep a byte above 127 from turning negative.
    const size_t headerLength = uint8_t(table[8]) | size_t(uint8_t(table[9])) << 8;
    // The first record starts right after the header and its first byte is the deletion flag. '#'
    // is 0x23, the value the message must name.
    table[headerLength] = '#';
    vessa::testing::writeFile(tablePath(), table);
    const std::string indexBefore = vessa::testing::readFile(work.path() + "vessa.cdx");

    frontEnd = testing::FakeFrontEnd{};
    frontEnd.input = work.path();
    builder->runBatch();
    ASSERT_EQ(frontEnd.messages.size(), 1u);
    EXPECT_EQ(frontEnd.messages[0].rfind("The rate table " + tablePath() +
                                             " is damaged, nothing was written: "
                                             "table: record 1: deletion flag 0x23",
                                         0),
              0u)
        << frontEnd.messages[0];
    // Compared with the damaged copy: the run must not put the flag right either.
    EXPECT_EQ(vessa::testing::readFile(tablePath()), table);
    EXPECT_EQ(vessa::testing::readFile(work.path() + "vessa.cdx"), indexBefore);
}

}  // namespace
}  // namespace vessa
