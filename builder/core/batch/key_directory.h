// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vessa {

// The record of each key that a run has sought in the rate table or appended
// to it, so that a key is sought once per run rather than once per cell: one
// record takes rates from many files and columns. What it holds stays true
// while nothing but the run writes the table and the table's seeks go by its
// KEY field as it stands (xbase::d4seeksByField), which its user checks.
// Started over a table without records it is complete: every record there
// is was appended by the run, so a key it does not know is in no record.
class KeyDirectory {
public:
    // Forgets every key; `complete` when the table holds no record.
    void startOver(bool complete)
    {
        m_short.clear();
        m_long.clear();
        m_complete = complete;
    }
    bool complete() const { return m_complete; }

    // The record of a key given by its short number (shortRateKeyNumber) or
    // by its text, any other key; 0 when the directory does not know it.
    uint32_t find(uint32_t shortNumber) const
    {
        return shortNumber < m_short.size() ? m_short[shortNumber] : 0;
    }
    uint32_t find(const std::string& key) const
    {
        const auto found = m_long.find(key);
        return found == m_long.end() ? 0 : found->second;
    }
    void note(uint32_t shortNumber, uint32_t recno)
    {
        // Grown in steps as the numbers come, so that a run over one
        // country and unit keeps a small part of the numbers' range.
        constexpr size_t kStep = size_t(1) << 16;
        if (shortNumber >= m_short.size()) m_short.resize((shortNumber / kStep + 1) * kStep, 0);
        m_short[shortNumber] = recno;
    }
    void note(const std::string& key, uint32_t recno) { m_long[key] = recno; }

    // Learns a key of a table whose seeks go by its KEY field, from an index
    // known to agree with its records, read off record `recno` (its key as
    // stored, without trailing blanks, and its short number when it has
    // one): the first record of a key is what a seek finds, later ones are
    // not. Started over as complete, the directory learns every record so.
    void learn(std::string_view key, std::optional<uint32_t> number, uint32_t recno);

private:
    std::vector<uint32_t> m_short;  // by short number; 0 where not known
    std::unordered_map<std::string, uint32_t> m_long;
    bool m_complete = false;
};

}  // namespace vessa
