// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tables/record_layout.h"
#include "tables/status.h"

namespace tables {

// A compiled xBase expression over the fields of one record layout: an index
// key expression or a FOR condition. Understood: field names (C N F L D),
// string, number and .T./.F. literals, + (joins text, adds numbers), - on
// numbers, UPPER LOWER STR DTOS SUBSTR LEFT RIGHT TRIM RTRIM LTRIM ALLTRIM
// DELETED, the comparisons = == <> # != < <= > >=, .AND. .OR. .NOT. and
// parentheses. Names are matched without regard to case; functions also by
// their first four letters. Text lengths are fixed at compile time, so every
// key of an expression has the same length.
class KeyExpression {
public:
    enum class Type { Character, Numeric, Date, Logical };

    // Fails with invalidArgument and a message that says what is wrong.
    static Result<KeyExpression> compile(std::string_view text, const RecordLayout& layout);

    const std::string& text() const { return m_text; }
    Type type() const { return m_type; }
    // Key bytes: the text length, 8 for numbers and dates, 1 for logicals.
    uint16_t keyLength() const { return m_keyLength; }
    // 'C' character, 'N' numeric or date, 'L' logical.
    char keyType() const;
    // Byte that pads keys in index pages: NUL for numeric and date keys, else space.
    char padByte() const { return (m_type == Type::Numeric || m_type == Type::Date) ? '\0' : ' '; }

    // The key of a record (deletion flag first, layout's record length):
    // text padded with blanks, numbers and dates in their sortable 8-byte form,
    // logicals as T or F. `out` gets exactly keyLength() bytes.
    void makeKey(const uint8_t* record, std::string& out) const;
    // The value of a logical expression for a record.
    bool isTrue(const uint8_t* record) const;
    // Whether two records agree on every byte the expression reads, so that
    // it gives both the same value.
    bool readsSame(const uint8_t* a, const uint8_t* b) const;
    // Record bytes the expression reads, as (offset, length).
    const std::vector<std::pair<uint32_t, uint32_t>>& bytesRead() const { return m_bytesRead; }
    // The character field the expression is, when it is that field alone: its
    // keys are then the field's bytes as they stand. Null for any other expression.
    const FieldInfo* fieldAlone() const;

    struct Expr;

private:
    std::string m_text;
    Type m_type = Type::Character;
    uint16_t m_keyLength = 0;
    std::shared_ptr<const Expr> m_root;
    // Record bytes the expression reads, as (offset, length), merged where they touch.
    std::vector<std::pair<uint32_t, uint32_t>> m_bytesRead;
};

// The 8-byte key of a number: its big-endian IEEE double with the sign bit
// set when positive, all bits inverted when negative, so bytes sort like numbers.
std::string numericKey(double value);
// Julian day number of a date (2000-01-01 = 2451545); 0 when the date is invalid.
int64_t julianDay(int year, int month, int day);

}  // namespace tables
