// SPDX-License-Identifier: MIT
#include "cdx/cdx_tree_builder.h"

#include <string>

namespace tables::cdx {

// Builds a B+-tree in one pass, holding one unfinished node per level in m_levels. add() appends
// to the leaf at level 0; when a node overflows, addTo() writes it out and hands its last key,
// record number and page to the level above, which may overflow in turn. finish() then closes the
// remaining nodes from the leaves upward and returns the root's page, so it comes after the last
// add().
TreeBuilder::TreeBuilder(NodeStore& store, uint16_t keyLength, char pad)
    : m_store(store), m_keyLength(keyLength), m_pad(pad)
{
}

Status TreeBuilder::open(size_t level, uint32_t left)
{
    if (m_levels.size() <= level) m_levels.resize(level + 1);
    Result<uint32_t> page = m_store.allocatePage();
    if (!page.ok()) return page.status();
    Node& node = m_levels[level].node;
    node = Node{};
    node.page = page.value();
    node.leaf = level == 0;
    node.keyLength = m_keyLength;
    node.pad = m_pad;
    node.left = left;
    m_levels[level].open = true;
    return Status::ok();
}

Status TreeBuilder::write(Node& node)
{
    uint8_t bytes[kPageSize];
    encodeNode(node, bytes);
    return m_store.file().write(node.page, bytes, kPageSize);
}

Status TreeBuilder::add(std::string_view key, uint32_t recno)
{
    // Parent entries reuse record numbers that passed here, so addTo() needs no check of its own.
    if (entryBytesFor(recno, m_keyLength) == 0) {
        return Status::invalidArgument("record number " + std::to_string(recno) +
                                       " is too large for the index");
    }
    return addTo(0, key, recno, 0);
}

Status TreeBuilder::addTo(size_t level, std::string_view key, uint32_t recno, uint32_t child)
{
    if (m_levels.size() <= level || !m_levels[level].open)
        TABLES_RETURN_IF_ERROR(open(level, kNoPage));
    Node& node = m_levels[level].node;
    node.insertEntry(node.count(), key, recno, child);
    if (!node.overflows()) return Status::ok();
    // Full: close this node without the new entry and start its right sibling with it.
    node.eraseEntry(node.count() - 1);
    Node full = std::move(node);
    // The sibling's page is allocated before the full node is written, since full.right must name
    // it on disk.
    TABLES_RETURN_IF_ERROR(open(level, full.page));
    full.right = m_levels[level].node.page;
    TABLES_RETURN_IF_ERROR(write(full));
    ++m_levels[level].written;
    TABLES_RETURN_IF_ERROR(
        addTo(level + 1, full.key(full.count() - 1), full.recnos.back(), full.page));
    // Fetched again: addTo() may have added a level and resized m_levels, which leaves the earlier
    // reference dangling.
    Node& next = m_levels[level].node;
    next.insertEntry(0, key, recno, child);
    return Status::ok();
}

Result<uint32_t> TreeBuilder::finish()
{
    // A tree without entries still needs a root: one empty leaf.
    if (m_levels.empty()) TABLES_RETURN_IF_ERROR(open(0, kNoPage));
    for (size_t level = 0;; ++level) {
        Node node = std::move(m_levels[level].node);
        const bool top = m_levels[level].written == 0 && level + 1 == m_levels.size();
        if (top) {
            node.root = true;
            TABLES_RETURN_IF_ERROR(write(node));
            return node.page;
        }
        TABLES_RETURN_IF_ERROR(write(node));
        TABLES_RETURN_IF_ERROR(
            addTo(level + 1, node.key(node.count() - 1), node.recnos.back(), node.page));
    }
}

}  // namespace tables::cdx
