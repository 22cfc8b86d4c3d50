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

    // A leaf's key bytes entry by entry, as a split measures them to choose
    // its cut; the pieces' counts are then sums of them.
    struct EntryKeyBytes {
        std::vector<uint32_t> stored;  // after the entry before it
        std::vector<uint32_t> alone;   // as a page's first entry
        std::vector<size_t> prefix;    // of the entries' whole costs, for the cut
    };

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
    // The tree's entries may have changed: every remembered find is forgotten.
    void forgetFound() { ++m_generation; }
    size_t foundSlot(std::string_view key) const;
    void rememberFound(std::string_view key, uint32_t recno);
    void putFound(std::string_view key, uint32_t recno);

    NodeStore& m_store;
    uint32_t m_root;
    uint16_t m_keyLength;
    char m_pad;
    std::string m_lowest;
    std::vector<Step> m_lookupPath;  // reused by the lookups, which never nest
    std::vector<Step> m_insertPath;  // reused by insert, which never nests
    EntryKeyBytes m_entryKeyBytes;   // reused by split, which never nests
    Node* m_rootNode = nullptr;      // valid while the store's epoch is m_rootEpoch
    uint64_t m_rootEpoch = 0;

    // Keys find() found lately, one per slot chosen by a hash of the key:
    // callers look the same keys up again and again (a conversion seeks every
    // record once per rate file), and a slot answers without a descent. A
    // slot holds while its generation is m_generation, which moves on with
    // every insert or remove and whenever the store's epoch changes (nodes
    // dropped or thrown away). Slots start few and double as they fill.
    struct FoundSlot {
        uint64_t generation = 0;  // 0: empty
        uint32_t recno = 0;
    };
    std::vector<FoundSlot> m_foundSlots;
    std::string m_foundKeys;  // slot i's key at i * keyLength()
    size_t m_foundFills = 0;  // slots filled since the slots were last made
    uint64_t m_generation = 1;
    uint64_t m_foundEpoch = 0;
};

}  // namespace tables::cdx
