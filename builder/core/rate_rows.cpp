// SPDX-License-Identifier: MIT
#include "core/rate_rows.h"

#include "core/csv_line.h"
#include "core/rate_columns.h"
#include "core/text_trim.h"

namespace vessa {

namespace {

// Field positions of a rate row, counted from 0.
constexpr int kWeightField = 1;
constexpr int kMarkerField = 2;
constexpr int kFirstRateField = 4;

const std::string kKeyField = "KEY";
const std::string kCountryField = "COUNTRY";
const std::string kYearField = "YEAR";
const std::string kPoundsField = "LB";
const std::string kZoneField = "ZONE";
const std::string kWeightFieldName = "WEIGHT";
constexpr int kRateYear = 96;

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

RateRowWriter::RateRowWriter(xbase::DATA4* table, RateFileTraits traits, const StringList& header)
    : m_table(table), m_traits(std::move(traits)), m_header(header)
{
    // Column codes are read once per file rather than once per cell.
    for (int i = 0; i < header.count(); ++i) {
        m_headerCodes.push_back(
            i < kFirstRateField ? 0 : xbase::atoi(trimmed(header.at(i))));
    }
}

double RateRowWriter::numberOf(std::string_view text)
{
    return xbase::atod(trimmed(text));
}

int RateRowWriter::headerCode(int position)
{
    // A rate beyond the header's last field has no column: the list raises its index error.
    if (position >= static_cast<int>(m_headerCodes.size())) m_header.at(position);
    return m_headerCodes[static_cast<size_t>(position)];
}

void RateRowWriter::writeRow(std::string_view line, StringList& row)
{
    SplitCsvLine(line, row);

    const std::string_view weightText = trimmed(row.at(kWeightField));
    const RowWeight settled =
        settleWeight(xbase::atoi(weightText), xbase::atod(weightText), m_traits.unitLetter);
    int weight = settled.weight;

    const std::string_view family = familyKind(m_traits.servicePrefix, m_traits.multiPiece);
    std::string_view kind;
    if (settled.special) {
        kind = trimmed(row.at(kMarkerField)) == "M" ? family : "MIN";
    } else if (weight == 0) {
        weight = 1;  // a row of weight 0 holds the envelope rates, kept under weight 1
        kind = "ENV";
    } else {
        kind = family;
    }
    m_column.assign(m_traits.servicePrefix).append(kind);

    // Weight-1 package rates are also the family's PAK rates, for some countries.
    const bool pak = endsWith(m_column, "PKG") && weight == 1;
    if (pak) m_pakColumn.assign(m_column, 0, m_column.size() - 3).append("PAK");

    for (int position = kFirstRateField; position < row.count(); ++position) {
        const double rate = numberOf(row.at(position));
        if (!(rate > 0)) continue;
        writeCell(position, rate, m_column, pak ? &m_pakColumn : nullptr, weight);
    }
}

void RateRowWriter::writeCell(int position, double rate, const std::string& column,
                              const std::string* pakColumn, int weight)
{
    const int zone = zoneOf(headerCode(position));
    const std::string& country =
        cellCountry(zone, m_traits.countryCode) == "MEX" ? m_mexico : m_traits.countryCode;
    formatRateKey(country, m_traits.unitLetter, zone, weight, m_key);

    if (xbase::d4seek(m_table, m_key.c_str()) == xbase::r4success) {
        ++m_updated;
    } else {
        xbase::d4appendBlank(m_table);
        xbase::replace(m_table, kKeyField, m_key);
        ++m_added;
    }
    xbase::dreplace(m_table, column, rate);
    if (pakColumn && pakCopyAllowed(country, m_traits.servicePrefix)) {
        xbase::dreplace(m_table, *pakColumn, rate);
    }
    xbase::replace(m_table, kCountryField, country);
    xbase::ireplace(m_table, kYearField, kRateYear);
    xbase::treplace(m_table, kPoundsField, m_traits.unitLetter == 'T');
    xbase::ireplace(m_table, kZoneField, zone);
    xbase::ireplace(m_table, kWeightFieldName, weight);
}

}  // namespace vessa
