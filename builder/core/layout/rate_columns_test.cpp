// SPDX-License-Identifier: MIT
#include "layout/rate_columns.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "batch/rate_row_writer.h"

namespace vessa {
namespace {

// Checks the naming rules of rate columns and keys, and the weight mapping of settleWeight from
// the batch code. Parameterized tests run tables of prefix and weight cases, mostly on either side
// of a boundary. The key tests compare the formatter with fixed texts and with snprintf, then walk
// the whole range of short keys to show that texts and numbers match one to one. A change to the
// key format or the numbering has to keep both directions in step.
struct PrefixCase {
    int code;
    const char* country;
    const char* prefix;
};

// Holds no state of its own; it only ties the case table below to the test body.
class ServicePrefixTest : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(ServicePrefixTest, ComesFromTheCodeGroup)
{
    EXPECT_EQ(servicePrefixFor(GetParam().code, GetParam().country), GetParam().prefix);
}

// Pairs such as 290 and 291, or 489 and 490, pin the inner boundaries of a group, and 291 with CAN
// and INT shows that TOVI_ needs USA. The last four codes lie outside groups 1 to 9 and expect an
// empty prefix.
INSTANTIATE_TEST_SUITE_P(
    Codes, ServicePrefixTest,
    ::testing::Values(PrefixCase{101, "CAN", "KOV_"}, PrefixCase{199, "USA", "KOV_"},
                      PrefixCase{245, "CAN", "LUN_"}, PrefixCase{245, "USA", "LUN_"},
                      PrefixCase{290, "USA", "LUN_"}, PrefixCase{291, "USA", "TOVI_"},
                      PrefixCase{299, "USA", "TOVI_"}, PrefixCase{291, "CAN", "LUN_"},
                      PrefixCase{291, "INT", "LUN_"}, PrefixCase{301, "USA", "DUVA_"},
                      PrefixCase{601, "USA", "DUVA_"}, PrefixCase{401, "USA", "HALK_"},
                      PrefixCase{489, "USA", "HALK_"}, PrefixCase{490, "INT", "RIV_"},
                      PrefixCase{495, "USA", "RIV_"}, PrefixCase{901, "USA", "HALK_"},
                      PrefixCase{995, "USA", "HALK_"}, PrefixCase{701, "CAN", "RIV_"},
                      PrefixCase{501, "USA", "NOL_"}, PrefixCase{801, "USA", "NOL_"},
                      PrefixCase{99, "USA", ""}, PrefixCase{0, "USA", ""},
                      PrefixCase{-150, "USA", ""}, PrefixCase{1001, "USA", ""}));

TEST(RateKeyTest, FormatsZoneAndWeightTwoAndThreeWide)
{
    EXPECT_EQ(formatRateKey("USA", 'T', 2, 1), "USA96T 2  1");
    EXPECT_EQ(formatRateKey("CAN", 'F', 45, 68), "CAN96F45 68");
    EXPECT_EQ(formatRateKey("USA", 'T', 5, 150), "USA96T 5150");
    EXPECT_EQ(formatRateKey("MEX", 'T', 61, 151), "MEX96T61151");
    // Four digits of weight are kept whole, making this key 12 characters long.
    EXPECT_EQ(formatRateKey("INT", 'T', 7, 1000), "INT96T 71000");
    // Negative numbers can still fill exactly two and three places, so this key is 11 characters
    // long like a short one; its length alone does not tell them apart.
    EXPECT_EQ(formatRateKey("USA", 'T', -5, -12), "USA96T-5-12");
}

TEST(RateKeyTest, AReusedKeyMatchesPrintfWhateverCameBefore)
{
    // One string through changing countries, units and number widths, as a
    // conversion reuses it: every key must read as printf makes it afresh.
    const char* const countries[] = {"USA", "MEX", "US", "CANADA", ""};
    // 99 and 100, and 150 and 1000, lie on either side of the limits for zone and weight where the
    // formatter changes its path; INT_MIN gives the longest number, 11 characters.
    const int numbers[] = {0, 7, -5, 45, 99, 100, 150, 1000, 99999, INT_MIN, INT_MAX};
    // Declared outside the loops on purpose: a fresh string for each key would never exercise the
    // kept prefix.
    std::string key;
    for (const char* country : countries) {
        for (char unit : {'T', 'F'}) {
            for (int zone : numbers) {
                for (int weight : numbers) {
                    formatRateKey(country, unit, zone, weight, key);
                    // The longest text here takes 6 + 2 + 1 + 11 + 11 characters and a terminator,
                    // 32 in all.
                    char expected[64];
                    std::snprintf(expected, sizeof expected, "%s96%c%2d%3d", country, unit, zone,
                                  weight);
                    ASSERT_EQ(key, expected) << country << unit << zone << ' ' << weight;
                }
            }
        }
    }
}

// Every short key has a number of its own below kShortRateKeys, and a key
// without a number is none of the short keys.
TEST(RateKeyTest, ShortKeysAreNumberedOneByOne)
{
    // One place for each of the 800000 numbers; an empty string marks a number not yet given out.
    std::vector<std::string> keyOf(kShortRateKeys);
    for (const char* country : {"CAN", "USA", "INT", "MEX"}) {
        for (const char unit : {'T', 'F'}) {
            for (int weight = 0; weight <= 999; ++weight) {
                for (int zone = 0; zone <= 99; ++zone) {
                    const auto number = shortRateKeyNumber(country, unit, zone, weight);
                    ASSERT_TRUE(number.has_value()) << country << unit << zone << " " << weight;
                    // Must stay ahead of the lookups below: a failed ASSERT leaves the test, so
                    // the number is a valid index from here on.
                    ASSERT_LT(*number, kShortRateKeys);
                    ASSERT_TRUE(keyOf[*number].empty()) << "number taken twice: " << *number;
                    keyOf[*number] = formatRateKey(country, unit, zone, weight);
                    ASSERT_EQ(keyOf[*number].size(), kShortRateKeyLength);
                }
            }
        }
    }
    // A set drops equal texts, so reaching the full size proves that no two numbers share a key
    // and that no place stayed empty beside another.
    const std::set<std::string> shortKeys(keyOf.begin(), keyOf.end());
    EXPECT_EQ(shortKeys.size(), size_t(kShortRateKeys));
    // Read back from its text, a key has the same number.
    for (uint32_t number = 0; number < kShortRateKeys; number += 7) {
        // Steps of 7 keep the run short yet still meet every pair of zone and weight, because 7
        // shares no factor with the 100000 pairs of one country and unit.
        ASSERT_EQ(shortRateKeyNumber(keyOf[number]), number) << keyOf[number];
    }
    // Each text breaks the form in some way: a trailing blank, a leading zero, a blank after the
    // digit, an unknown unit, year or country, a minus sign, or a length other than 11.
    for (const char* text :
         {"USA96T 2  1 ", "USA96T02  1", "USA96T 2 01", "USA96T 2 1 ", "USA96X 2  1", "USA97T 2  1",
          "XYZ96T 2  1", "USA96T 2 -1", "USA96T 21000", ""}) {
        EXPECT_FALSE(shortRateKeyNumber(text).has_value()) << '"' << text << '"';
    }
    // Some of these still format to 11 characters, such as "CA96T 11000" and "INT96F-9-99", so
    // they test more than the length.
    const struct {
        const char* country;
        char unit;
        int zone, weight;
    } others[] = {{"CAN", 'T', 100, 1}, {"CAN", 'T', -1, 1},    {"CAN", 'T', 1, 1000},
                  {"CAN", 'T', 1, -1},  {"CAN", 'T', -11, 100}, {"USA", 'X', 1, 1},
                  {"XYZ", 'T', 1, 1},   {"CA", 'T', 1, 1000},   {"CANX", 'T', 1, 1},
                  {"", 'T', 11, 100},   {"MEX", 'F', 9, 99999}, {"INT", 'F', -9, -99}};
    for (const auto& o : others) {
        EXPECT_FALSE(shortRateKeyNumber(o.country, o.unit, o.zone, o.weight).has_value())
            << o.country << o.unit << o.zone << " " << o.weight;
        // Guards against a key that is refused a number yet reads the same as a numbered one.
        EXPECT_FALSE(shortKeys.count(formatRateKey(o.country, o.unit, o.zone, o.weight)));
    }
}

TEST(RateKeyTest, ZoneIsTheCodeLessItsGroup)
{
    EXPECT_EQ(zoneOf(245), 45);
    EXPECT_EQ(zoneOf(1001), 1);
    EXPECT_EQ(zoneOf(99), 99);
    // Truncating division makes the group of -245 equal to -2, so the zone keeps the minus sign.
    EXPECT_EQ(zoneOf(-245), -45);
    EXPECT_EQ(cellCountry(61, "CAN"), "MEX");
    EXPECT_EQ(cellCountry(62, "INT"), "MEX");
    EXPECT_EQ(cellCountry(63, "INT"), "INT");
}

TEST(RateColumnNameTest, SplitsPrefixAndKindOfRateColumnsOnly)
{
    // Joins both parts with a bar so that one comparison shows where the name was split.
    const auto named = [](std::string_view name) {
        const auto column = rateColumnNamed(name);
        return column ? column->servicePrefix + "|" + column->kind : std::string("none");
    };
    EXPECT_EQ(named("LUN_SGL"), "LUN_|SGL");
    EXPECT_EQ(named("TOVI_PKG"), "TOVI_|PKG");
    EXPECT_EQ(named("PAK"), "|PAK");
    EXPECT_EQ(named("WEIGHT"), "none");
    // The kind must match in full; a known kind at its start is not enough.
    EXPECT_EQ(named("LUN_SGLX"), "none");
    EXPECT_EQ(named("KEY"), "none");
    EXPECT_EQ(serviceName("LUN_"), "LUN");
    EXPECT_EQ(serviceName(""), "");
}

// The first three members are the arguments of settleWeight; the last two are the result expected.
struct WeightCase {
    int intWeight;
    double floatWeight;
    char unit;
    int stored;
    bool special;
};

class SettleWeightTest : public ::testing::TestWithParam<WeightCase> {};

TEST_P(SettleWeightTest, MapsSpecialRows)
{
    const WeightCase& c = GetParam();
    const RowWeight got = settleWeight(c.intWeight, c.floatWeight, c.unit);
    EXPECT_EQ(got.weight, c.stored);
    EXPECT_EQ(got.special, c.special);
}

// 99999 is special only with the fraction .01, and then the unit picks 501 or 228. For 500 and 227
// both units expect the same result, and 227.5 shows that the fraction does not matter there. 226
// is the ordinary neighbour of 227.
INSTANTIATE_TEST_SUITE_P(
    Weights, SettleWeightTest,
    ::testing::Values(WeightCase{99999, 99999.01, 'T', 501, true},
                      WeightCase{99999, 99999.01, 'F', 228, true},
                      WeightCase{99999, 99999, 'T', 99999, false},
                      WeightCase{500, 500, 'T', 151, true}, WeightCase{500, 500, 'F', 151, true},
                      WeightCase{227, 227, 'T', 69, true}, WeightCase{227, 227, 'F', 69, true},
                      WeightCase{227, 227.5, 'F', 69, true}, WeightCase{1, 1, 'T', 1, false},
                      WeightCase{0, 0, 'T', 0, false}, WeightCase{226, 226, 'T', 226, false}));

}  // namespace
}  // namespace vessa
