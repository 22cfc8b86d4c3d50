// SPDX-License-Identifier: MIT
#include "tables/record_layout.h"

#include <utility>

namespace tables {

// Looks up fields by name in a record layout and holds small ASCII helpers for names and logical
// bytes. find scans the fields in order with equalsIgnoringCase, which compares through upperChar,
// so only a to z fold and the locale plays no part.
RecordLayout::RecordLayout(std::vector<FieldInfo> fields, uint32_t recordLength)
    : m_fields(std::move(fields)), m_recordLength(recordLength)
{
}

const FieldInfo* RecordLayout::find(std::string_view name) const
{
    for (const FieldInfo& field : m_fields) {
        // With duplicate names the first one wins; the pointer leads into m_fields and lives no
        // longer than the layout.
        if (equalsIgnoringCase(field.name, name)) return &field;
    }
    return nullptr;
}

static char upperChar(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (upperChar(a[i]) != upperChar(b[i])) return false;
    }
    return true;
}

std::string upperAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = upperChar(c);
    return out;
}

std::optional<bool> logicalByte(char byte)
{
    switch (byte) {
        case 'T':
        case 't':
        case 'Y':
        case 'y':
            return true;
        case 'F':
        case 'f':
        case 'N':
        case 'n':
            return false;
        default:
            return std::nullopt;
    }
}

}  // namespace tables
