// SPDX-License-Identifier: MIT
#include "readback/rate_table_fields.h"

#include "layout/rate_columns.h"
#include "tables/table.h"

namespace vessa {

// Looks up by name the fields that a pass over a rate table needs. Only KEY is required; the other
// place fields may come back null. The result borrows its fields from the table, which must
// outlive it.
tables::Result<RateTableFields> findRateTableFields(const tables::Table& table,
                                                    const std::string& dbfPath)
{
    RateTableFields fields;
    fields.key = table.findField("KEY");
    if (fields.key == nullptr) {
        return tables::Status::invalidArgument(dbfPath +
                                               " is not a rate table: it has no KEY field");
    }
    fields.country = table.findField("COUNTRY");
    fields.pounds = table.findField("LB");
    fields.zone = table.findField("ZONE");
    fields.weight = table.findField("WEIGHT");
    for (const tables::FieldInfo& field : table.layout().fields()) {
        // A field of another type is passed over even when its name is that of a rate column.
        if (field.type != 'N' && field.type != 'F') continue;
        if (auto named = rateColumnNamed(field.name)) {
            // Both lists grow together, so the same index means the same column in each.
            fields.columns.push_back(
                {field.name, named->servicePrefix, named->kind, field.decimals});
            fields.rateFields.push_back(&field);
        }
    }
    return fields;
}

}  // namespace vessa
