// SPDX-License-Identifier: MIT
#include "rates/rate_row_reader.h"

#include "layout/rate_columns.h"
#include "rates/csv_line.h"
#include "rates/text_trim.h"
#include "tables/xbase.h"

namespace vessa {

namespace {

bool endsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

RowWeight settleWeight(int intWeight, double floatWeight, char unitLetter)
{
    RowWeight row{intWeight, false};
    if (floatWeight > 99999) {
        row = {unitLetter == 'T' ? 501 : 228, true};
    } else if (intWeight == 500) {
        row = {151, true};
    }
    if (row.weight == 227) row = {69, true};
    return row;
}

RateRowReader::RateRowReader(RateFileTraits traits, const StringList& header)
    : m_traits(std::move(traits)), m_header(header), m_country(&m_traits.countryCode)
{
    // Column codes, and the zone and country they give, are worked out once
    // per file rather than once per cell.
    for (int i = 0; i < header.count(); ++i) {
        const int code = i < kFirstRateField ? 0 : xbase::atoi(trimmed(header.at(i)));
        m_headerCodes.push_back(code);
        m_zones.push_back(zoneOf(code));
        m_countries.push_back(cellCountry(zoneOf(code), m_traits.countryCode) == "MEX"
                                  ? &m_mexico
                                  : &m_traits.countryCode);
    }
}

void RateRowReader::split(std::string_view line, StringList& row)
{
    // A row of plain numbers and commas is read where it lies, its fields
    // views of the line. A row with quotes, or too short to hold its weight
    // and marker, goes through the list, whose index error a short row raises.
    SplitPlainCsvLine(line, m_cells);
    const bool listed = m_cells.size() <= size_t(kMarkerField);
    m_listed = listed;
    if (listed) {
        SplitCsvLine(line, row);
        m_cells.clear();
        for (int i = 0; i < row.count(); ++i) m_cells.push_back(row.at(i));
    }
    m_fields = m_cells.data();
    m_fieldCount = int(m_cells.size());
    m_rates = nullptr;
}

void RateRowReader::read(const RateRows& rows, int line, StringList& row)
{
    bool listed = false;
    if (rows.readAhead(line)) {
        m_listed = false;
        m_fields = rows.fields(line);
        m_fieldCount = rows.fieldCount(line);
        m_rates = rows.rates(line);
    } else {
        split(rows.line(line), row);
        listed = m_listed;
    }
    auto cell = [&](int position) -> std::string_view {
        return listed ? std::string_view(row.at(position)) : m_fields[position];
    };

    const std::string_view weightText = trimmed(cell(kWeightField));
    const RowWeight settled =
        settleWeight(xbase::atoi(weightText), xbase::atod(weightText), m_traits.unitLetter);
    m_weight = settled.weight;
    m_special = settled.special;

    const std::string_view family = familyKind(m_traits.servicePrefix, m_traits.multiPiece);
    std::string_view kind;
    if (settled.special) {
        kind = trimmed(cell(kMarkerField)) == "M" ? family : "MIN";
    } else if (m_weight == 0) {
        m_weight = 1;  // a row of weight 0 holds the envelope rates, kept under weight 1
        kind = "ENV";
    } else {
        kind = family;
    }
    m_column.assign(m_traits.servicePrefix).append(kind);

    // Weight-1 package rates are also the family's PAK rates, for some countries.
    if (endsWith(m_column, "PKG") && m_weight == 1) {
        m_pakColumn.assign(m_column, 0, m_column.size() - 3).append("PAK");
    } else {
        m_pakColumn.clear();
    }
}

std::string_view RateRowReader::field(int position) const
{
    return position < fieldCount() ? m_fields[position] : std::string_view();
}

std::string_view RateRowReader::rateText(int position) const
{
    return trimmed(field(position));
}

int RateRowReader::columnCode(int position)
{
    // A rate beyond the header's last field has no column: the list raises its index error.
    if (position >= headerFieldCount()) m_header.at(position);
    return m_headerCodes[size_t(position)];
}

void RateRowReader::place(int position)
{
    columnCode(position);  // a rate beyond the header's last field raises the list's error
    m_zone = m_zones[size_t(position)];
    m_country = m_countries[size_t(position)];
    m_keyMade = false;
    m_pakCopied = !m_pakColumn.empty() && pakCopyAllowed(*m_country, m_traits.servicePrefix);
}

const std::string& RateRowReader::key() const
{
    if (!m_keyMade) {
        formatRateKey(*m_country, m_traits.unitLetter, m_zone, m_weight, m_key);
        m_keyMade = true;
    }
    return m_key;
}

}  // namespace vessa
