// SPDX-License-Identifier: MIT
#include "readback/rate_table_diff.h"

#include <gtest/gtest.h>

#include <utility>

#include "layout/rate_columns.h"

namespace vessa {
namespace {

using Rates = std::vector<std::optional<double>>;
// Builds small tables in memory, diffs them and checks the lists and tallies, without any file.
// The table helper makes the contents, tallyOf finds a column's tally, and describe turns changes
// into text so that one comparison covers both content and order. The cases are mixed changes,
// differing columns, reordered records and repeated keys.
constexpr std::nullopt_t kBlank = std::nullopt;

// Gives each record its rates in the order of the named columns. Country, unit, zone and weight
// get fixed values, because the diff looks only at keys and rates.
RateTableContents table(const std::vector<std::string>& columns,
                        const std::vector<std::pair<std::string, Rates>>& records)
{
    RateTableContents contents;
    for (const std::string& name : columns) {
        // The result is used without a check, so each name passed in must be one that
        // rateColumnNamed knows.
        const std::optional<RateColumnName> named = rateColumnNamed(name);
        contents.columns.push_back({name, named->servicePrefix, named->kind});
    }
    for (const auto& [key, rates] : records)
        contents.records.push_back({key, "", true, 0, 0, rates});
    return contents;
}

// Returns a reference into the diff, which must therefore outlive it. An unknown column throws,
// which fails the test instead of giving a made-up tally.
const ColumnTally& tallyOf(const RateTableDiff& diff, const std::string& column)
{
    for (const ColumnTally& tally : diff.tallies)
        if (tally.column == column) return tally;
    throw std::runtime_error("no tally of " + column);
}

// std::to_string writes six decimals, which is why the expected texts say 10.000000 for 10.
std::string describe(const RateChange& change)
{
    const auto rate = [](const std::optional<double>& value) {
        return value ? std::to_string(*value) : std::string("none");
    };
    return change.key + " " + change.column + " " + rate(change.oldRate) + " -> " +
           rate(change.newRate);
}

std::vector<std::string> describe(const std::vector<RateChange>& changes)
{
    std::vector<std::string> texts;
    for (const RateChange& change : changes) texts.push_back(describe(change));
    return texts;
}

TEST(RateTableDiffTest, FindsEveryKindOfDifferenceAndTalliesItByColumn)
{
    // The record "USA96T 2  3" stands first although its key sorts third, so the expected key
    // order can't come from the record order.
    const RateTableContents oldTable = table({"LUN_SGL", "LUN_ENV"}, {{"USA96T 2  3", {5, kBlank}},
                                                                      {"USA96T 2  1", {10, 4}},
                                                                      {"USA96T 2  2", {20, kBlank}},
                                                                      {"USA96T 3  1", {0, 8}}});
    const RateTableContents newTable = table({"LUN_SGL", "LUN_ENV"}, {{"USA96T 2  1", {11, kBlank}},
                                                                      {"USA96T 2  2", {15, 2}},
                                                                      {"USA96T 3  1", {7, 8}},
                                                                      {"USA96T 4  1", {9, 3}}});
    const RateTableDiff diff = diffRateTables(oldTable, newTable);

    EXPECT_FALSE(diff.sameRates());
    EXPECT_EQ(diff.keysOnlyInOld, std::vector<std::string>{"USA96T 2  3"});
    EXPECT_EQ(diff.keysOnlyInNew, std::vector<std::string>{"USA96T 4  1"});
    // The records "USA96T 2  3" and "USA96T 4  1" don't show up here, as each is in one table
    // only. The LUN_ENV rate of 8 is the same in both and is left out as well.
    EXPECT_EQ(
        describe(diff.changes),
        (std::vector<std::string>{
            "USA96T 2  1 LUN_SGL 10.000000 -> 11.000000", "USA96T 2  1 LUN_ENV 4.000000 -> none",
            "USA96T 2  2 LUN_SGL 20.000000 -> 15.000000", "USA96T 2  2 LUN_ENV none -> 2.000000",
            "USA96T 3  1 LUN_SGL 0.000000 -> 7.000000"}));
    EXPECT_EQ(diff.changes[0].kind(), RateChange::Kind::Rose);
    EXPECT_EQ(diff.changes[1].kind(), RateChange::Kind::Vanished);
    EXPECT_EQ(diff.changes[2].kind(), RateChange::Kind::Fell);
    EXPECT_EQ(diff.changes[3].kind(), RateChange::Kind::Appeared);

    // The records only one table holds count with their rates; a rise from 0 has no percent.
    const ColumnTally& sgl = tallyOf(diff, "LUN_SGL");
    EXPECT_EQ(sgl.servicePrefix, "LUN_");
    EXPECT_EQ(sgl.kind, "SGL");
    // Rose are 10 to 11 and 0 to 7, fell is 20 to 15, appeared is the 9 of the new record and
    // vanished the 5 of the old one.
    EXPECT_EQ(std::vector<long>({sgl.rose, sgl.fell, sgl.appeared, sgl.vanished}),
              std::vector<long>({2, 1, 1, 1}));
    ASSERT_TRUE(sgl.largestPercent.has_value());
    // The candidates are +10 from 10 to 11 and -25 from 20 to 15; the fall wins by size and keeps
    // its sign.
    EXPECT_DOUBLE_EQ(*sgl.largestPercent, -25.0);
    const ColumnTally& env = tallyOf(diff, "LUN_ENV");
    // Appeared are the 2 in a shared record and the 3 of the new record; vanished is the 4. No
    // rate rose or fell, so there is no percent to keep.
    EXPECT_EQ(std::vector<long>({env.rose, env.fell, env.appeared, env.vanished}),
              std::vector<long>({0, 0, 2, 1}));
    EXPECT_FALSE(env.largestPercent.has_value());
}

TEST(RateTableDiffTest, AColumnOnlyOneTableHasHoldsNoRateInTheOther)
{
    // LUN_SGL is the first column here and the second in the new table, with the same rates, so
    // matching by position would report changes that matching by name does not.
    const RateTableContents oldTable =
        table({"LUN_SGL", "KOV_SGL"}, {{"CAN96T 1  1", {10.5, 3}}, {"CAN96T 1  2", {12, kBlank}}});
    const RateTableContents newTable = table(
        {"DUVA_PAK", "LUN_SGL"}, {{"CAN96T 1  1", {19.5, 10.5}}, {"CAN96T 1  2", {kBlank, 12}}});
    const RateTableDiff diff = diffRateTables(oldTable, newTable);

    EXPECT_EQ(diff.columnsOnlyInOld, std::vector<std::string>{"KOV_SGL"});
    EXPECT_EQ(diff.columnsOnlyInNew, std::vector<std::string>{"DUVA_PAK"});
    // For "CAN96T 1  2" both KOV_SGL and DUVA_PAK are without a rate on either side, so that key
    // adds nothing.
    EXPECT_EQ(describe(diff.changes),
              (std::vector<std::string>{"CAN96T 1  1 KOV_SGL 3.000000 -> none",
                                        "CAN96T 1  1 DUVA_PAK none -> 19.500000"}));
    std::vector<std::string> order;
    for (const ColumnTally& tally : diff.tallies) order.push_back(tally.column);
    // DUVA_PAK comes last although it leads the new table, because the old table's columns are
    // paired first.
    EXPECT_EQ(order, (std::vector<std::string>{"LUN_SGL", "KOV_SGL", "DUVA_PAK"}));
    EXPECT_TRUE(tallyOf(diff, "LUN_SGL").unchanged());
}

TEST(RateTableDiffTest, TheSameRatesInAnotherRecordOrderAreTheSame)
{
    // Covers a plain rate, a blank and a 0, each of which must equal its counterpart; the blank
    // and the 0 are not the same thing to the diff.
    const RateTableContents oldTable =
        table({"PKG"}, {{"INT96F71  1", {3}}, {"INT96F70  1", {kBlank}}, {"INT96F72  1", {0}}});
    const RateTableContents newTable =
        table({"PKG"}, {{"INT96F72  1", {0}}, {"INT96F71  1", {3.0}}, {"INT96F70  1", {kBlank}}});
    const RateTableDiff diff = diffRateTables(oldTable, newTable);
    EXPECT_TRUE(diff.sameRates());
    EXPECT_TRUE(diff.tallies.at(0).unchanged());
}

TEST(RateTableDiffTest, AKeyHeldTwiceIsComparedByItsFirstRecord)
{
    // If the second record of K won, its 2 against the new table's 1 would show as a fall and
    // sameRates would be false.
    const RateTableContents oldTable = table({"PKG"}, {{"K", {1}}, {"K", {2}}, {"L", {5}}});
    const RateTableContents newTable = table({"PKG"}, {{"K", {1}}, {"L", {5}}});
    const RateTableDiff diff = diffRateTables(oldTable, newTable);
    EXPECT_TRUE(diff.sameRates());
    EXPECT_EQ(diff.keysRepeatedInOld, std::vector<std::string>{"K"});
    EXPECT_TRUE(diff.keysRepeatedInNew.empty());
}

}  // namespace
}  // namespace vessa
