// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "readback/rate_table_reader.h"

namespace vessa {

// One rate of a record both tables hold that is not the same in both. None
// stands for a blank field and for a column the table lacks alike.
struct RateChange {
    enum class Kind { Rose, Fell, Appeared, Vanished };
    std::string key;
    std::string column;
    std::optional<double> oldRate;
    std::optional<double> newRate;

    Kind kind() const;
};

// What changed in one rate column, that is one service and rate kind. The
// rates of a record only one table holds count as appeared or vanished.
struct ColumnTally {
    std::string column;
    std::string servicePrefix;  // "LUN_", or empty for the bare columns
    std::string kind;
    long rose = 0;
    long fell = 0;
    long appeared = 0;
    long vanished = 0;
    // The rise or fall of most percent, signed; none when no rate rose or fell
    // from a rate other than 0.
    std::optional<double> largestPercent;

    bool unchanged() const { return rose + fell + appeared + vanished == 0; }
    // Adds one change, weighing its percent against the largest so far.
    void count(const RateChange& change);
    // Adds another tally's counts, as for a total.
    void add(const ColumnTally& other);
};

// How the new table differs from the old one, record by record on KEY.
struct RateTableDiff {
    std::vector<std::string> columnsOnlyInOld;
    std::vector<std::string> columnsOnlyInNew;
    std::vector<std::string> keysOnlyInOld;  // in key order, as are the lists below
    std::vector<std::string> keysOnlyInNew;
    std::vector<RateChange> changes;  // by key, then in column order
    // Keys held by more than one record of a table: the first record is compared.
    std::vector<std::string> keysRepeatedInOld;
    std::vector<std::string> keysRepeatedInNew;
    // Every column of either table, the old table's first, in table order.
    std::vector<ColumnTally> tallies;

    bool sameRates() const
    {
        return keysOnlyInOld.empty() && keysOnlyInNew.empty() && changes.empty();
    }
};

RateTableDiff diffRateTables(const RateTableContents& oldTable, const RateTableContents& newTable);

// The parts of a comparison, for one that reads its tables key by key.

// A rate column of either table and where it lies in each, kNoColumn in the
// table that lacks it.
constexpr size_t kNoColumn = static_cast<size_t>(-1);
struct ColumnPair {
    const RateColumn* column;
    size_t oldIndex;
    size_t newIndex;
};
// The columns of both tables, the old table's first, in table order; those
// only one table has are noted in `diff`, which gets a tally for each pair.
std::vector<ColumnPair> pairColumns(const std::vector<RateColumn>& oldColumns,
                                    const std::vector<RateColumn>& newColumns, RateTableDiff& diff);

using RecordRates = std::vector<std::optional<double>>;
// Whether the rates of one key differ: either may be null, for a key only
// the other table holds.
bool ratesDiffer(const RecordRates* oldRates, const RecordRates* newRates,
                 const std::vector<ColumnPair>& columns);
// Counts each rate of one key that differs in `tallies` (by pair) and, when
// both tables hold the key, hands it to `changed`.
void compareRates(std::string_view key, const RecordRates* oldRates, const RecordRates* newRates,
                  const std::vector<ColumnPair>& columns, std::vector<ColumnTally>& tallies,
                  const std::function<void(RateChange&&)>& changed);

}  // namespace vessa
