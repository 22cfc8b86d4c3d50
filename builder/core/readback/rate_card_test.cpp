// SPDX-License-Identifier: MIT
#include "readback/rate_card.h"

#include <gtest/gtest.h>

#include "testing/rate_table_fixture.h"

namespace vessa {
namespace {

using Rates = std::vector<std::optional<double>>;

// Each test converts small rate files into a table, reads the table back and lays out a card from
// it, so the expected cards depend on conversion and reading as well as on makeRateCard().
class RateCardTest : public testing::RateTableFixture {
protected:
    RateTableContents read()
    {
        tables::TableOptions options;
        options.readOnly = true;
        auto read = readRateTable(tablePath(), options);
        EXPECT_TRUE(read.ok()) << read.status().message();
        // A failed read has been reported by now; empty contents let the test go on without taking
        // a value that is not there.
        return read.ok() ? std::move(read).value() : RateTableContents{};
    }
};

TEST_F(RateCardTest, LaysOutTheChoicesRatesByWeightAndZoneWithGapsEmpty)
{
    ASSERT_TRUE(prepare());
    // Weights out of order, zones out of order, and a zero, which is no rate.
    convert("USA_LUN_LB.CSV",
            "FROM,TO,M,TIER,205,202\n5,5,,,30,0\n1,1,,,10.5,9.75\n2,2,,,11,12.25\n");
    // Rates of another unit, service and country, which the card leaves out.
    convert("USA_LUN_KG.CSV", "FROM,TO,M,TIER,202,207\n1,1,,,99,98\n3,3,,,97,96\n");
    // The weights 3, 4 and 7 occur only in the files to be left out, so a rate that slips through
    // shows up as an extra row.
    convert("USA_HALK_LB.CSV", "FROM,TO,M,TIER,402\n4,4,,,77\n");
    convert("CAN_LUN_LB.CSV", "FROM,TO,M,TIER,203\n7,7,,,55\n");

    const RateCard card = makeRateCard(read(), {"USA", true, "LUN_", "SGL"});
    EXPECT_EQ(card.weights, (std::vector<int>{1, 2, 5}));
    EXPECT_EQ(card.zones, (std::vector<int>{2, 5}));
    // The header names 205 before 202, so each row's pair comes out swapped: weight 1 gives 9.75
    // and 10.5, weight 2 gives 12.25 and 11. Weight 5 has a gap at zone 2, where its file holds 0,
    // and 30 at zone 5.
    EXPECT_EQ(card.rates, (Rates{9.75, 10.5, 12.25, 11, std::nullopt, 30}));
    EXPECT_EQ(card.rate(2, 1), 30);
}

TEST_F(RateCardTest, IsEmptyForAChoiceWithoutRates)
{
    ASSERT_TRUE(prepare());
    convert("USA_LUN_LB.CSV", "FROM,TO,M,TIER,202\n1,1,,,10.5\n");
    const RateTableContents contents = read();
    // Each choice differs from the converted rate in one part: the kind, then the unit, then the
    // service prefix.
    for (const RateChoice& choice :
         {RateChoice{"USA", true, "LUN_", "ENV"}, RateChoice{"USA", false, "LUN_", "SGL"},
          RateChoice{"USA", true, "XYZ_", "SGL"}}) {
        const RateCard card = makeRateCard(contents, choice);
        EXPECT_TRUE(card.weights.empty() && card.zones.empty() && card.rates.empty())
            << choice.servicePrefix << choice.kind << choice.pounds;
    }
}

}  // namespace
}  // namespace vessa
