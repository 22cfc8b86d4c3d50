// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rates/rate_rows.h"
#include "rates/string_list.h"

namespace vessa {

// What a rate file's name and header settle for all of its rows.
struct RateFileTraits {
    std::string countryCode;    // "CAN", "USA" or "INT"
    char unitLetter = 'T';      // 'T' pounds, 'F' kilograms
    std::string servicePrefix;  // "KOV_" ... "NOL_", or empty
    bool multiPiece = false;    // the file's last weight lies above 99999
};

// A row's stored weight and whether one of the special-row rules chose it.
struct RowWeight {
    int weight = 0;
    bool special = false;
};

// Special rows: a weight above 99999 is stored as 501 (pounds) or 228
// (kilograms), else a weight of 500 as 151; then any 227 as 69.
RowWeight settleWeight(int intWeight, double floatWeight, char unitLetter);

// Reads the rate rows of one rate file as the conversion stores them, without
// storing anything: for each row its stored weight, rate kind and rate
// column, and for each cell its rate and the key of its record. `header`
// holds the header fields and must outlive the reader. Reading a field a row
// lacks raises RunError "List index out of bounds (N)", as the conversion does.
class RateRowReader {
public:
    // Field positions of a rate row, counted from 0.
    static constexpr int kWeightField = 1;
    static constexpr int kMarkerField = 2;
    static constexpr int kFirstRateField = 4;

    RateRowReader(RateFileTraits traits, const StringList& header);
    RateRowReader(const RateRowReader&) = delete;
    RateRowReader& operator=(const RateRowReader&) = delete;

    // Takes line `line` of `rows` and settles its weight, kind and column: a
    // row read ahead as it was split there, any other split now. `rowFields`
    // is the caller's reusable list, for rows with quotes.
    void read(const RateRows& rows, int line, StringList& rowFields);

    const RateFileTraits& traits() const { return m_traits; }
    int weight() const { return m_weight; }
    bool special() const { return m_special; }
    // The row's rate column, such as LUN_SGL, and the PAK column its weight-1
    // package rates are copied to, empty when the row has none.
    const std::string& column() const { return m_column; }
    const std::string& pakColumn() const { return m_pakColumn; }

    int fieldCount() const { return m_fieldCount; }
    // The field at `position` of the row (positions past the end read empty),
    // untrimmed, and the trimmed text of the rate in it.
    std::string_view field(int position) const;
    std::string_view rateText(int position) const;
    // The rate in the field at `position`, from kFirstRateField, as
    // xbase::atod() reads its trimmed text.
    ReadRate rate(int position) const
    {
        return m_rates != nullptr ? m_rates[position] : readRate(field(position));
    }
    // Whether the row's fields are views of its line (a row of plain numbers
    // and commas), rather than of the caller's list, which the next row with
    // quotes overwrites.
    bool fieldsInLine() const { return !m_listed; }
    // The header's column code at `position`; RunError past the header's end,
    // where a positive rate has no column.
    int columnCode(int position);
    int headerFieldCount() const { return static_cast<int>(m_headerCodes.size()); }
    // The zone and cell country of the header field at `position`, which
    // place() gives a cell there.
    int zoneAt(int position) const { return m_zones[size_t(position)]; }
    const std::string& countryAt(int position) const { return *m_countries[size_t(position)]; }

    // Settles where the cell at `position` goes; then zone(), country(),
    // key() and pakCopied() tell it. RunError past the header's end.
    void place(int position);
    int zone() const { return m_zone; }
    const std::string& country() const { return *m_country; }
    // Made when first asked for: a writer that knows the record by the
    // key's parts needs no key text.
    const std::string& key() const;
    // Whether the cell's rate is also written to pakColumn().
    bool pakCopied() const { return m_pakCopied; }

private:
    // Splits a row that was not read ahead.
    void split(std::string_view line, StringList& rowFields);

    RateFileTraits m_traits;
    const StringList& m_header;
    std::vector<int> m_headerCodes;  // the column code of each header field, by position
    std::vector<int> m_zones;        // the zone of each, by position
    std::vector<const std::string*> m_countries;  // the cell country of each, by position
    // The fields of the row being read, and their rates when it was read ahead.
    const std::string_view* m_fields = nullptr;
    int m_fieldCount = 0;
    const ReadRate* m_rates = nullptr;
    std::vector<std::string_view> m_cells;  // the fields of a row split here
    bool m_listed = false;                  // they are views of the caller's list
    int m_weight = 0;
    bool m_special = false;
    std::string m_column;
    std::string m_pakColumn;
    int m_zone = 0;
    const std::string* m_country = nullptr;
    std::string m_mexico = "MEX";
    mutable std::string m_key;
    mutable bool m_keyMade = false;
    bool m_pakCopied = false;
};

}  // namespace vessa
