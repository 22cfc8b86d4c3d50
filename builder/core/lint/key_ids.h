// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vessa {

// A number for each distinct text, from 0 up in the order they come: the
// texts' bytes side by side and a table of numbers open to them, some 30
// bytes a text of a record key's length.
class KeyIds {
public:
    uint32_t idOf(std::string_view key);
    size_t size() const { return m_starts.size() - 1; }

private:
    std::string_view keyOf(uint32_t id) const
    {
        return std::string_view(m_bytes).substr(m_starts[id], m_starts[id + 1] - m_starts[id]);
    }
    void grow();

    std::string m_bytes;                  // every key, one after the other
    std::vector<uint64_t> m_starts{0};    // where key i begins; and where the last one ends
    std::vector<uint32_t> m_slots{0, 0};  // id + 1 of the key hashed there, 0 for none
};

}  // namespace vessa
