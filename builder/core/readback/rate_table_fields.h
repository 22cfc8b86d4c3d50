// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "readback/rate_table_reader.h"
#include "tables/record_layout.h"
#include "tables/status.h"

namespace tables {
class Table;
}

namespace vessa {

// The fields of an open rate table that place a record and those that hold
// rates, found once for a pass over its records. A place field the table
// lacks is null and reads as blank.
struct RateTableFields {
    const tables::FieldInfo* key = nullptr;
    const tables::FieldInfo* country = nullptr;
    const tables::FieldInfo* pounds = nullptr;
    const tables::FieldInfo* zone = nullptr;
    const tables::FieldInfo* weight = nullptr;
    std::vector<RateColumn> columns;  // the numeric fields a rate column's name names
    std::vector<const tables::FieldInfo*> rateFields;  // the same, as fields
};

// Fails when the table has no KEY field: it is then not a rate table.
tables::Result<RateTableFields> findRateTableFields(const tables::Table& table,
                                                    const std::string& dbfPath);

}  // namespace vessa
