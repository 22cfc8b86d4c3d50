// SPDX-License-Identifier: MIT
#include "dbf/field_value_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

using namespace tables;

namespace {

// Runs values of each kind through FieldValueCodec against one sample field per type, and compares
// the stored bytes or the reason for refusal. encoded() turns both outcomes into a string, so a
// single expected column covers them. The first test gives each row a new codec, so no remembered
// text can affect it. The second keeps one codec across a sequence of values and holds it to what
// a fresh one writes.
const FieldInfo kChar{"C", 'C', 1, 6, 0};
const FieldInfo kNumber{"N", 'N', 1, 6, 2};
const FieldInfo kFloat{"F", 'F', 1, 4, 0};
const FieldInfo kLogical{"L", 'L', 1, 1, 0};
const FieldInfo kDate{"D", 'D', 1, 8, 0};
const FieldInfo kMemo{"M", 'M', 1, 10, 0};

using Value = std::variant<double, int64_t, bool, std::string_view, FieldDate>;

// The field's bytes for the value, or why there are none.
std::string encoded(FieldValueCodec& codec, const FieldInfo& field, const Value& value)
{
    std::string out(field.width, '?');
    // The visit picks the encode() overload by the type the variant holds. Each field is written
    // as position 0, which is why the callers reset the codec for one field.
    const FieldRefusal refused =
        std::visit([&](const auto& v) { return codec.encode(field, 0, v, out.data()); }, value);
    switch (refused) {
        case FieldRefusal::None:
            return out;
        case FieldRefusal::TooWide:
            return "(too wide)";
        case FieldRefusal::HoldsNoNumbers:
            return "(no numbers)";
        case FieldRefusal::HoldsNoLogicals:
            return "(no logicals)";
        case FieldRefusal::HoldsNoDates:
            return "(no dates)";
        case FieldRefusal::DateOutOfRange:
            return "(date out of range)";
        case FieldRefusal::NotWritable:
            return "(not writable)";
    }
    // Reached only by a value outside the enumerators above, since each of those returns.
    return "(unknown)";
}

struct Case {
    const FieldInfo* field;
    Value value;
    std::string bytes;
};

TEST(FieldValueCodecTest, EveryValueHasItsBytesInEveryFieldOrARefusal)
{
    // The sample widths decide many rows: 1000.00 needs seven bytes and kNumber has six, while
    // 9999 just fills kFloat. Text behaves differently, as a character field cuts
    // 0.333333333333333 to 0.3333 and reports no refusal.
    const Case cases[] = {
        // numbers
        {&kNumber, 2.675, "  2.68"},
        {&kNumber, -0.001, "  0.00"},
        {&kNumber, 1000.0, "(too wide)"},
        {&kFloat, 12.0, "  12"},
        {&kLogical, 0.0, "F"},
        {&kLogical, -2.5, "T"},
        {&kChar, 2.5, "2.5   "},
        {&kChar, 1e20, "1e+20 "},
        {&kChar, 1.0 / 3.0, "0.3333"},
        {&kDate, 1.0, "(no numbers)"},
        {&kMemo, 1.0, "(no numbers)"},
        // whole numbers
        {&kNumber, int64_t{-5}, " -5.00"},
        {&kNumber, int64_t{1000}, "(too wide)"},
        {&kFloat, int64_t{9999}, "9999"},
        {&kLogical, int64_t{3}, "T"},
        {&kChar, int64_t{42}, "42    "},
        {&kDate, int64_t{1}, "(no numbers)"},
        // logicals
        {&kNumber, true, "  1.00"},
        {&kFloat, false, "   0"},
        {&kLogical, true, "T"},
        {&kChar, false, "F     "},
        {&kDate, true, "(no logicals)"},
        {&kMemo, true, "(no logicals)"},
        // text
        {&kNumber, std::string_view(" 12.345"), " 12.35"},
        {&kNumber, std::string_view("abc"), "  0.00"},
        {&kNumber, std::string_view("123456"), "(too wide)"},
        {&kLogical, std::string_view("yes"), "T"},
        {&kLogical, std::string_view(""), "F"},
        {&kChar, std::string_view("USA"), "USA   "},
        {&kChar, std::string_view("TOO LONG"), "TOO LO"},
        {&kDate, std::string_view("20240229"), "20240229"},
        {&kMemo, std::string_view("x"), "(not writable)"},
        // dates
        {&kDate, FieldDate{2024, 2, 29}, "20240229"},
        {&kDate, FieldDate{2024, 13, 1}, "(date out of range)"},
        {&kChar, FieldDate{2024, 2, 29}, "(no dates)"},
    };
    for (const Case& c : cases) {
        FieldValueCodec codec;
        codec.reset(1);
        EXPECT_EQ(encoded(codec, *c.field, c.value), c.bytes)
            << c.field->name << " value #" << c.value.index();
    }
}

// A value written again comes from the remembered text, which is the text a
// fresh encoding gives, for numbers, whole numbers and logicals alike.
TEST(FieldValueCodecTest, RememberedTextsAreTheTextsAFreshEncodingGives)
{
    // Equal values come back both at once and after others, and under different types: int64_t 2
    // is followed by 2.0, and true by 1.0. The 1e9 fits neither field, so it must be refused the
    // second time as well, and the -1.25 between must still come out right.
    const Value values[] = {
        2.5, int64_t{2}, 2.0,        -0.0,  0.0, int64_t{0}, 2.5, true,
        1.0, false,      int64_t{2}, -1.25, 1e9, -1.25,      1e9, std::string_view("2.5")};
    for (const FieldInfo* field : {&kNumber, &kFloat}) {
        // Lives through the whole sequence, so each value meets what the earlier ones left behind.
        FieldValueCodec remembering;
        remembering.reset(1);
        for (const Value& value : values) {
            FieldValueCodec fresh;
            fresh.reset(1);
            EXPECT_EQ(encoded(remembering, *field, value), encoded(fresh, *field, value))
                << field->name << " value #" << value.index();
        }
    }
}

}  // namespace
