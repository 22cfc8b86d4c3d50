// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "rates/string_list.h"

namespace vessa {

// A rate field's trimmed text and the number read from it, as xbase::atod()
// reads it: its value and, for plain text, its digits after the point.
struct ReadRate {
    std::string_view text;
    double value = 0;
    int plainDecimals = 0;
};
// The rate in a rate field's untrimmed text.
ReadRate readRate(std::string_view field);

// The rows of a rate file split into fields and the number in each rate field
// read, all at once, ahead of the rows' conversion: work that needs nothing
// but the file's text, so that it can be done while an earlier file is
// written. Only rows of plain numbers and commas are read ahead; a row with
// quotes, or too short to hold its weight and marker, is left to
// RateRowReader, which reads it at its turn and raises its errors there.
// Views of `lines`, which must outlive the rows and not change.
class RateRows {
public:
    // Reads the rows of `lines`, every line after the header.
    void read(const StringList& lines);

    // The text of line `line`, counted from 0 as in the lines.
    std::string_view line(int line) const { return m_lines->at(line); }
    // Whether that line was read ahead.
    bool readAhead(int line) const { return m_plain[size_t(line)] != 0; }
    // Of a line read ahead: its fields, untrimmed, and their number; the rate
    // read from the field at each position from RateRowReader::kFirstRateField.
    const std::string_view* fields(int line) const
    {
        return m_fields.data() + m_start[size_t(line)];
    }
    int fieldCount(int line) const
    {
        return int(m_start[size_t(line) + 1] - m_start[size_t(line)]);
    }
    const ReadRate* rates(int line) const { return m_rates.data() + m_start[size_t(line)]; }

private:
    // Line i's fields are m_fields[m_start[i], m_start[i + 1]), its rates the
    // same stretch of m_rates; a line not read ahead has none.
    const StringList* m_lines = nullptr;
    std::vector<uint32_t> m_start;
    std::vector<uint8_t> m_plain;
    std::vector<std::string_view> m_fields;
    std::vector<ReadRate> m_rates;
    std::vector<std::string_view> m_row;  // one line's fields as split
};

}  // namespace vessa
