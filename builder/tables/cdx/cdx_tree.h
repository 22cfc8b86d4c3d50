// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cdx/cdx_node.h"
#include "cdx/cdx_node_store.h"
#include "cdx/compound_index.h"
#include "tables/status.h"

namespace tables::cdx {

// One B+-tree of an index file (a tag, or the tag directory), ordered by
// (key, record number). The root stays on its page: a full root moves its
// entries down into new nodes, and a root left with one child takes that
// child's entries back. Keys passed in are exactly keyLength() bytes.
class Tree {
public:
    Tree(NodeStore& store, uint32_t root, uint16_t keyLength, char pad);

    uint32_t root() const { return m_root; }
    uint16_t keyLength() const { return m_keyLength; }
    char pad() const { return m_pad; }

    // Adds the entry; an entry already present is left as it is.
    Status insert(std::string_view key, uint32_t recno);
    // Removes the entry; notFound when it is not there.
    Status remove(std::string_view key, uint32_t recno);

    // The record of the first entry with exactly this key, if any.
    Result<std::optional<uint32_t>> find(std::string_view key);
    Result<std::optional<IndexEntry>> firstNotBelow(std::string_view key, uint32_t recno);
    Result<std::optional<IndexEntry>> firstAbove(std::string_view key, uint32_t recno);
    Result<std::optional<IndexEntry>> lastBelow(std::string_view key, uint32_t recno);
    Result<std::optional<IndexEntry>> first();
    Result<std::optional<IndexEntry>> last();

    // Writes an empty root leaf on `page` (a new tree).
    static Status writeEmptyRoot(PagedFile& file, uint32_t page, uint16_t keyLength);

private:
    struct Step {
        Node* node;
        size_t index;
    };
    // Walks from the root to the leaf that holds (key, recno), or the entry after it when `above`.
    Status descend(std::string_view key, uint32_t recno, bool above, std::vector<Step>& path,
                   Node*& leaf);
    Result<Node*> loadRoot();
    // `prefetch`: ask for the child's memory ahead of its use.
    Result<Node*> loadChild(Node& parent, size_t index, bool prefetch);
    // Splits `node` while it overflows and carries last keys up the path.
    Status settle(std::vector<Step>& path, Node* node, size_t insertedAt);
    void carryUp(std::vector<Step>& path, Node* node);
    Result<std::vector<Node*>> split(Node* node, size_t insertedAt);
    Status unlink(Node* node);
    Status collapseRoot();
    Result<std::optional<IndexEntry>> entryAt(Node* leaf, size_t pos);

    NodeStore& m_store;
    uint32_t m_root;
    uint16_t m_keyLength;
    char m_pad;
    std::string m_lowest;
    std::vector<Step> m_lookupPath;  // reused by the lookups, which never nest
    std::vector<Step> m_insertPath;  // reused by insert, which never nests
    Node* m_rootNode = nullptr;      // valid while the store's epoch is m_rootEpoch
    uint64_t m_rootEpoch = 0;
};

}  // namespace tables::cdx
