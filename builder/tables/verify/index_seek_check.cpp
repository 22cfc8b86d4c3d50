// SPDX-License-Identifier: MIT
#include "verify/index_seek_check.h"

#include <string>
#include <unordered_set>

#include "verify/index_key_text.h"

namespace tables::verify {

namespace {

// Whether seeking `key` and stepping over the entries with that key reaches `recno`.
bool seekReaches(IndexTag& tag, std::string_view key, uint32_t recno, uint32_t records)
{
    // A seek that fails and a seek that finds nothing both answer false; the caller reports either
    // as a record not found.
    const auto sought = tag.seek(key);
    if (!sought.ok() || !sought.value()) return false;
    IndexEntry entry{std::string(key), *sought.value()};
    // No more than `records` entries can rightly share a key, so the bound ends the search even if
    // next() keeps leading back to entries already met.
    for (uint32_t steps = 0; steps <= records; ++steps) {
        if (entry.recno == recno) return true;
        auto next = tag.next(entry);
        if (!next.ok() || !next.value() || next.value()->key != key) return false;
        entry = *next.value();
    }
    return false;
}

// Whether seeking `key` lands on a record whose fields give that key.
bool seekLandsOnKey(IndexTag& tag, std::string_view key, const ExpectedKeys& expected)
{
    const auto sought = tag.seek(key);
    if (!sought.ok() || !sought.value()) return false;
    // The record number comes from the index, so its range is tested before includes() and keyOf()
    // use it to address their arrays.
    const uint32_t landed = *sought.value();
    return landed >= 1 && landed <= expected.records() && expected.includes(landed) &&
           expected.keyOf(landed) == key;
}

}  // namespace

// A unique tag is sought once per distinct key and may land on another record with that key. Other
// tags are sought once per included record, and that very record must be reached.
long checkSeeks(IndexTag& tag, const ExpectedKeys& expected, TagProblems& problems)
{
    const bool character = tag.keyType() == 'C';
    long found = 0;
    std::unordered_set<std::string_view> sought;  // unique tags: each key once
    for (uint32_t recno = 1; recno <= expected.records(); ++recno) {
        if (!expected.includes(recno)) continue;
        const std::string_view key = expected.keyOf(recno);
        if (tag.unique()) {
            // If records 2 and 5 share a key, only 2 leads to a seek, and a problem names record
            // 2. The set holds views into `expected`, which outlives it.
            if (!sought.insert(key).second) continue;
            if (seekLandsOnKey(tag, key, expected))
                ++found;
            else
                problems.add("key " + showKey(key, character) + " of record " +
                             std::to_string(recno) + " is not found by a seek");
        } else if (seekReaches(tag, key, recno, expected.records())) {
            ++found;
        } else {
            problems.add("record " + std::to_string(recno) + " is not found by seeking " +
                         showKey(key, character));
        }
    }
    return found;
}

}  // namespace tables::verify
