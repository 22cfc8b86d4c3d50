// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tables/status.h"
#include "tables/table_date.h"
#include "tables/table_options.h"

namespace vessa {

// A numeric field of the rate table that holds rates, such as LUN_SGL or PKG.
struct RateColumn {
    std::string name;
    std::string servicePrefix;  // "LUN_", or empty for the bare columns
    std::string kind;           // SGL MTL PKG MIN ENV PAK
    int decimals = 0;           // the places the field stores
};

// One record of a rate table: where it belongs and the rates it holds.
struct RateRecord {
    std::string key;  // without its trailing blanks
    std::string country;
    bool pounds = false;
    int zone = 0;
    int weight = 0;
    // One entry a rate column, in the order of RateTableContents::columns;
    // none where no rate is stored: a blank field, as in a record no file
    // gave that rate, or 0 or less, which the builder never stores as a rate
    // (a rate file's zero writes nothing, and the multi-piece pass clears the
    // single-piece columns with 0).
    std::vector<std::optional<double>> rates;
};

struct RateTableContents {
    std::vector<RateColumn> columns;
    std::vector<RateRecord> records;  // in record order; deleted records left out
    tables::TableDate lastUpdate;     // the header's date of the last change
};

// Reads a whole rate table. `options` should open it read-only; the index is
// not needed and not opened. Fails with the table's reason when it cannot be
// opened or read, and when it lacks the KEY field of the rate layout.
tables::Result<RateTableContents> readRateTable(const std::string& dbfPath,
                                                tables::TableOptions options);

}  // namespace vessa
