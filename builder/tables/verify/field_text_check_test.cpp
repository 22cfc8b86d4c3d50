// SPDX-License-Identifier: MIT
// The rules of a field's text: what each kind of field may hold, and the
// problems of one record told in its fields' order.
#include "verify/field_text_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tables::FieldInfo;
using tables::verify::FieldTextChecks;

namespace {

// N(8,2) at 1, N(12,3) at 9 (four bytes before its last eight), L at 21,
// D at 22, N(5,0) at 30 and N(5,0) at 35, too near the record's end of 40 to
// be read eight bytes at once.
const std::vector<FieldInfo> kFields = {
    {"RATE", 'N', 1, 8, 2}, {"WIDE", 'N', 9, 12, 3}, {"FLAG", 'L', 21, 1, 0},
    {"DAY", 'D', 22, 8, 0}, {"ZONE", 'N', 30, 5, 0}, {"LAST", 'N', 35, 5, 0},
};
constexpr size_t kRecordLength = 40;

std::string blankRecord()
{
    return std::string(kRecordLength, ' ');
}

// The names of the fields whose text breaks its rules.
std::vector<std::string> problems(const std::string& record)
{
    const FieldTextChecks checks(kFields, kRecordLength);
    std::vector<FieldTextChecks::Problem> found;
    checks.check(record.data(), found);
    std::vector<std::string> names;
    for (const FieldTextChecks::Problem& p : found) {
        EXPECT_NE(p.why, nullptr);
        names.push_back(p.field->name);
    }
    return names;
}

struct Text {
    size_t at;
    const char* text;
    bool sound;
};

class FieldTextTest : public ::testing::TestWithParam<Text> {};

TEST_P(FieldTextTest, IsSoundOrNamesItsField)
{
    std::string record = blankRecord();
    record.replace(GetParam().at, std::string(GetParam().text).size(), GetParam().text);
    const std::vector<std::string> found = problems(record);
    if (GetParam().sound) {
        EXPECT_TRUE(found.empty()) << found.front();
    } else {
        EXPECT_EQ(found.size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FieldTextTest,
    ::testing::Values(Text{1, "        ", true}, Text{1, "   12.50", true},
                      Text{1, "  -12.50", true}, Text{1, "12345.67", true},
                      Text{1, "12.50   ", false}, Text{1, "   12.5x", false},
                      Text{1, "   1250 ", false}, Text{1, "   1.250", false},
                      Text{1, "  - 1.25", false}, Text{9, "   12345.678", true},
                      Text{9, "1  12345.678", false}, Text{9, "   12345 678", false},
                      Text{9, "       0.001", true}, Text{30, "  123", true},
                      Text{30, "  1.0", false}, Text{30, "    -", false}, Text{35, "  123", true},
                      Text{35, " 12 3", false}, Text{21, "T", true}, Text{21, "X", false},
                      Text{22, "20270103", true}, Text{22, "20271303", false}));

TEST(FieldTextChecksTest, ProblemsOfARecordComeInTheFieldsOrder)
{
    std::string record = blankRecord();
    record.replace(1, 8, "   12.5x");   // RATE
    record.replace(21, 1, "X");         // FLAG
    record.replace(22, 8, "2027AB01");  // DAY
    record.replace(30, 5, "  1.0");     // ZONE
    record.replace(35, 5, "1    ");     // LAST
    const std::vector<std::string> expected = {"RATE", "FLAG", "DAY", "ZONE", "LAST"};
    EXPECT_EQ(problems(record), expected);
}

}  // namespace
