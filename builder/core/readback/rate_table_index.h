// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "readback/file_stamp.h"
#include "readback/rate_table_reader.h"
#include "tables/status.h"
#include "tables/table_date.h"
#include "tables/table_options.h"

namespace vessa {

// The records of one country and unit, in record order, as compact columns:
// where each lies in the table, its zone and weight. The rates stay in the
// table; what the part keeps of them is which rate columns hold one in some
// record of it, for the choices it offers.
struct IndexedPart {
    std::string country;
    bool pounds = false;
    std::vector<uint32_t> recnos;
    std::vector<int32_t> zones;
    std::vector<int32_t> weights;
    std::vector<bool> columnsWithRates;  // one a rate column

    size_t size() const { return recnos.size(); }
};

// What a viewer keeps of a rate table instead of its records: enough to
// offer its choices and to read one rate card back by record number.
struct RateTableIndex {
    std::vector<RateColumn> columns;
    tables::TableDate lastUpdate;  // the header's date of the last change
    size_t records = 0;            // every record but the deleted ones
    FileStamp stamp;               // the table file as it was read
    // By country, then unit; a country and unit without a rate has none, and
    // a record without a rate is left out until its part has one.
    std::map<std::pair<std::string, bool>, IndexedPart> parts;

    // None when the table holds no rate of that country and unit.
    const IndexedPart* part(const std::string& country, bool pounds) const;
    // The bytes the index holds in memory.
    size_t bytes() const;
};

// Told, on the thread that reads the index, how many of the table's records
// were read so far, of how many; answers false to stop the read.
using IndexProgress = std::function<bool(uint32_t read, uint32_t total)>;

// Reads a rate table once, record after record, into its index. `options`
// should open it read-only; the .cdx is not opened. A large table is read in
// up to `threads` stretches side by side, each through a table opened for it
// while the first holds the lock. Fails as readRateTable does, and when
// `progress` stops it.
tables::Result<RateTableIndex> indexRateTable(const std::string& dbfPath,
                                              tables::TableOptions options,
                                              const IndexProgress& progress = {},
                                              unsigned threads = 1);

}  // namespace vessa
