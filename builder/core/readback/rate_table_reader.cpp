// SPDX-License-Identifier: MIT
#include "readback/rate_table_reader.h"

#include <memory>

#include "readback/rate_record_fields.h"
#include "tables/table.h"

namespace vessa {

// Reads every record from the first to the last into memory, after the header's date and the rate
// columns, and leaves out the deleted ones. The first failure ends the read with its status, so a
// caller gets no partly filled contents.
tables::Result<RateTableContents> readRateTable(const std::string& dbfPath,
                                                tables::TableOptions options)
{
    // Replaces what the caller set.
    options.withoutIndex = options.readOnly;
    auto opened = tables::Table::open(dbfPath, options);
    if (!opened.ok()) return opened.status();
    tables::Table& table = *opened.value();

    const auto fields = RateRecordFields::of(table);
    if (!fields.ok()) return fields.status();
    RateTableContents contents;
    contents.lastUpdate = table.lastUpdate();
    contents.columns = fields.value().columns();

    // Deleted records count here too, so this is an upper bound.
    contents.records.reserve(table.recordCount());
    for (uint32_t recno = 1; recno <= table.recordCount(); ++recno) {
        const auto moved = table.go(recno);
        if (!moved.ok()) return moved.status();
        // The move can succeed without reaching a record, which counts as corruption.
        if (!moved.value()) {
            return tables::Status::corruption(dbfPath + ": record " + std::to_string(recno) +
                                              " cannot be read");
        }
        if (table.isDeleted()) continue;
        contents.records.push_back(fields.value().read(table));
    }
    return contents;
}

}  // namespace vessa
