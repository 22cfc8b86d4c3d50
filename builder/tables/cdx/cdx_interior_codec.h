// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "cdx/cdx_node.h"
#include "tables/status.h"

namespace tables::cdx {

// Interior pages: fixed-size entries of full key, record number and child page
// (both big-endian). Layout: see docs/index_format.md, "Interior node".
Status decodeInterior(const uint8_t* bytes, uint16_t keyLength, Node& node);
void encodeInterior(const Node& node, uint8_t* bytes);

}  // namespace tables::cdx
