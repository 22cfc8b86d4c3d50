// SPDX-License-Identifier: MIT
#include "readback/rate_card_read.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "common/messages.h"
#include "tables/table.h"
#include "testing/rate_table_fixture.h"

namespace vessa {
namespace {

using Rates = std::vector<std::optional<double>>;

tables::TableOptions readOnly()
{
    tables::TableOptions options;
    options.readOnly = true;
    return options;
}

// Each test starts from a fresh table with two weights and two zones of one service: the columns
// headed 202 and 205 come back as zones 2 and 5. The 0 in the last cell is there to show that it
// reads back as no rate.
class RateCardReadTest : public testing::RateTableFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first. A failed `prepare()` ends the set-up here, before
        // anything is converted.
        RateTableFixture::SetUp();
        ASSERT_TRUE(prepare());
        convert("USA_LUN_LB.CSV", "FROM,TO,M,TIER,202,205\n1,1,,,10.5,11\n2,2,,,12.25,0\n");
    }

    // Indexes the table as it stands at the call, so a test that changes the table calls this
    // again. A failure is reported with EXPECT and gives an empty index, since ASSERT works only
    // in functions returning void.
    RateTableIndex index()
    {
        auto indexed = indexRateTable(tablePath(), readOnly());
        EXPECT_TRUE(indexed.ok()) << indexed.status().message();
        return indexed.ok() ? std::move(indexed).value() : RateTableIndex{};
    }

    const RateChoice lunSingle{"USA", true, "LUN_", "SGL"};
};

TEST_F(RateCardReadTest, ReadsTheChoicesRatesAndNothingForAChoiceWithout)
{
    const RateTableIndex indexed = index();
    const auto card = readRateCard(tablePath(), readOnly(), indexed, lunSingle);
    ASSERT_TRUE(card.ok()) << card.status().message();
    EXPECT_EQ(card.value().weights, (std::vector<int>{1, 2}));
    EXPECT_EQ(card.value().zones, (std::vector<int>{2, 5}));
    // Row by row: weight 1 has 10.5 and 11, weight 2 has 12.25 and none for the stored 0.
    EXPECT_EQ(card.value().rates, (Rates{10.5, 11, 12.25, std::nullopt}));
    EXPECT_EQ(card.value().decimals, 2);
    // Each choice differs from the one that has rates in a single part: the kind, the unit or the
    // country.
    for (const RateChoice& none :
         {RateChoice{"USA", true, "LUN_", "ENV"}, RateChoice{"USA", false, "LUN_", "SGL"},
          RateChoice{"CAN", true, "LUN_", "SGL"}}) {
        const auto empty = readRateCard(tablePath(), readOnly(), indexed, none);
        ASSERT_TRUE(empty.ok()) << empty.status().message();
        EXPECT_TRUE(empty.value().rates.empty()) << none.country << none.kind << none.pounds;
    }
}

TEST_F(RateCardReadTest, RefusesATableChangedSinceItsIndexOrInUse)
{
    namespace fs = std::filesystem;
    const std::string copy = work.file("copy.dbf");
    // Changes that make it another file or give it another size: a write of
    // the same size within the file system's clock tick of the last one keeps
    // the file's time, which would leave the case to the clock.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"a record added", [&] { convert("USA_LUN_KG.CSV", "FROM,TO,M,TIER,202\n1,1,,,20\n"); }},
        {"the file replaced by a copy",
         [&] {
             fs::copy_file(tablePath(), copy);
             fs::rename(copy, tablePath());
         }},
    };
    for (const auto& [change, make] : changes) {
        SCOPED_TRACE(change);
        // Taken before the change, and anew in each pass, because the pass before has already
        // outdated the last index.
        const RateTableIndex indexed = index();
        make();
        const auto card = readRateCard(tablePath(), readOnly(), indexed, lunSingle);
        ASSERT_FALSE(card.ok());
        EXPECT_EQ(card.status().message(), messages::rateTableChanged(tablePath()));
        // Read again, it is the table's index once more.
        EXPECT_TRUE(readRateCard(tablePath(), readOnly(), index(), lunSingle).ok());
    }

    // A fresh index rules out a changed table as the reason for the refusal below. `writer` stays
    // open to the end of the test, so the table is held while the card is asked for.
    const RateTableIndex indexed = index();
    auto writer = tables::Table::open(tablePath());
    ASSERT_TRUE(writer.ok()) << writer.status().message();
    const auto busy = readRateCard(tablePath(), readOnly(), indexed, lunSingle);
    ASSERT_FALSE(busy.ok());
    EXPECT_NE(busy.status().message().find("in use by another program"), std::string::npos)
        << busy.status().message();
}

}  // namespace
}  // namespace vessa
