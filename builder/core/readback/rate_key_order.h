// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "readback/rate_record_fields.h"
#include "tables/status.h"

namespace tables {
class Table;
}

namespace vessa {

// One key of a rate table: its first live record in record order, and how
// many live records hold the key.
struct KeyedRecord {
    std::string key;  // the KEY field without its trailing blanks and NULs
    uint32_t recno = 0;
    uint32_t holders = 0;
    std::string bytes;  // the record's bytes, deletion flag first, as the table holds them
    // The record's rates, in the order of RateRecordFields::columns; read
    // only when asked (KeyedRateTable::readAgain), as most comparisons of
    // two records end with their bytes.
    std::vector<std::optional<double>> rates;
};

// The live (not deleted) records of a rate table, key by key in the order of
// the keys without their trailing blanks and NULs, each key once.
class RateKeyOrder {
public:
    virtual ~RateKeyOrder() = default;
    // The next key into `next`; false past the last one. Fails with the
    // table's reason, or with Status::unsupported when the order cannot go
    // on (see tagKeyOrder).
    virtual tables::Result<bool> next(KeyedRecord& next) = 0;
};

// Through the table's KEY tag, which must be chosen, sound (the verifier
// passed it) and of the expression KEY, in ascending order, without a filter,
// with repeated keys: its order is that of the keys padded with blanks. That
// is the order of the keys without their trailing blanks unless a key holds a
// byte below a blank; the first such key ends the walk with
// Status::unsupported, for the caller to take sortedKeyOrder() instead. The
// table's current record moves.
std::unique_ptr<RateKeyOrder> tagKeyOrder(tables::Table& table, const RateRecordFields& fields);

// From the keys of every record read once in record order and sorted, some
// 20 bytes a record, for a table whose index cannot be used. Fails with the
// table's reason when a record cannot be read.
tables::Result<std::unique_ptr<RateKeyOrder>> sortedKeyOrder(tables::Table& table,
                                                             const RateRecordFields& fields);

// No keys at all: a table that is not there.
std::unique_ptr<RateKeyOrder> noKeyOrder();

}  // namespace vessa
