// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "readback/rate_table_diff.h"
#include "tables/status.h"

namespace vessa {

// How the new table differs from the old one, as a report reads it: in
// parts, each in key order, that a comparison of large tables reads again
// from the tables when asked rather than holding them.
class RateDiffListing {
public:
    enum class Keys { OnlyInOld, OnlyInNew, RepeatedInOld, RepeatedInNew };
    virtual ~RateDiffListing() = default;

    virtual const std::vector<std::string>& columnsOnlyInOld() const = 0;
    virtual const std::vector<std::string>& columnsOnlyInNew() const = 0;
    virtual bool sameRates() const = 0;
    // Hands over the keys of one list in key order (RateTableDiff says what each holds).
    virtual tables::Status forEachKey(Keys list,
                                      const std::function<void(std::string_view)>& take) = 0;
    // Hands over every changed rate, by key, then in column order.
    virtual tables::Status forEachChange(const std::function<void(const RateChange&)>& take) = 0;
    // Every column of either table; complete once forEachChange() has run.
    virtual const std::vector<ColumnTally>& tallies() const = 0;
};

// The listing of a diff held whole in memory.
class HeldRateDiff final : public RateDiffListing {
public:
    explicit HeldRateDiff(const RateTableDiff& diff) : m_diff(diff) {}

    const std::vector<std::string>& columnsOnlyInOld() const override
    {
        return m_diff.columnsOnlyInOld;
    }
    const std::vector<std::string>& columnsOnlyInNew() const override
    {
        return m_diff.columnsOnlyInNew;
    }
    bool sameRates() const override { return m_diff.sameRates(); }
    tables::Status forEachKey(Keys list,
                              const std::function<void(std::string_view)>& take) override;
    tables::Status forEachChange(const std::function<void(const RateChange&)>& take) override;
    const std::vector<ColumnTally>& tallies() const override { return m_diff.tallies; }

private:
    const RateTableDiff& m_diff;
};

}  // namespace vessa
