// SPDX-License-Identifier: MIT
#include "readback/rate_table_comparison.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "readback/rate_table_diff.h"
#include "tables/table.h"
#include "testing/files.h"
#include "testing/keyed_table.h"
#include "testing/temp_folder.h"

namespace vessa {
namespace {

using testing::kBlank;
using SmallTable = testing::KeyedTable;

// Stale: the first record's key changed in the table file after the index
// was made, which the verifier finds; Cut: an index file cut short.
enum class Index { None, KeyTag, Stale, Cut };

// Checks that comparing two tables key by key finds what diffRateTables() finds when both are read
// whole. Each case writes its two tables under five pairings of index state, walks each table
// alone to see whether its tag is used and gives the keys in order, then runs both comparisons on
// the same files. The streamed listing is gathered into a RateTableDiff first, so that the two
// results can be held against each other part by part. A last test compares a table with one that
// has no records.
tables::TableOptions readOnly()
{
    tables::TableOptions options;
    options.readOnly = true;
    return options;
}

// The index is made from the sound table first and spoiled afterwards: a table changed before its
// index was made would have an index that agrees with it.
void writeTable(const std::string& path, const SmallTable& contents, Index index)
{
    testing::writeKeyedTable(path, contents, index != Index::None);
    if (index == Index::Stale && !contents.rows.empty()) {
        std::string bytes = testing::readFile(path);
        // The header length is a 16-bit number, low byte first. The casts keep a byte of 0x80 or
        // more from turning negative: bytes 0x61 and 0x01 give 97 + 256 = 353.
        const size_t headerLength = uint8_t(bytes[8]) | size_t(uint8_t(bytes[9])) << 8;
        // Records begin where the header ends, so this changes one byte of the first record in
        // place. The file keeps its length, and the index still holds the old key.
        bytes[headerLength + 11] = 'Q';
        testing::writeFile(path, bytes);
    }
    if (index == Index::Cut) {
        // Read whole before the write, which goes to the same path. The table itself stays as it
        // was.
        const std::string bytes = testing::readFile(tables::indexPathFor(path));
        testing::writeFile(tables::indexPathFor(path), bytes.substr(0, bytes.size() / 2));
    }
}

// Whether the table's KEY tag is sound as written.
bool soundTag(Index index, const SmallTable& contents)
{
    // With no rows writeTable() has no key to change, so a Stale index over an empty table is
    // still sound.
    return index == Index::KeyTag || (index == Index::Stale && contents.rows.empty());
}

// The comparison's parts, gathered as diffRateTables() holds them.
RateTableDiff gathered(RateDiffListing& listing)
{
    RateTableDiff diff;
    diff.columnsOnlyInOld = listing.columnsOnlyInOld();
    diff.columnsOnlyInNew = listing.columnsOnlyInNew();
    using Keys = RateDiffListing::Keys;
    // Keys arrive as views, so each is copied into a string that the diff owns.
    const auto keys = [&listing](Keys list, std::vector<std::string>& into) {
        EXPECT_TRUE(
            listing.forEachKey(list, [&into](std::string_view key) { into.emplace_back(key); })
                .isOk());
    };
    keys(Keys::OnlyInOld, diff.keysOnlyInOld);
    keys(Keys::OnlyInNew, diff.keysOnlyInNew);
    keys(Keys::RepeatedInOld, diff.keysRepeatedInOld);
    keys(Keys::RepeatedInNew, diff.keysRepeatedInNew);
    // EXPECT and not ASSERT, since ASSERT returns without a value and this function has one to
    // return.
    EXPECT_TRUE(
        listing.forEachChange([&diff](const RateChange& change) { diff.changes.push_back(change); })
            .isOk());
    // Copied after the changes are listed, so counts made during that pass would be included too.
    diff.tallies = listing.tallies();
    return diff;
}

// Turns changes into text that can be compared and read in a failure, as "K LUN_SGL 1.500000 ->
// none". std::to_string writes six decimals, so rates that differ only beyond the sixth look alike
// here.
std::vector<std::string> describe(const std::vector<RateChange>& changes)
{
    std::vector<std::string> texts;
    for (const RateChange& c : changes)
        texts.push_back(c.key + " " + c.column + " " +
                        (c.oldRate ? std::to_string(*c.oldRate) : "none") + " -> " +
                        (c.newRate ? std::to_string(*c.newRate) : "none"));
    return texts;
}

void expectSameDiff(const RateTableDiff& streamed, const RateTableDiff& whole)
{
    EXPECT_EQ(streamed.columnsOnlyInOld, whole.columnsOnlyInOld);
    EXPECT_EQ(streamed.columnsOnlyInNew, whole.columnsOnlyInNew);
    EXPECT_EQ(streamed.keysOnlyInOld, whole.keysOnlyInOld);
    EXPECT_EQ(streamed.keysOnlyInNew, whole.keysOnlyInNew);
    EXPECT_EQ(streamed.keysRepeatedInOld, whole.keysRepeatedInOld);
    EXPECT_EQ(streamed.keysRepeatedInNew, whole.keysRepeatedInNew);
    EXPECT_EQ(describe(streamed.changes), describe(whole.changes));
    // Must stop here on a mismatch, as the loop indexes both lists by the size of one.
    ASSERT_EQ(streamed.tallies.size(), whole.tallies.size());
    for (size_t i = 0; i < whole.tallies.size(); ++i) {
        const ColumnTally& a = streamed.tallies[i];
        const ColumnTally& b = whole.tallies[i];
        // The four counts are compared as one list, so that a failure shows them together.
        EXPECT_EQ(std::vector<long>({a.rose, a.fell, a.appeared, a.vanished}),
                  std::vector<long>({b.rose, b.fell, b.appeared, b.vanished}))
            << b.column;
        // Compared exactly, without a tolerance: both ways must reach the same double, and none
        // equals only none.
        EXPECT_EQ(a.largestPercent, b.largestPercent) << b.column;
    }
}

// A sound tag is walked, and says when it cannot give the keys in their order.
void expectReadThroughTheTag(const std::string& path, bool tagged, bool tagOrdersKeys)
{
    auto table = KeyedRateTable::open(path, readOnly());
    ASSERT_TRUE(table.ok()) << table.status().message();
    auto order = table.value()->keyOrder();
    ASSERT_TRUE(order.ok());
    EXPECT_EQ(table.value()->throughTag(), tagged) << path;
    KeyedRecord record;
    // Starts true so that the first record is asked for. The loop ends on false, when no record is
    // left, or on a failure, whose status is looked at below.
    tables::Result<bool> moved = true;
    while (moved.ok() && moved.value()) moved = order.value()->next(record);
    // Only a sound tag that cannot keep the order may end as unsupported. A table read by its
    // sorted keys must not, even for the keys no tag can order.
    EXPECT_EQ(moved.status().isUnsupported(), tagged && !tagOrdersKeys) << path;
}

struct ComparisonCase {
    std::string name;
    SmallTable oldTable;
    SmallTable newTable;
    bool tagOrdersKeys;  // whether a sound KEY tag gives every key in its order
};

// Defined before kCases, which copies it: within one file such objects are initialized in the
// order they are written.
const std::vector<std::string> kLun{"LUN_SGL", "LUN_ENV"};

// No expected differences are written here, as diffRateTables() supplies them. In the first case
// LUN_SGL goes from 10 to 11 for one key, up 10 percent, and from 20 to 15 for another, down 25,
// so its largest percent is -25 as long as the keys are left as written.
const ComparisonCase kCases[] = {
    {"AddedRemovedAndChangedRecords",
     {kLun,
      {{"USA96T 2  3", {5, kBlank}},
       {"USA96T 2  1", {10, 4}},
       {"USA96T 2  2", {20, kBlank}},
       {"USA96T 3  1", {0, 8}}}},
     {kLun,
      {{"USA96T 4  1", {9, 3}},
       {"USA96T 2  1", {11, kBlank}},
       {"USA96T 3  1", {7, 8}},
       {"USA96T 2  2", {15, 2}}}},
     true},
    {"SameRatesInOtherRecordsAndWidths",
     {kLun, {{"K1", {1.5, kBlank}}, {"K2", {0, 2}}}},
     {kLun, {{"K2", {kBlank, 2}}, {"K1", {1.5, 0}}}, 10},
     true},
    {"OtherColumns",
     {{"LUN_SGL", "KOV_SGL"}, {{"CAN96T 1  1", {10.5, 3}}, {"CAN96T 1  2", {12, kBlank}}}},
     {{"DUVA_PAK", "LUN_SGL"}, {{"CAN96T 1  1", {19.5, 10.5}}, {"CAN96T 1  2", {kBlank, 12}}}},
     true},
    // The first live record of a key is compared, whatever the tag holds before it.
    {"RepeatedAndDeletedRecords",
     {kLun,
      {{"K", {1, kBlank}, true},
       {"K", {2, kBlank}},
       {"L", {5, kBlank}},
       {"K", {3, kBlank}},
       {"M", {6, kBlank}, true}}},
     {kLun, {{"L", {5, kBlank}}, {"K", {2, kBlank}}, {"M", {7, kBlank}}, {"L", {8, kBlank}}}},
     true},
    // Blank padding orders "A\x01" before "A"; the report's order is "A" first.
    {"KeysWithBytesBelowABlank",
     {kLun,
      {{"A", {10, kBlank}},
       {std::string("A\x01", 2), {10, kBlank}},
       {"A \x02", {4, kBlank}},
       {"AB", {1, kBlank}}}},
     {kLun,
      {{"A", {7.5, kBlank}},
       {std::string("A\x01", 2), {12.5, kBlank}},
       {"A \x03", {4, kBlank}},
       {"AB", {1, kBlank}}}},
     false},
    // A trailing NUL is no part of the key, as a blank is not.
    {"KeysEndingInNul",
     {kLun, {{std::string("A\0", 2), {1, kBlank}}, {"A", {2, kBlank}}, {"B", {3, kBlank}}}},
     {kLun, {{"A", {1, kBlank}}, {std::string("B\0\0", 3), {4, kBlank}}}},
     false},
    {"EmptyTables", {kLun, {}}, {kLun, {}}, true},
};

class RateTableComparisonTest : public ::testing::TestWithParam<ComparisonCase> {
protected:
    // gtest builds a new fixture for each case, but the rounds of one case share this folder,
    // hence the numbered file names.
    testing::TempFolder folder;
};

// Each case through every way of reading the tables: their KEY tags, their
// sorted keys when an index is missing, cut short or stale, and one of each;
// against both tables read whole.
TEST_P(RateTableComparisonTest, FindsWhatTheWholeTablesComparedFind)
{
    const ComparisonCase& c = GetParam();
    const std::pair<Index, Index> indexes[] = {{Index::KeyTag, Index::KeyTag},
                                               {Index::None, Index::None},
                                               {Index::Stale, Index::Cut},
                                               {Index::Cut, Index::KeyTag},
                                               {Index::KeyTag, Index::Stale}};
    int round = 0;
    for (const auto& [oldIndex, newIndex] : indexes) {
        SCOPED_TRACE(round);
        const std::string oldPath = folder.file("old" + std::to_string(round) + ".dbf");
        // Counted up only here, so the trace and both names of a round carry the same number:
        // old0.dbf goes with new0.dbf.
        const std::string newPath = folder.file("new" + std::to_string(round++) + ".dbf");
        writeTable(oldPath, c.oldTable, oldIndex);
        writeTable(newPath, c.newTable, newIndex);
        // Taken after writeTable(), because a Stale index rewrites the table itself, and before
        // anything is opened for reading.
        const std::string oldBytes = testing::readFile(oldPath);

        expectReadThroughTheTag(oldPath, soundTag(oldIndex, c.oldTable), c.tagOrdersKeys);
        expectReadThroughTheTag(newPath, soundTag(newIndex, c.newTable), c.tagOrdersKeys);

        auto oldTable = KeyedRateTable::open(oldPath, readOnly());
        auto newTable = KeyedRateTable::open(newPath, readOnly());
        ASSERT_TRUE(oldTable.ok() && newTable.ok());
        // compare() takes both tables over, so the whole read below starts again from the paths.
        auto compared =
            RateTableComparison::compare(std::move(oldTable).value(), std::move(newTable).value());
        ASSERT_TRUE(compared.ok()) << compared.status().message();
        // Reads the same files, so a key changed for Stale is changed in both results.
        const auto oldWhole = readRateTable(oldPath, readOnly());
        const auto newWhole = readRateTable(newPath, readOnly());
        ASSERT_TRUE(oldWhole.ok() && newWhole.ok());
        const RateTableDiff whole = diffRateTables(oldWhole.value(), newWhole.value());
        // Asked before anything is listed, so the answer has to be there once compare() returns.
        EXPECT_EQ(compared.value()->sameRates(), whole.sameRates());
        expectSameDiff(gathered(*compared.value()), whole);
        EXPECT_EQ(testing::readFile(oldPath), oldBytes);  // a reader writes nothing
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RateTableComparisonTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ComparisonCase>& param) {
                             // gtest takes only letters, digits and underscores in these names,
                             // and each must be unique, which binds the names in kCases.
                             return param.param.name;
                         });

TEST(RateTableComparisonWithNoTableTest, ATableThatIsNotThereHasTheColumnsOfTheOtherAndNoRecords)
{
    testing::TempFolder folder;
    const std::string path = folder.file("vessa.dbf");
    writeTable(path, {kLun, {{"K", {1, 2}}}}, Index::KeyTag);
    auto after = KeyedRateTable::open(path, readOnly());
    ASSERT_TRUE(after.ok());
    // The columns have to be read here, while `after` still holds its table: the next statement
    // moves it away.
    auto before = KeyedRateTable::empty(after.value()->columns());
    auto compared = RateTableComparison::compare(std::move(before), std::move(after).value());
    ASSERT_TRUE(compared.ok());
    const RateTableDiff diff = gathered(*compared.value());
    EXPECT_TRUE(diff.columnsOnlyInNew.empty());
    EXPECT_EQ(diff.keysOnlyInNew, std::vector<std::string>{"K"});
    // K has a rate in both columns and no old record, so each column counts one appeared: 1 + 1 =
    // 2.
    EXPECT_EQ(diff.tallies.at(0).appeared + diff.tallies.at(1).appeared, 2);
}

}  // namespace
}  // namespace vessa
