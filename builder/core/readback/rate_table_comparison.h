// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "readback/keyed_rate_table.h"
#include "readback/rate_diff_listing.h"

namespace vessa {

// Two rate tables compared key by key, both read in key order side by side
// (KeyedRateTable) rather than whole: the result is that of diffRateTables()
// over both tables read whole. What it keeps between the comparison and its
// listing is the record numbers the listing reads again: one a key only one
// table holds or more than one record holds, two a key whose rates changed.
class RateTableComparison final : public RateDiffListing {
public:
    static tables::Result<std::unique_ptr<RateTableComparison>> compare(
        std::unique_ptr<KeyedRateTable> oldTable, std::unique_ptr<KeyedRateTable> newTable);

    const std::vector<std::string>& columnsOnlyInOld() const override
    {
        return m_outline.columnsOnlyInOld;
    }
    const std::vector<std::string>& columnsOnlyInNew() const override
    {
        return m_outline.columnsOnlyInNew;
    }
    bool sameRates() const override;
    tables::Status forEachKey(Keys list,
                              const std::function<void(std::string_view)>& take) override;
    tables::Status forEachChange(const std::function<void(const RateChange&)>& take) override;
    const std::vector<ColumnTally>& tallies() const override { return m_tallies; }

private:
    RateTableComparison(std::unique_ptr<KeyedRateTable> oldTable,
                        std::unique_ptr<KeyedRateTable> newTable);
    // Walks both tables once; Status::unsupported from a tag the walk must leave.
    tables::Status walk();
    tables::Status walkThrough(RateKeyOrder& oldOrder, RateKeyOrder& newOrder);
    // Passes on why the walk of `table` stopped, leaving its tag when that
    // is what cannot go on.
    tables::Status leaveTagAfter(tables::Status why, KeyedRateTable& table);
    void takeOnlyOne(const KeyedRecord& record, bool inOld);
    bool sameRatesByBytes(const KeyedRecord& oldRecord, const KeyedRecord& newRecord) const;
    // Both records of a key read again, with the rates of the columns whose
    // bytes differ: the others are none in both, the same as far as a
    // comparison goes.
    tables::Status readPair(uint32_t oldRecno, uint32_t newRecno, KeyedRecord& oldAt,
                            KeyedRecord& newAt);
    // After the walk, from the records read again: the tallies of the keys
    // only one table holds, and whether records of different bytes hold
    // different rates.
    tables::Status settle();

    std::unique_ptr<KeyedRateTable> m_old;
    std::unique_ptr<KeyedRateTable> m_new;
    RateTableDiff m_outline;  // the columns and the tallies of the keys only one table holds
    std::vector<ColumnPair> m_columns;
    std::vector<uint32_t> m_onlyInOld;  // record numbers, in key order, as are the lists below
    std::vector<uint32_t> m_onlyInNew;
    std::vector<uint32_t> m_repeatedInOld;
    std::vector<uint32_t> m_repeatedInNew;
    // Old and new record of each key whose bytes differ, from the first
    // whose rates differ on: empty when no rate changed.
    std::vector<std::pair<uint32_t, uint32_t>> m_changed;
    std::vector<ColumnTally> m_tallies;
    bool m_leftTag = false;  // by the last walk, which is then made again
};

}  // namespace vessa
