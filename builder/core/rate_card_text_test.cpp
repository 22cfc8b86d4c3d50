// SPDX-License-Identifier: MIT
#include "core/rate_card_text.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vessa {
namespace {

// Checks that rates print without padding zeros and that a card becomes separated lines. The rate
// cases go through strtod first, so each starts from the double its stored text gives.
struct StoredRate {
    const char* stored;  // a rate field's text
    const char* shown;
};

class RateTextTest : public ::testing::TestWithParam<StoredRate> {};

TEST_P(RateTextTest, ShowsTheStoredNumberWithoutItsPaddingZeros)
{
    EXPECT_EQ(rateText(std::strtod(GetParam().stored, nullptr)), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Rates, RateTextTest,
                         ::testing::Values(StoredRate{"10.50", "10.5"},
                                           StoredRate{"12.25", "12.25"}, StoredRate{"7.00", "7"},
                                           StoredRate{"0.07", "0.07"},
                                           StoredRate{"1000000.00", "1000000"},
                                           StoredRate{"999999999.99", "999999999.99"}));

TEST(RateCardTextTest, WritesAHeaderRowThenAWeightAndItsRatesPerRow)
{
    RateCard card;
    card.weights = {1, 5};
    card.zones = {2, 13};
    // Rates lie row by row, so the empty second entry is weight 1 in zone 13 and shows as the bare
    // comma ending "1,10.5,".
    card.rates = {10.5, std::nullopt, 7, 1000000};

    EXPECT_EQ(rateCardText(card, ','), "WEIGHT,2,13\n1,10.5,\n5,7,1000000\n");
    // Rows and columns are chosen by index, not by value: {1}, {1} picks weight 5 and zone 13.
    EXPECT_EQ(rateCardText(card, {1}, {1}, '\t'), "WEIGHT\t13\n5\t1000000\n");
    EXPECT_EQ(rateCardText(card, {0, 1}, {0}, '\t'), "WEIGHT\t2\n1\t10.5\n5\t7\n");
}

}  // namespace
}  // namespace vessa
