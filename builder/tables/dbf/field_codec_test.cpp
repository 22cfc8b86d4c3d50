// SPDX-License-Identifier: MIT
#include "dbf/field_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>

#include "tables/xbase.h"

using namespace tables;

namespace {

// These tests pin down, byte for byte, what the field codec writes and reads. Tables of fixed
// cases cover the edges, and loops over seeded random numbers cover the ground between them. Typed
// decimals are checked against integer arithmetic. The quicker writers, for whole numbers and for
// text already in the field's form, are checked against putNumber(), which serves as their
// reference. Output buffers mostly start out as '?', so a byte the codec fails to write shows up
// in the comparison.
struct NumberCase {
    double value;
    uint8_t width;
    uint8_t decimals;
    const char* stored;  // all '*' when the value does not fit
};

// Stores `value` in a numeric field of its own and returns exactly `width` bytes. `fitted`, when
// given, receives putNumber()'s result, so a test can check the stars and the return value
// separately.
std::string put(double value, uint8_t width, uint8_t decimals, bool* fitted = nullptr)
{
    FieldInfo field{"N", 'N', 1, width, decimals};
    std::string out(width, '?');
    const bool ok = codec::putNumber(field, value, out.data());
    if (fitted) *fitted = ok;
    return out;
}

TEST(FieldCodecTest, NumbersAreRightAlignedAndRoundedHalfAwayFromZero)
{
    // 2.675 is held in a double slightly below the tie and must still give 2.68: rounding follows
    // the decimal as written, not its binary neighbour. 9.995 and 99.5 gain a digit by rounding,
    // so the width has to be judged after rounding. -0.004 and -0.0 must lose their minus, while
    // -0.005 keeps it.
    const NumberCase cases[] = {
        {12.5, 10, 2, "     12.50"},
        {-3, 5, 0, "   -3"},
        {0.1, 10, 8, "0.10000000"},
        {2.5, 3, 0, "  3"},
        {-2.5, 3, 0, " -3"},
        {1.125, 6, 2, "  1.13"},
        {0.005, 6, 2, "  0.01"},
        {-0.005, 6, 2, " -0.01"},
        {2.675, 6, 2, "  2.68"},
        {-0.004, 6, 2, "  0.00"},
        {-0.0, 4, 1, " 0.0"},
        {-0.4, 3, 0, "  0"},
        {9.995, 5, 2, "10.00"},
        {99.5, 3, 0, "100"},
        {-99.95, 6, 1, "-100.0"},
        {96, 4, 0, "  96"},
        {99999, 6, 0, " 99999"},
        {0.0, 8, 2, "    0.00"},
        {123456789.125, 12, 2, "123456789.13"},
        {1e15, 16, 0, "1000000000000000"},
    };
    for (const NumberCase& c : cases) {
        // Starts as the opposite of the expected result, so the check below cannot pass on a
        // leftover value.
        bool fitted = false;
        EXPECT_EQ(put(c.value, c.width, c.decimals, &fitted), c.stored) << c.value;
        EXPECT_TRUE(fitted) << c.value;
    }
}

// Typed decimal texts of up to 13 digits, stored at 0 to 4 decimals, against
// rounding the text itself half away from zero: the stored number must be the
// one the user typed, rounded, whichever way the codec gets there.
TEST(FieldCodecTest, TypedDecimalsRoundAsTheirText)
{
    // The fixed seed draws the same texts on each run, so a failure can be repeated.
    std::mt19937_64 random(7);
    for (int i = 0; i < 50000; ++i) {
        // The typed number is units / 10^places: units 12345 with 3 places is typed as "12.345".
        // Keeping it as an integer lets the expected result be worked out without floating point.
        const uint64_t units = random() % 1000000000;
        const int places = int(random() % 5);
        const int decimals = int(random() % 5);
        const bool negative = random() % 2 == 0;
        uint64_t scale = 1;
        for (int k = 0; k < places; ++k) scale *= 10;
        char typed[40];
        std::snprintf(typed, sizeof typed, "%s%llu.%0*llu", negative ? "-" : "",
                      (unsigned long long)(units / scale), places,
                      (unsigned long long)(units % scale));
        if (places == 0) typed[std::strlen(typed) - 1] = '\0';  // no point at all

        // Rescales the units from `places` to `decimals` digits. Extra decimals only append zeros;
        // fewer need the rounding below.
        uint64_t expected = units;
        for (int k = places; k < decimals; ++k) expected *= 10;
        if (places > decimals) {
            uint64_t cut = 1;
            for (int k = decimals; k < places; ++k) cut *= 10;
            // Adding half the cut before dividing rounds a tie up. The sign is kept apart, so on
            // negative numbers this is away from zero. "12.345" at 2 decimals gives (12345 + 5) /
            // 10 = 1235, hence "12.35".
            expected = (units + cut / 2) / cut;
        }
        std::string digits = std::to_string(expected);
        if (decimals > 0) {
            // At least one digit must stand before the point. With 2 decimals, 5 becomes "005" and
            // then "0.05".
            if (digits.size() <= size_t(decimals))
                digits.insert(0, size_t(decimals) + 1 - digits.size(), '0');
            digits.insert(digits.size() - size_t(decimals), ".");
        }
        // The minus depends on the rounded number: "-0.004" at 2 decimals is stored as "0.00".
        if (negative && expected != 0) digits.insert(0, "-");
        // Any width from a tight fit to 19 bytes of padding.
        const size_t width = digits.size() + random() % 20;
        const std::string stored = std::string(width - digits.size(), ' ') + digits;

        // The codec sees only the double that strtod makes of the text, never the text itself. The
        // longest number has 13 digits, a point and a minus, so the width is at most 15 + 19 = 34.
        ASSERT_EQ(put(std::strtod(typed, nullptr), uint8_t(width), uint8_t(decimals)), stored)
            << typed << " at " << decimals << " in " << width;
    }
}

TEST(FieldCodecTest, NumbersTooWideBecomeStarsAndReportIt)
{
    // The limit applies to the rounded text, sign included: 99999.995 becomes "100000.00", nine
    // bytes for a field of eight, and -10000 needs a sixth byte for its minus. Infinity and NaN
    // are refused in the same way as numbers that are too wide.
    const NumberCase cases[] = {
        {100000, 5, 0, "*****"},
        {99999.995, 8, 2, "********"},
        {-10000, 5, 0, "*****"},
        {9.995, 4, 2, "****"},
        {1e300, 10, 2, "**********"},
        {std::numeric_limits<double>::infinity(), 6, 2, "******"},
        {std::numeric_limits<double>::quiet_NaN(), 6, 2, "******"},
    };
    for (const NumberCase& c : cases) {
        bool fitted = true;
        EXPECT_EQ(put(c.value, c.width, c.decimals, &fitted), c.stored) << c.value;
        EXPECT_FALSE(fitted) << c.value;
    }
}

// Whole numbers have a writer of their own; it must store what the general
// one stores, stars and all, for every field shape.
TEST(FieldCodecTest, WholeNumbersAreStoredAsTheGeneralWriterStoresThem)
{
    std::mt19937_64 random(11);
    const int64_t edges[] = {0,
                             1,
                             -1,
                             9,
                             10,
                             -10,
                             99,
                             100,
                             999,
                             1000,
                             99999,
                             100000,
                             INT32_MAX,
                             INT32_MIN,
                             int64_t(1) << 53,
                             -(int64_t(1) << 53)};
    for (int i = 0; i < 20000; ++i) {
        const uint8_t width = uint8_t(1 + random() % 20);
        // A field with decimals needs room for the point and one digit before it, so decimals stop
        // at width - 2. Width 3 gives 0 or 1, width 20 gives 0 to 18.
        const uint8_t decimals = width < 3 ? 0 : uint8_t(random() % (width - 1));
        int64_t value = edges[i % std::size(edges)];
        // The first 64 rounds go through the 16 edge values four times, with a width and decimals
        // drawn anew each time. Random values follow.
        if (i >= int(std::size(edges)) * 4) {
            // Drawing the number of bits first gives short numbers as good a chance as long ones.
            // Staying below 2^53 keeps double(value) exact, so both writers are given the same
            // number.
            value = int64_t(random() % (uint64_t(1) << (1 + random() % 53)));
            if (random() % 2) value = -value;
        }
        FieldInfo field{"N", 'N', 1, width, decimals};
        std::string general(width, '?'), whole(width, '?');
        const bool generalFits = codec::putNumber(field, double(value), general.data());
        const bool wholeFits = codec::putInteger(field, value, whole.data());
        ASSERT_EQ(whole, general) << value << " in N(" << int(width) << "," << int(decimals) << ")";
        ASSERT_EQ(wholeFits, generalFits) << value;
    }
}

// Text read as plain (xbase::atod) is taken by the same fields, with the
// same bytes, as the same text checked by putNumberFromText().
void expectPlainTakenAsChecked(const FieldInfo& field, double value, const std::string& text)
{
    std::string checked(field.width, '?'), plain(field.width, '?');
    const bool checkedTaken = codec::putNumberFromText(field, value, text, checked.data());
    int plainDecimals = 0;
    // An ASSERT here ends only this helper; the calling test carries on with its next text.
    ASSERT_EQ(xbase::atod(text, plainDecimals), value) << text;
    // putPlainNumber() is only for text that the reading found plain. Other text counts as not
    // taken, and the checked writer has to refuse it too.
    const bool plainTaken = plainDecimals != kNotPlainText &&
                            codec::putPlainNumber(field, text, plainDecimals, plain.data());
    ASSERT_EQ(plainTaken, checkedTaken)
        << text << " in N(" << int(field.width) << "," << int(field.decimals) << ")";
    if (plainTaken) {
        ASSERT_EQ(plain, checked) << text;
    }
}

// A number's text is taken as it is only when it is the field's form of the
// number already, and then its bytes are the general writer's; any other
// text, or a number it is not the text of, is left to the general writer.
TEST(FieldCodecTest, TextsInTheFieldsFormAreStoredAsTheGeneralWriterStoresThem)
{
    // The refused texts differ from the field's form in one way or another: the number of
    // decimals, a missing or needless zero, a sign, an exponent, a comma, no digits at all, or too
    // many bytes, as "99999.99" has for a width of 6.
    const struct {
        const char* text;
        uint8_t width, decimals;
        bool taken;
    } cases[] = {
        {"12.50", 12, 2, true},   {"0.05", 12, 2, true},    {"123456789.99", 12, 2, true},
        {"7", 6, 0, true},        {"1.234", 8, 3, true},    {"0.00", 12, 2, true},
        {"12.5", 12, 2, false},   {"12.500", 12, 2, false}, {".05", 12, 2, false},
        {"012.50", 12, 2, false}, {"+1.00", 12, 2, false},  {"-1.00", 12, 2, false},
        {"1e2", 12, 0, false},    {"1,00", 12, 2, false},   {"1234567890.99", 12, 2, false},
        {"", 12, 2, false},       {".", 6, 0, false},       {"1.", 6, 0, false},
        {"7.0", 6, 0, false},     {"00", 6, 0, false},      {"99999.99", 6, 2, false},
    };
    for (const auto& c : cases) {
        FieldInfo field{"N", 'N', 1, c.width, c.decimals};
        const double value = std::strtod(c.text, nullptr);
        std::string fromText(c.width, '?');
        EXPECT_EQ(codec::putNumberFromText(field, value, c.text, fromText.data()), c.taken)
            << c.text << " in N(" << int(c.width) << "," << int(c.decimals) << ")";
        if (c.taken) {
            EXPECT_EQ(fromText, put(value, c.width, c.decimals)) << c.text;
        }
        // The helper asserts that its value equals what xbase::atod reads, so it is given atod's
        // own result.
        expectPlainTakenAsChecked(field, xbase::atod(c.text), c.text);
    }
    FieldInfo rate{"N", 'N', 1, 12, 2};
    char out[12];
    EXPECT_FALSE(codec::putNumberFromText(rate, 12.51, "12.50", out));  // not its text
    EXPECT_FALSE(codec::putNumberFromText(rate, -12.5, "12.50", out));

    // Every text of two decimals of up to ten digits, drawn at random.
    std::mt19937_64 random(5);
    for (int i = 0; i < 200000; ++i) {
        // The largest draw, 2^34 - 1 = 17179869183 cents, gives "171798691.83", which fills the 12
        // bytes exactly.
        const uint64_t cents = random() % (uint64_t(1) << (1 + random() % 34));
        // The two decimals are written one by one to keep the inner zero: 5 cents is "0.05", not
        // "0.5".
        const std::string text = std::to_string(cents / 100) + "." +
                                 std::to_string(cents % 100 / 10) + std::to_string(cents % 10);
        const double value = std::strtod(text.c_str(), nullptr);
        std::string fromText(12, '?');
        const bool taken = codec::putNumberFromText(rate, value, text, fromText.data());
        ASSERT_EQ(taken, text.size() <= 12) << text;
        if (taken) {
            ASSERT_EQ(fromText, put(value, 12, 2)) << text;
        }
        // The same texts read as plain, a tenth of them, in fields of other widths and decimals.
        if (i % 10 != 0) continue;
        // The three shapes cover matching decimals, other decimals, and a width of 6 that takes
        // nothing longer than "999.99".
        for (const FieldInfo& field :
             {rate, FieldInfo{"N", 'N', 1, 8, 1}, FieldInfo{"N", 'N', 1, 6, 2}})
            expectPlainTakenAsChecked(field, value, text);
    }
}

TEST(FieldCodecTest, NumbersReadBackWithBlankAsZero)
{
    EXPECT_EQ(codec::readNumber("     12.50"), 12.5);
    EXPECT_EQ(codec::readNumber("   -3"), -3.0);
    EXPECT_EQ(codec::readNumber("  -.5"), -0.5);
    EXPECT_EQ(codec::readNumber("      "), 0.0);
    // Once stored as stars, a number reads back as 0 and can't be told from a blank.
    EXPECT_EQ(codec::readNumber("******"), 0.0);
    EXPECT_EQ(codec::readNumber("   inf"), 0.0);
    // Written then read gives the rounded value, for every width we use.
    for (double v : {0.01, 1.0, 12.34, 999.99, 123456.78, -42.5}) {
        // These values have at most two decimals, so N(12,2) stores them without loss.
        EXPECT_DOUBLE_EQ(codec::readNumber(put(v, 12, 2)), v);
    }
}

TEST(FieldCodecTest, TextIsPaddedOrCutToTheWidth)
{
    FieldInfo field{"C", 'C', 1, 4, 0};
    std::string out(4, '?');
    codec::putText(field, "abcdefg", out.data());
    EXPECT_EQ(out, "abcd");
    // The buffer still holds "abcd", so this also shows that padding overwrites old bytes.
    codec::putText(field, "ab", out.data());
    EXPECT_EQ(out, "ab  ");
    codec::putText(field, "", out.data());
    EXPECT_EQ(out, "    ");
    EXPECT_EQ(codec::trimRight("ab  "), "ab");
    EXPECT_EQ(codec::trimRight(" a "), " a");
}

TEST(FieldCodecTest, LogicalsAndDates)
{
    char c = '?';
    codec::putLogical(true, &c);
    EXPECT_EQ(c, 'T');
    codec::putLogical(false, &c);
    EXPECT_EQ(c, 'F');
    for (char t : std::string("TtYy")) EXPECT_TRUE(codec::readLogical(t));
    for (char f : std::string("FfNn ?")) EXPECT_FALSE(codec::readLogical(f));

    std::string date(8, ' ');
    EXPECT_TRUE(codec::putDate(2024, 2, 29, date.data()));
    EXPECT_EQ(date, "20240229");
    EXPECT_TRUE(codec::putDate(1, 1, 1, date.data()));
    EXPECT_EQ(date, "00010101");
    // A refused date must leave the buffer as it was, so the date written before is still there.
    EXPECT_FALSE(codec::putDate(2024, 13, 1, date.data()));
    EXPECT_EQ(date, "00010101");
}

}  // namespace
