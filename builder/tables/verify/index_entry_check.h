// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "verify/index_expected_keys.h"
#include "verify/index_problem_log.h"
#include "verify/index_tree_walk.h"

namespace tables::verify {

// Compares a tag's entries, as its tree walk hands them over in stored order,
// with what the records call for: each record the tag takes under the key
// its fields give, once, and no other entry; a unique tag holds each key
// once, for the lowest record with it.
class EntryCheck final : public TreeVisitor {
public:
    EntryCheck(const ExpectedKeys& expected, bool unique, bool characterKeys,
               TagProblems& problems);

    void problem(std::string text) override { m_problems.add(std::move(text)); }
    void entry(std::string_view key, uint32_t recno) override;
    // After the walk: what the tag lacks, and its key count.
    void finish();

    uint64_t held() const { return m_held; }
    uint64_t wanted() const
    {
        return m_unique ? m_firstWithKey.size() : m_expected.includedCount();
    }

private:
    // A unique tag's key: the lowest record that has it, and whether the tag holds the key.
    struct KeyHolder {
        uint32_t recno = 0;
        bool held = false;
    };
    std::string show(std::string_view key) const;

    const ExpectedKeys& m_expected;
    bool m_unique;
    bool m_characterKeys;
    TagProblems& m_problems;
    uint64_t m_held = 0;
    std::vector<uint8_t> m_seen;  // by record - 1
    std::string m_previous;
    bool m_hasPrevious = false;
    // Unique tags only; the keys are views of the expected keys.
    std::unordered_map<std::string_view, KeyHolder> m_firstWithKey;
};

}  // namespace tables::verify
