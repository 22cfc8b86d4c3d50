// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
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

}  // namespace vessa
