// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "cdx/cdx_node.h"
#include "cdx/cdx_node_store.h"
#include "tables/status.h"

namespace tables::cdx {

// Writes a whole tree bottom-up from entries given in ascending order: full
// leaves, then one interior level after another, siblings chained, the single
// top node marked as root. Pages come from the store's free list first.
class TreeBuilder {
public:
    TreeBuilder(NodeStore& store, uint16_t keyLength, char pad);

    // Requires: (key, recno) above the previous entry; key is keyLength bytes.
    Status add(std::string_view key, uint32_t recno);
    // Writes the remaining nodes; the root's page.
    Result<uint32_t> finish();

private:
    struct Level {
        Node node;  // the node being filled; its page is already allocated
        bool open = false;
        size_t written = 0;  // nodes of this level already on disk
    };
    Status addTo(size_t level, std::string_view key, uint32_t recno, uint32_t child);
    Status open(size_t level, uint32_t left);
    Status write(Node& node);

    NodeStore& m_store;
    uint16_t m_keyLength;
    char m_pad;
    std::vector<Level> m_levels;
};

}  // namespace tables::cdx
