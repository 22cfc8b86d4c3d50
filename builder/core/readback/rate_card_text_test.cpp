// SPDX-License-Identifier: MIT
#include "readback/rate_card_text.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/number_text.h"

namespace vessa {
namespace {

// Checks the text of single rates, then the text of a whole card and of parts of it. A single rate
// is parsed from its stored text and must come out in two forms, with the field's places and as
// short as possible. The card is filled by hand, so no rate table is needed.
struct StoredRate {
    const char* stored;  // a rate field's text
    int decimals;        // the field's places
    const char* shown;   // on a rate card
    const char* shortest;
};

class RateTextTest : public ::testing::TestWithParam<StoredRate> {};

TEST_P(RateTextTest, ShowsTheStoredNumberWithItsPlacesOrShortest)
{
    const double rate = std::strtod(GetParam().stored, nullptr);
    EXPECT_EQ(rateText(rate, GetParam().decimals), GetParam().shown);
    EXPECT_EQ(shortestNumberText(rate), GetParam().shortest);
}

// 7.00 keeps its places on a card but shortens to 7. The large values show that neither form turns
// to exponent notation, and 999999999.99 that eleven digits survive the way through a double.
INSTANTIATE_TEST_SUITE_P(
    Rates, RateTextTest,
    ::testing::Values(StoredRate{"10.50", 2, "10.50", "10.5"},
                      StoredRate{"12.25", 2, "12.25", "12.25"}, StoredRate{"7.00", 2, "7.00", "7"},
                      StoredRate{"0.07", 2, "0.07", "0.07"}, StoredRate{"12.3", 1, "12.3", "12.3"},
                      StoredRate{"5", 0, "5", "5"},
                      StoredRate{"1000000.00", 2, "1000000.00", "1000000"},
                      StoredRate{"999999999.99", 2, "999999999.99", "999999999.99"},
                      StoredRate{"1e20", 0, "100000000000000000000", "100000000000000000000"}));

TEST(RateCardTextTest, WritesAHeaderRowThenAWeightAndItsRatesPerRow)
{
    RateCard card;
    card.weights = {1, 5};
    card.zones = {2, 13};
    // Row after row for two zones: weight 1 has 10.5 and a gap, weight 5 has 7 and 1000000.
    card.rates = {10.5, std::nullopt, 7, 1000000};
    card.decimals = 2;

    // The gap at the end of the row for weight 1 leaves a trailing separator.
    EXPECT_EQ(rateCardText(card, ','), "WEIGHT,2,13\n1,10.50,\n5,7.00,1000000.00\n");
    // The positions {1} and {1} pick the second row and the second column, which are weight 5 and
    // zone 13.
    EXPECT_EQ(rateCardText(card, {1}, {1}, '\t'), "WEIGHT\t13\n5\t1000000.00\n");
    EXPECT_EQ(rateCardText(card, {0, 1}, {0}, '\t'), "WEIGHT\t2\n1\t10.50\n5\t7.00\n");
}

}  // namespace
}  // namespace vessa
