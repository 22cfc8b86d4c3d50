// SPDX-License-Identifier: MIT
#include "core/rate_rows.h"

#include "core/csv_line.h"
#include "core/rate_columns.h"
#include "core/run_error.h"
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

// Writes through the field found once; by name when the table lacks it, so
// that the table counts the missing field as for any write by name.
int putNumber(xbase::DATA4* table, const xbase::FIELD4* field, const std::string& name,
              double value)
{
    return field ? xbase::dreplace(table, *field, value) : xbase::dreplace(table, name, value);
}
int putInteger(xbase::DATA4* table, const xbase::FIELD4* field, const std::string& name, int value)
{
    return field ? xbase::ireplace(table, *field, value) : xbase::ireplace(table, name, value);
}
int putLogical(xbase::DATA4* table, const xbase::FIELD4* field, const std::string& name, bool value)
{
    return field ? xbase::treplace(table, *field, value) : xbase::treplace(table, name, value);
}
int putText(xbase::DATA4* table, const xbase::FIELD4* field, const std::string& name,
            const std::string& value)
{
    return field ? xbase::replace(table, *field, value) : xbase::replace(table, name, value);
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
    : m_table(table),
      m_traits(std::move(traits)),
      m_header(header),
      m_keyWidth(xbase::fieldWidth(table, kKeyField)),
      m_countryField(xbase::d4field(table, kCountryField)),
      m_yearField(xbase::d4field(table, kYearField)),
      m_poundsField(xbase::d4field(table, kPoundsField)),
      m_zoneField(xbase::d4field(table, kZoneField)),
      m_weightField(xbase::d4field(table, kWeightFieldName))
{
    // Column codes are read once per file rather than once per cell.
    for (int i = 0; i < header.count(); ++i) {
        m_headerCodes.push_back(i < kFirstRateField ? 0 : xbase::atoi(trimmed(header.at(i))));
    }
}

int RateRowWriter::headerCode(int position)
{
    // A rate beyond the header's last field has no column: the list raises its index error.
    if (position >= static_cast<int>(m_headerCodes.size())) m_header.at(position);
    return m_headerCodes[static_cast<size_t>(position)];
}

void RateRowWriter::check(int status)
{
    if (status == xbase::r4error) throw TableFailure(xbase::lastErrorOf(m_table));
}

bool RateRowWriter::stored(int status, const std::string& field, std::string_view value)
{
    if (status == xbase::r4success) return true;
    if (status == xbase::r4tooWide) {
        m_tooWide.push_back({m_line, field, std::string(value)});
    } else {
        check(status);  // r4noField: the table counts it for the file's message
    }
    return false;
}

bool RateRowWriter::stored(int status, const std::string& field, int value)
{
    // The text is made only for the list of values not stored.
    return status == xbase::r4success || stored(status, field, std::to_string(value));
}

void RateRowWriter::writeRow(std::string_view line, StringList& row, int lineNumber)
{
    m_line = lineNumber;
    // A row of plain numbers and commas is read where it lies, its fields
    // views of the line. A row with quotes, or too short to hold its weight
    // and marker, goes through the list, whose index error a short row raises.
    SplitPlainCsvLine(line, m_cells);
    const bool listed = m_cells.size() <= size_t(kMarkerField);
    if (listed) {
        SplitCsvLine(line, row);
        m_cells.clear();
        for (int i = 0; i < row.count(); ++i) m_cells.push_back(row.at(i));
    }
    auto cell = [&](int position) -> std::string_view {
        return listed ? std::string_view(row.at(position)) : m_cells[size_t(position)];
    };

    const std::string_view weightText = trimmed(cell(kWeightField));
    const RowWeight settled =
        settleWeight(xbase::atoi(weightText), xbase::atod(weightText), m_traits.unitLetter);
    int weight = settled.weight;

    const std::string_view family = familyKind(m_traits.servicePrefix, m_traits.multiPiece);
    std::string_view kind;
    if (settled.special) {
        kind = trimmed(cell(kMarkerField)) == "M" ? family : "MIN";
    } else if (weight == 0) {
        weight = 1;  // a row of weight 0 holds the envelope rates, kept under weight 1
        kind = "ENV";
    } else {
        kind = family;
    }
    m_column.assign(m_traits.servicePrefix).append(kind);
    // The rate columns are found again only when the row's column changes.
    if (m_column != m_columnFound) {
        m_columnFound = m_column;
        m_columnField = xbase::d4field(m_table, m_column);
    }

    // Weight-1 package rates are also the family's PAK rates, for some countries.
    const bool pak = endsWith(m_column, "PKG") && weight == 1;
    if (pak) {
        m_pakColumn.assign(m_column, 0, m_column.size() - 3).append("PAK");
        if (m_pakColumn != m_pakFound) {
            m_pakFound = m_pakColumn;
            m_pakField = xbase::d4field(m_table, m_pakColumn);
        }
    }

    for (int position = kFirstRateField; position < int(m_cells.size()); ++position) {
        const std::string_view rateText = trimmed(m_cells[size_t(position)]);
        const double rate = xbase::atod(rateText);
        if (!(rate > 0)) continue;
        writeCell(position, rate, rateText, m_column, pak ? &m_pakColumn : nullptr, weight);
    }
}

void RateRowWriter::writeCell(int position, double rate, std::string_view rateText,
                              const std::string& column, const std::string* pakColumn, int weight)
{
    const int zone = zoneOf(headerCode(position));
    const std::string& country =
        cellCountry(zone, m_traits.countryCode) == "MEX" ? m_mexico : m_traits.countryCode;
    formatRateKey(country, m_traits.unitLetter, zone, weight, m_key);
    if (!pakCopyAllowed(country, m_traits.servicePrefix)) pakColumn = nullptr;

    // A cut key would be another record's key: the cell is not stored at all.
    if (m_keyWidth > 0 && m_key.size() > size_t(m_keyWidth)) {
        m_keysTooLong.push_back({m_line, kKeyField, m_key});
        ++m_ratesNotStored;
        return;
    }

    const int found = xbase::d4seek(m_table, m_key.c_str());
    if (found == xbase::r4success) {
        ++m_updated;
    } else {
        check(found);
        // A new record is made only for a rate it can hold.
        if (!newRecordFits(rate, rateText, column, pakColumn, weight)) return;
        check(xbase::d4appendBlank(m_table));
        check(xbase::replace(m_table, kKeyField, m_key));
        ++m_added;
    }
    // `column` and `pakColumn` are the row's, whose fields writeRow() found.
    if (!stored(putNumber(m_table, m_columnField, column, rate), column, rateText))
        ++m_ratesNotStored;
    if (pakColumn &&
        !stored(putNumber(m_table, m_pakField, *pakColumn, rate), *pakColumn, rateText)) {
        ++m_ratesNotStored;
    }
    stored(putText(m_table, m_countryField, kCountryField, country), kCountryField, country);
    stored(putInteger(m_table, m_yearField, kYearField, kRateYear), kYearField, kRateYear);
    stored(putLogical(m_table, m_poundsField, kPoundsField, m_traits.unitLetter == 'T'),
           kPoundsField, "");
    stored(putInteger(m_table, m_zoneField, kZoneField, zone), kZoneField, zone);
    stored(putInteger(m_table, m_weightField, kWeightFieldName, weight), kWeightFieldName, weight);
}

bool RateRowWriter::newRecordFits(double rate, std::string_view rateText, const std::string& column,
                                  const std::string* pakColumn, int weight)
{
    const std::string* tooWide = nullptr;
    if (!xbase::numberFits(m_table, column, rate))
        tooWide = &column;
    else if (pakColumn && !xbase::numberFits(m_table, *pakColumn, rate))
        tooWide = pakColumn;
    if (tooWide != nullptr) {
        m_tooWide.push_back({m_line, *tooWide, std::string(rateText)});
    } else if (!xbase::numberFits(m_table, kWeightFieldName, weight)) {
        m_tooWide.push_back({m_line, kWeightFieldName, std::to_string(weight)});
    } else {
        return true;
    }
    m_ratesNotStored += pakColumn ? 2 : 1;
    return false;
}

}  // namespace vessa
