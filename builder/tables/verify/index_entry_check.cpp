// SPDX-License-Identifier: MIT
#include "verify/index_entry_check.h"

#include "verify/index_key_text.h"

namespace tables::verify {

// Compares the entries of an index tag with the keys that its records should have. For a unique
// tag the constructor notes the lowest included record of each key, as emplace() keeps the first
// one entered. entry() then takes each key the tag holds and marks what it meets, and finish()
// comes last to report what was not met. Keys must arrive in tag order, since a repeated key in a
// unique tag is noticed only right after its equal.
EntryCheck::EntryCheck(const ExpectedKeys& expected, bool unique, bool characterKeys,
                       TagProblems& problems)
    : m_expected(expected),
      m_unique(unique),
      m_characterKeys(characterKeys),
      m_problems(problems),
      m_seen(expected.records(), 0)
{
    if (!m_unique) return;
    for (uint32_t recno = 1; recno <= expected.records(); ++recno)
        if (expected.includes(recno))
            m_firstWithKey.emplace(expected.keyOf(recno), KeyHolder{recno});
}

std::string EntryCheck::show(std::string_view key) const
{
    return showKey(key, m_characterKeys);
}

void EntryCheck::entry(std::string_view key, uint32_t recno)
{
    ++m_held;
    if (m_unique && m_hasPrevious && key == m_previous)
        problem("unique tag holds key " + show(key) + " twice");
    m_previous.assign(key);
    m_hasPrevious = true;
    if (m_unique) {
        // Marked before the record number is tested, so that a key held under the wrong record is
        // not also reported as missing by finish().
        const auto holder = m_firstWithKey.find(key);
        if (holder != m_firstWithKey.end()) holder->second.held = true;
    }

    const std::string where = "record " + std::to_string(recno);
    // Has to come before m_seen is indexed, which has one element per record, with record 1 at 0.
    if (recno < 1 || recno > m_expected.records()) {
        problem("points at " + where + ", outside the table");
        return;
    }
    if (m_seen[recno - 1]) problem(where + " has more than one key");
    m_seen[recno - 1] = 1;
    if (!m_expected.includes(recno)) {
        problem(where + " is in the tag, but its filter leaves it out");
        return;
    }
    const std::string_view wanted = m_expected.keyOf(recno);
    if (wanted != key) {
        problem(where + " is under key " + show(key) + ", but its fields give " + show(wanted));
        return;
    }
    if (m_unique) {
        // at() finds the key because the constructor entered that of every included record. If
        // records 3 and 7 share a key, only 3 may hold it.
        const uint32_t lowest = m_firstWithKey.at(wanted).recno;
        if (lowest != recno)
            problem(where + " holds key " + show(key) + " of the unique tag, but record " +
                    std::to_string(lowest) + " is the lowest with it");
    }
}

void EntryCheck::finish()
{
    for (uint32_t recno = 1; recno <= m_expected.records(); ++recno) {
        if (!m_expected.includes(recno)) continue;
        const std::string_view key = m_expected.keyOf(recno);
        if (m_unique) {
            const KeyHolder& holder = m_firstWithKey.at(key);
            // Only the lowest record answers for a shared key, so its absence is reported once.
            if (holder.recno == recno && !holder.held)
                problem("key " + show(key) + " of record " + std::to_string(recno) + " is missing");
        } else if (!m_seen[recno - 1]) {
            problem("record " + std::to_string(recno) + " (key " + show(key) + ") has no key");
        }
    }
    // m_held counts every call of entry(), even those whose record lies outside the table.
    if (m_held != wanted())
        problem("holds " + std::to_string(m_held) + " keys, the records call for " +
                std::to_string(wanted()));
}

}  // namespace tables::verify
