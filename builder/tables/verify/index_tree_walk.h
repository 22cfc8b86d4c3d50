// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "storage/paged_file.h"
#include "verify/index_page_claims.h"

namespace tables::verify {

// One tree of an index file: a tag's, or the tag directory.
struct TreeShape {
    uint32_t root = 0;
    uint16_t keyLength = 0;
    char pad = ' ';             // fills a key's tail: space, or NUL for numeric and date keys
    bool characterKeys = true;  // how problems show the keys
    uint32_t part = 0;          // the tree's part in the page claims
};

// Hears what a tree walk finds.
class TreeVisitor {
public:
    virtual ~TreeVisitor() = default;
    virtual void problem(std::string text) = 0;
    // Every leaf entry of the nodes that could be read, in stored order.
    virtual void entry(std::string_view key, uint32_t recno) = 0;
};

// Walks every node of the tree once, from the root down and left to right,
// claiming its page, and checks each node and how it fits the others: kinds
// and root mark, key counts and a leaf's free space, order within the node
// and after the node before it on its level, sibling links, the parent's
// entry for it, all leaves at one depth, the depth bounded. A node that
// cannot be read or decoded is a problem, and its subtree is not walked.
void walkTree(PagedFile& file, const TreeShape& tree, PageClaims& claims, TreeVisitor& visitor);

}  // namespace tables::verify
