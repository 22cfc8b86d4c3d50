// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "cdx/cdx_format.h"
#include "tables/status.h"

namespace tables::cdx {

// The 1024-byte header of a tree: the file header (tag directory) or a tag's.
// Layout: see docs/index_format.md, "Headers".
struct TreeHeader {
    uint32_t root = 0;
    uint32_t freeList = 0;  // file header only
    uint16_t keyLength = 0;
    uint8_t options = 0;
    bool descending = false;
    std::string expression;
    std::string filter;
};

// Checks lengths, pool and root pointer against the file size.
Result<TreeHeader> decodeHeader(const uint8_t* bytes, uint64_t fileSize);
// The file header: tag directory rooted at `root`, empty pool.
void encodeFileHeader(uint32_t root, uint32_t freeList, uint8_t* bytes);
// A tag header; fails when the texts do not fit the expression pool.
Status encodeTagHeader(const TreeHeader& header, uint8_t* bytes);

}  // namespace tables::cdx
