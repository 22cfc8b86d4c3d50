// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string_view>

#include "tables/number_write.h"
#include "tables/record_layout.h"

// Text encodings of field values inside a record (all ASCII, fixed width, no
// terminator), the way xBase engines store them:
//   C  left-aligned, space padded, cut at the width
//   N/F right-aligned decimal text with exactly `decimals` digits after the
//      point, rounded half away from zero, no minus on a value that rounds to
//      zero; a value too wide for the field is stored as all '*'
//   L  'T' or 'F' (a blank reads as false)
//   D  YYYYMMDD (blank is eight spaces)
// A blank field is all spaces. Every function writes exactly field.width bytes.
namespace tables::codec {

// Writes `text` into a character field.
void putText(const FieldInfo& field, std::string_view text, char* out);

// Writes a number into a numeric field. Returns false when it does not fit
// (or is not finite): the field is then filled with '*'.
bool putNumber(const FieldInfo& field, double value, char* out);

// Writes a whole number into a numeric field, exactly as putNumber() writes
// the same value, without the floating-point work.
bool putInteger(const FieldInfo& field, int64_t value, char* out);

// Writes `value` into a numeric field from `text`, the decimal text it was
// read from, when that text is already the field's form of it: digits
// without sign or needless zeros, and exactly the field's decimals after the
// point ("12.50" in N(12,2)). The bytes are putNumber()'s, without formatting
// the number; false, writing nothing, for any other text.
bool putNumberFromText(const FieldInfo& field, double value, std::string_view text, char* out);

// putNumberFromText() for text already read as plain with `plainDecimals`
// digits after its point (tables::kNotPlainText): it is the field's form of
// its number when those are the field's decimals and it fits.
bool putPlainNumber(const FieldInfo& field, std::string_view text, int plainDecimals, char* out);

// The one of the two above that fits what the reading of `text` found:
// putPlainNumber() for plain text, else putNumberFromText().
bool putNumberAsRead(const FieldInfo& field, double value, std::string_view text, int plainDecimals,
                     char* out);

// Writes a number into a character field as its plain text, with up to 15
// significant digits ("%.15g": 2.5 -> "2.5", 1e20 -> "1e+20").
void putNumberText(const FieldInfo& field, double value, char* out);

// Writes 'T' or 'F'.
void putLogical(bool value, char* out);

// Writes YYYYMMDD; false (field untouched) when the date is out of range.
bool putDate(int year, int month, int day, char* out);

// The value of a numeric field's text; blank or unreadable text reads as 0.
double readNumber(std::string_view text);

// The value of a logical field: T t Y y are true, everything else false.
bool readLogical(char c);

// The text of a field without its trailing blanks (leading blanks kept for C).
std::string_view trimRight(std::string_view text);

}  // namespace tables::codec
