// SPDX-License-Identifier: MIT
#include "rates/rate_rows.h"

#include <algorithm>

#include "rates/csv_line.h"
#include "rates/rate_row_reader.h"
#include "rates/text_trim.h"
#include "tables/xbase.h"

namespace vessa {

ReadRate readRate(std::string_view field)
{
    ReadRate rate{trimmed(field)};
    rate.value = xbase::atod(rate.text, rate.plainDecimals);
    return rate;
}

void RateRows::read(const StringList& lines)
{
    m_lines = &lines;
    const size_t count = size_t(std::max(lines.count(), 1));
    m_start.assign(count + 1, 0);
    m_plain.assign(count, 0);
    m_fields.clear();
    m_rates.clear();
    for (size_t line = 1; line < count; ++line) {
        m_start[line] = uint32_t(m_fields.size());
        // The same test as RateRowReader's for a row it reads where it lies.
        if (!SplitPlainCsvLine(lines.at(int(line)), m_row) ||
            m_row.size() <= size_t(RateRowReader::kMarkerField))
            continue;
        m_plain[line] = 1;
        // Rows are mostly alike: the first one tells what the file needs.
        if (m_fields.empty()) {
            m_fields.reserve(m_row.size() * (count - line));
            m_rates.reserve(m_row.size() * (count - line));
        }
        m_fields.insert(m_fields.end(), m_row.begin(), m_row.end());
        const size_t first = m_rates.size();
        m_rates.resize(first + m_row.size());
        for (size_t position = RateRowReader::kFirstRateField; position < m_row.size(); ++position)
            m_rates[first + position] = readRate(m_row[position]);
    }
    m_start[count] = uint32_t(m_fields.size());
}

}  // namespace vessa
