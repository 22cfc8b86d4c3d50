// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dbf/field_codec.h"
#include "dbf/number_text_memo.h"
#include "tables/record_layout.h"

namespace tables {

// Why a value has no bytes in a field; the field then keeps its own.
enum class FieldRefusal : uint8_t {
    None,
    TooWide,          // a number wider than its numeric field
    HoldsNoNumbers,   // a number to a date, memo or binary field
    HoldsNoLogicals,  // a logical to a date, memo or binary field
    HoldsNoDates,     // a date to a field of another type
    DateOutOfRange,
    NotWritable,  // text to a memo pointer or a binary field, kept byte for byte
};

// A number with the decimal text it was read from, which a numeric field
// takes as it is when it is already the field's form of the number.
struct NumberRead {
    double value = 0;
    std::string_view text;
    int plainDecimals = kNotPlainText;  // as NumberWrite's
};

// A day written to a date field.
struct FieldDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

// The bytes a value takes in a field, for every kind of value and type of
// field (the encodings are field_codec.h's):
//   number       N/F its decimal text; L 'T' unless 0; C its text (putNumberText)
//   number read  as the number; in N/F the text read when it is the field's
//                form already (putNumberFromText)
//   whole number as the number, formatted without floating point in N/F
//   logical      N/F 1 or 0; L 'T' or 'F'; C "T" or "F"
//   text         N/F the number it reads as; L its first letter read as a
//                logical; C and D the text itself
//   date         D YYYYMMDD
// anything else is refused. The text last written to each narrow numeric
// field is remembered, so that the same value again costs a copy.
//
// Each encode() writes exactly field.width bytes to `out` unless it refuses;
// `position` is the field's place in its layout. Inline: a record's every
// field write comes here.
class FieldValueCodec {
public:
    // Forgets every remembered text; `fields` is the layout's field count.
    void reset(size_t fields) { m_numberTexts.reset(fields); }

    FieldRefusal encode(const FieldInfo& field, size_t position, double value, char* out);
    FieldRefusal encode(const FieldInfo& field, size_t position, NumberRead number, char* out);
    FieldRefusal encode(const FieldInfo& field, size_t position, int64_t value, char* out);
    FieldRefusal encode(const FieldInfo& field, size_t position, bool value, char* out);
    FieldRefusal encode(const FieldInfo& field, size_t position, std::string_view text, char* out);
    FieldRefusal encode(const FieldInfo& field, size_t position, FieldDate date, char* out);

private:
    NumberTextMemo m_numberTexts;
};

[[gnu::always_inline]] inline FieldRefusal FieldValueCodec::encode(const FieldInfo& field,
                                                                   size_t position, double value,
                                                                   char* out)
{
    switch (field.type) {
        case 'N':
        case 'F':
            if (!m_numberTexts.recall(position, value, field.width, out)) {
                if (!codec::putNumber(field, value, out)) return FieldRefusal::TooWide;
                m_numberTexts.remember(position, value, field.width, out);
            }
            return FieldRefusal::None;
        case 'L':
            codec::putLogical(value != 0.0, out);
            return FieldRefusal::None;
        case 'C':
            codec::putNumberText(field, value, out);
            return FieldRefusal::None;
        default:
            return FieldRefusal::HoldsNoNumbers;
    }
}

[[gnu::always_inline]] inline FieldRefusal FieldValueCodec::encode(const FieldInfo& field,
                                                                   size_t position,
                                                                   NumberRead number, char* out)
{
    if ((field.type == 'N' || field.type == 'F') &&
        codec::putNumberAsRead(field, number.value, number.text, number.plainDecimals, out)) {
        return FieldRefusal::None;
    }
    return encode(field, position, number.value, out);
}

[[gnu::always_inline]] inline FieldRefusal FieldValueCodec::encode(const FieldInfo& field,
                                                                   size_t position, int64_t value,
                                                                   char* out)
{
    if (field.type != 'N' && field.type != 'F') return encode(field, position, double(value), out);
    // Remembered texts are shared with the number's: the same value, the same
    // text. Beyond 2^53 two whole numbers can share a double, so none is remembered.
    constexpr int64_t kExactInDouble = int64_t(1) << 53;
    const bool memo = value >= -kExactInDouble && value <= kExactInDouble;
    if (!memo || !m_numberTexts.recall(position, double(value), field.width, out)) {
        if (!codec::putInteger(field, value, out)) return FieldRefusal::TooWide;
        if (memo) m_numberTexts.remember(position, double(value), field.width, out);
    }
    return FieldRefusal::None;
}

[[gnu::always_inline]] inline FieldRefusal FieldValueCodec::encode(const FieldInfo& field,
                                                                   size_t position, bool value,
                                                                   char* out)
{
    switch (field.type) {
        case 'N':
        case 'F':
            return encode(field, position, value ? 1.0 : 0.0, out);
        case 'C':
            codec::putText(field, value ? "T" : "F", out);
            return FieldRefusal::None;
        case 'L':
            codec::putLogical(value, out);
            return FieldRefusal::None;
        default:
            return FieldRefusal::HoldsNoLogicals;
    }
}

[[gnu::always_inline]] inline FieldRefusal FieldValueCodec::encode(const FieldInfo& field,
                                                                   size_t position,
                                                                   std::string_view text, char* out)
{
    switch (field.type) {
        case 'N':
        case 'F':
            return encode(field, position, codec::readNumber(text), out);
        case 'L':
            codec::putLogical(!text.empty() && codec::readLogical(text[0]), out);
            return FieldRefusal::None;
        case 'C':
        case 'D':
            codec::putText(field, text, out);
            return FieldRefusal::None;
        default:
            return FieldRefusal::NotWritable;
    }
}

inline FieldRefusal FieldValueCodec::encode(const FieldInfo& field, size_t /*position*/,
                                            FieldDate date, char* out)
{
    if (field.type != 'D') return FieldRefusal::HoldsNoDates;
    if (!codec::putDate(date.year, date.month, date.day, out)) return FieldRefusal::DateOutOfRange;
    return FieldRefusal::None;
}

}  // namespace tables
