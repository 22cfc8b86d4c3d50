// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "cdx/cdx_node.h"
#include "tables/status.h"

namespace tables::cdx {

// Compact leaf pages: bit-packed entries from the front, compressed key bytes
// from the back. Layout: see docs/index_format.md, "Leaf node".

// Fills the entries of `node` (header fields already set) from a leaf page.
Status decodeLeaf(const uint8_t* bytes, uint16_t keyLength, char pad, Node& node);
// Writes the leaf part of the page (bytes 12..511) at the narrowest entry
// width that holds the node's record numbers. Requires: the node fits.
void encodeLeaf(const Node& node, uint8_t* bytes);

}  // namespace tables::cdx
