// SPDX-License-Identifier: MIT
#include "readback/rate_table_reader.h"

#include <memory>

#include "layout/rate_columns.h"
#include "tables/table.h"

namespace vessa {

namespace {

// The fields of the rate layout that place a record, found once.
struct PlaceFields {
    // The one field a table must have: readRateTable refuses the table before any record is read
    // if it is null. The other four may be null, and readRecord then leaves the record's default
    // values.
    const tables::FieldInfo* key;
    const tables::FieldInfo* country;
    const tables::FieldInfo* pounds;
    const tables::FieldInfo* zone;
    const tables::FieldInfo* weight;
};

RateRecord readRecord(const tables::Table& table, const PlaceFields& place,
                      const std::vector<const tables::FieldInfo*>& rateFields)
{
    RateRecord record;
    record.key = std::string(table.text(*place.key));
    if (place.country) record.country = std::string(table.text(*place.country));
    if (place.pounds) record.pounds = table.logical(*place.pounds);
    // The cast drops any fraction of the stored number.
    if (place.zone) record.zone = static_cast<int>(table.number(*place.zone));
    if (place.weight) record.weight = static_cast<int>(table.number(*place.weight));
    record.rates.reserve(rateFields.size());
    for (const tables::FieldInfo* field : rateFields) {
        const double rate = table.number(*field);
        // Pushes an entry even when there is no rate, so that an index into rates always means the
        // same index into the columns.
        record.rates.push_back(rate > 0 ? std::optional<double>(rate) : std::nullopt);
    }
    return record;
}

}  // namespace

tables::Result<RateTableContents> readRateTable(const std::string& dbfPath,
                                                tables::TableOptions options)
{
    // Overrides whatever the caller set: the index is left out exactly when the table is opened
    // read-only. The options are a copy, so the caller's own stay as they were.
    options.withoutIndex = options.readOnly;
    auto opened = tables::Table::open(dbfPath, options);
    if (!opened.ok()) return opened.status();
    tables::Table& table = *opened.value();

    const PlaceFields place{table.findField("KEY"), table.findField("COUNTRY"),
                            table.findField("LB"), table.findField("ZONE"),
                            table.findField("WEIGHT")};
    if (place.key == nullptr) {
        return tables::Status::invalidArgument(dbfPath +
                                               " is not a rate table: it has no KEY field");
    }
    RateTableContents contents;
    contents.lastUpdate = table.lastUpdate();
    std::vector<const tables::FieldInfo*> rateFields;
    for (const tables::FieldInfo& field : table.layout().fields()) {
        // The type is tested before the name, so a field of another type is no rate column even if
        // its name would fit.
        if (field.type != 'N' && field.type != 'F') continue;
        if (auto named = rateColumnNamed(field.name)) {
            // The column and its field are added together; readRecord relies on both lists having
            // the same order.
            contents.columns.push_back(
                {field.name, named->servicePrefix, named->kind, field.decimals});
            rateFields.push_back(&field);
        }
    }

    // The count includes deleted records, so this may reserve more than is used.
    contents.records.reserve(table.recordCount());
    // Record numbers start at 1 and run up to and including the count.
    for (uint32_t recno = 1; recno <= table.recordCount(); ++recno) {
        const auto moved = table.go(recno);
        if (!moved.ok()) return moved.status();
        // A move can fail with a status or come back false. Both end the read with an error, so a
        // caller doesn't get a table with records silently left out.
        if (!moved.value()) {
            return tables::Status::corruption(dbfPath + ": record " + std::to_string(recno) +
                                              " cannot be read");
        }
        if (table.isDeleted()) continue;
        contents.records.push_back(readRecord(table, place, rateFields));
    }
    return contents;
}

}  // namespace vessa
