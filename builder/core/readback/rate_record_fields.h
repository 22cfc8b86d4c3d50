// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "readback/rate_table_reader.h"
#include "tables/record_layout.h"
#include "tables/status.h"

namespace tables {
class Table;
}

namespace vessa {

// The fields of a rate table that place a record and hold its rates, found
// once for the reads of every record: copies, good for any opening of the
// table's file.
class RateRecordFields {
public:
    // Fails, naming the table, when it lacks the KEY field of the rate layout.
    static tables::Result<RateRecordFields> of(const tables::Table& table);

    const tables::FieldInfo& key() const { return m_key; }
    // The rate columns in table order, and the field of each.
    const std::vector<RateColumn>& columns() const { return m_columns; }
    const std::vector<tables::FieldInfo>& rateFields() const { return m_rateFields; }

    // The current record of `table`, which must be of the file these fields are of.
    RateRecord read(const tables::Table& table) const;
    // Where it belongs, field by field; blank, false or 0 where the table
    // lacks the field.
    std::string_view country(const tables::Table& table) const;
    bool pounds(const tables::Table& table) const;
    int zone(const tables::Table& table) const;
    int weight(const tables::Table& table) const;
    // Its rates alone, one a column: none for a blank field and for 0 or less.
    void readRates(const tables::Table& table, std::vector<std::optional<double>>& rates) const;
    // Its rate in one column (an index of columns()).
    std::optional<double> rate(const tables::Table& table, size_t column) const;

private:
    RateRecordFields() = default;

    tables::FieldInfo m_key;
    std::optional<tables::FieldInfo> m_country;
    std::optional<tables::FieldInfo> m_pounds;
    std::optional<tables::FieldInfo> m_zone;
    std::optional<tables::FieldInfo> m_weight;
    std::vector<RateColumn> m_columns;
    std::vector<tables::FieldInfo> m_rateFields;  // one a column
};

}  // namespace vessa
