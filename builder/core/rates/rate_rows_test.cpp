// SPDX-License-Identifier: MIT
#include "rates/rate_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rates/rate_row_reader.h"
#include "tables/number_write.h"

namespace vessa {
namespace {

struct RowCase {
    std::string line;
    bool readAhead;
    std::vector<std::string> fields;  // when read ahead
    // From the first rate field: the text read, its value and its form.
    std::vector<ReadRate> rates;
};

class RateRowsTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(RateRowsTest, ReadsRowsOfPlainNumbersAheadAndLeavesTheOthers)
{
    const RowCase& c = GetParam();
    StringList lines;
    lines.add("FROM,TO,M,TIER,201,202,203");
    lines.add(c.line);
    RateRows rows;
    rows.read(lines);

    EXPECT_FALSE(rows.readAhead(0));  // the header is no row
    EXPECT_EQ(rows.line(1), c.line);
    ASSERT_EQ(rows.readAhead(1), c.readAhead);
    if (!c.readAhead) return;
    ASSERT_EQ(rows.fieldCount(1), int(c.fields.size()));
    for (int i = 0; i < rows.fieldCount(1); ++i) EXPECT_EQ(rows.fields(1)[i], c.fields[size_t(i)]);
    const size_t first = RateRowReader::kFirstRateField;
    ASSERT_EQ(c.rates.size(), c.fields.size() > first ? c.fields.size() - first : 0);
    for (size_t i = 0; i < c.rates.size(); ++i) {
        const ReadRate& rate = rows.rates(1)[first + i];
        EXPECT_EQ(rate.text, c.rates[i].text) << i;
        EXPECT_EQ(rate.value, c.rates[i].value) << i;
        EXPECT_EQ(rate.plainDecimals, c.rates[i].plainDecimals) << i;
    }
}

constexpr int kNotPlain = tables::kNotPlainText;
INSTANTIATE_TEST_SUITE_P(
    Rows, RateRowsTest,
    ::testing::Values(RowCase{"1,2,,,5.25, 7 ,x",
                              true,
                              {"1", "2", "", "", "5.25", " 7 ", "x"},
                              {{"5.25", 5.25, 2}, {"7", 7, 0}, {"x", 0, kNotPlain}}},
                      // A comma at the end gives no empty last field.
                      RowCase{
                          "0,1,M,,-3,", true, {"0", "1", "M", "", "-3"}, {{"-3", -3, kNotPlain}}},
                      // Three fields hold the weight and marker, and no rate.
                      RowCase{"1,2,M", true, {"1", "2", "M"}, {}},
                      // Quotes, and rows too short for a marker, are read at their turn.
                      RowCase{"1,2,,,\"5,5\"", false, {}, {}}, RowCase{"1,2", false, {}, {}},
                      RowCase{"", false, {}, {}}));

}  // namespace
}  // namespace vessa
