// SPDX-License-Identifier: MIT
#include "readback/rate_choices.h"

#include <gtest/gtest.h>

#include "tables/table.h"
#include "testing/rate_table_fixture.h"

namespace vessa {
namespace {

using Names = std::vector<std::string>;

// Converts small rate files into a real table, reads it back and checks each list RateChoices
// offers. The files cover two countries, one in pounds and one in kilograms, three services and a
// bare column, and a hand-made record adds a country that has no rate.
class RateChoicesTest : public testing::RateTableFixture {};

TEST_F(RateChoicesTest, OffersOnlyCountriesUnitsServicesAndKindsThatHoldARate)
{
    ASSERT_TRUE(prepare());
    // HALK_ PKG, with the weight-1 rate copied to HALK_PAK.
    convert("USA_HALK_LB.CSV", "FROM,TO,M,TIER,402\n1,1,,,7\n2,2,,,8\n");
    convert("USA_LUN_LB.CSV", "FROM,TO,M,TIER,202\n1,1,,,10\n");
    // Column code 2 names no service: the bare PKG column.
    convert("USA_BARE_LB.CSV", "FROM,TO,M,TIER,2\n1,1,,,5\n");
    convert("CAN_KOV_KG.CSV", "FROM,TO,M,TIER,102\n1,1,,,3\n");
    {
        // A record of its own country without a single rate.
        auto table = tables::Table::open(tablePath());
        ASSERT_TRUE(table.ok()) << table.status().message();
        // The new blank record becomes the current one, and the setText calls below fill it; no
        // rate field is touched. The block ends before the table is read, so the writing table is
        // closed by then.
        ASSERT_TRUE(table.value()->appendBlank().isOk());
        ASSERT_TRUE(table.value()->setText("KEY", "INT96T 1  1").isOk());
        ASSERT_TRUE(table.value()->setText("COUNTRY", "INT").isOk());
        ASSERT_TRUE(table.value()->close().isOk());
    }
    tables::TableOptions options;
    options.readOnly = true;
    const auto contents = readRateTable(tablePath(), options);
    ASSERT_TRUE(contents.ok()) << contents.status().message();
    // Proves that the record without rates did reach the contents; otherwise the checks that INT
    // is not offered would pass for the wrong reason.
    ASSERT_EQ(contents.value().records.back().country, "INT");

    const RateChoices choices(contents.value());
    EXPECT_EQ(choices.countries(), (Names{"CAN", "USA"}));
    EXPECT_EQ(choices.units("USA"), std::vector<bool>{true});
    EXPECT_EQ(choices.units("CAN"), std::vector<bool>{false});
    EXPECT_TRUE(choices.units("INT").empty());
    // The HALK_ file was converted first, yet LUN_ leads, because the order comes from the table's
    // columns.
    EXPECT_EQ(choices.services("USA", true), (Names{"LUN_", "HALK_", ""}));
    EXPECT_TRUE(choices.services("USA", false).empty());
    EXPECT_EQ(choices.kinds("USA", true, "HALK_"), (Names{"PKG", "PAK"}));
    EXPECT_EQ(choices.kinds("USA", true, ""), (Names{"PKG"}));
    EXPECT_EQ(choices.kinds("CAN", false, "KOV_"), (Names{"SGL"}));
    EXPECT_TRUE(choices.kinds("CAN", false, "LUN_").empty());
}

}  // namespace
}  // namespace vessa
