// SPDX-License-Identifier: MIT
#include "readback/rate_diff_listing.h"

namespace vessa {

// Hands out the lists of a diff already in memory, one callback per entry and in the order they
// are held. No table is read, so both walks end in ok. The diff is held by reference and must
// outlive the listing.
tables::Status HeldRateDiff::forEachKey(Keys list,
                                        const std::function<void(std::string_view)>& take)
{
    const std::vector<std::string>* keys = &m_diff.keysOnlyInOld;
    if (list == Keys::OnlyInNew) keys = &m_diff.keysOnlyInNew;
    if (list == Keys::RepeatedInOld) keys = &m_diff.keysRepeatedInOld;
    if (list == Keys::RepeatedInNew) keys = &m_diff.keysRepeatedInNew;
    for (const std::string& key : *keys) take(key);
    return tables::Status::ok();
}

tables::Status HeldRateDiff::forEachChange(const std::function<void(const RateChange&)>& take)
{
    for (const RateChange& change : m_diff.changes) take(change);
    return tables::Status::ok();
}

}  // namespace vessa
