// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/string_list.h"
#include "tables/xbase.h"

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

// Writes the rate rows of one rate file into the open rate table: for every
// positive rate the record of its key is found or appended, then the rate,
// its PAK copy and the descriptive fields are written. `header` holds the
// header fields and must outlive the writer. A field a row lacks raises
// RunError "List index out of bounds (N)"; what was written before stays.
class RateRowWriter {
public:
    RateRowWriter(xbase::DATA4* table, RateFileTraits traits, const StringList& header);

    // Splits `line` into `rowFields` (the caller's reusable list) and writes its cells.
    void writeRow(std::string_view line, StringList& rowFields);

    long recordsAdded() const { return m_added; }
    long recordsUpdated() const { return m_updated; }

private:
    void writeCell(int position, double rate, const std::string& column,
                   const std::string* pakColumn, int weight);
    int headerCode(int position);
    double numberOf(std::string_view text);

    xbase::DATA4* m_table;
    RateFileTraits m_traits;
    const StringList& m_header;
    std::vector<int> m_headerCodes;  // the column code of each header field, index by position
    std::string m_key;
    std::string m_column;
    std::string m_pakColumn;
    std::string m_mexico = "MEX";
    long m_added = 0;
    long m_updated = 0;
};

}  // namespace vessa
