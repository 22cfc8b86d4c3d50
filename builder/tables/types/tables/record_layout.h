// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tables {

// One field of a table record, as its descriptor in the table header gives it.
struct FieldInfo {
    std::string name;     // upper case as stored, at most 10 characters
    char type = 'C';      // C N F L D M, or another letter kept as it is
    uint32_t offset = 0;  // position inside the record; byte 0 is the deletion flag
    uint8_t width = 0;
    uint8_t decimals = 0;
};

// The fields of a table in record order and the record length they add up to.
class RecordLayout {
public:
    RecordLayout() = default;
    RecordLayout(std::vector<FieldInfo> fields, uint32_t recordLength);

    const std::vector<FieldInfo>& fields() const { return m_fields; }
    uint32_t recordLength() const { return m_recordLength; }

    // The field of that name, matched without regard to case; null when absent.
    const FieldInfo* find(std::string_view name) const;

private:
    std::vector<FieldInfo> m_fields;
    uint32_t m_recordLength = 1;
};

// True when both names are equal once a..z are upper-cased.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// Upper-cases a..z only, as xBase names and the builder's checks expect.
std::string upperAscii(std::string_view text);

// A logical field's byte as readers take it: true (T t Y y), false (F f N n),
// or not set (a blank, '?', anything else).
std::optional<bool> logicalByte(char byte);

}  // namespace tables
