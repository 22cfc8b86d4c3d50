// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "cdx/cdx_node.h"
#include "storage/paged_file.h"
#include "tables/status.h"

namespace tables::cdx {

// The pages of one index file as decoded nodes, held in a bounded cache, plus
// the file's free-page list. Changed nodes are encoded back to their pages
// when they leave the cache or at flush(). Node pointers stay valid until the
// next trim(), which callers run only between whole operations.
class NodeStore {
public:
    // Requires: the file header has been checked; `freeHead` is its free-list word.
    NodeStore(PagedFile& file, uint32_t freeHead, size_t budgetBytes = defaultBudget());

    PagedFile& file() { return m_file; }

    // The node on `page`, decoded for a tree of that key length and pad byte.
    Result<Node*> load(uint32_t page, uint16_t keyLength, char pad);
    // A new empty node on a page from the free list or the end of the file.
    Result<Node*> create(uint16_t keyLength, char pad, bool leaf);
    // Puts the node's page on the free list; the node is gone afterwards.
    Status release(Node* node);

    // A page for raw writes (bulk builds): from the free list first.
    Result<uint32_t> allocatePage();
    // Two adjacent pages (a tag header) at the end of the file.
    Result<uint32_t> allocateHeaderPages();

    // For writing a whole index anew over its file: forgets every node and
    // the free list, and hands out new pages from `offset` on, over what the
    // file held there, as if the file ended at `offset`.
    void reuseFrom(uint32_t offset);
    // Ends reuseFrom(): the pages past the last one handed out go on the free list.
    Status freeRest();

    // Changes whenever a cached node is freed: node pointers kept across
    // operations are valid only while it stays the same.
    uint64_t epoch() const { return m_epoch; }
    void touch(Node* node) { node->lastUse = ++m_clock; }
    // Whether the decoded nodes take more memory than the processor's caches
    // are likely to hold, so that visiting one means waiting for memory.
    bool outgrowsProcessorCaches() const { return m_charged > kProcessorCacheBytes; }

    // Marks a node as changed; every edit of a loaded node must be reported here.
    void changed(Node* node);
    // Encodes every changed node to its page.
    Status flush();
    // Evicts the least recently used nodes while the cache is over its budget.
    // Inline: after a lookup that edited nothing, with the cache within its
    // budget, there is nothing to count or evict.
    Status trim()
    {
        if (!m_editedSinceCount && m_charged <= m_budget) return Status::ok();
        return trimNow();
    }
    // Forgets every cached node without writing (after the file's changes were thrown away).
    void discard();

    // Memory for decoded nodes of stores made from now on (32 MiB unless set;
    // tests set it small to exercise eviction).
    static size_t defaultBudget();
    static void setDefaultBudget(size_t bytes);

private:
    static constexpr size_t kProcessorCacheBytes = size_t(4) << 20;

    Status trimNow();
    // Where the next page taken at the end of the file goes.
    uint64_t endOfPages() const;
    Status writeNode(Node& node);
    Status setFreeHead(uint32_t page);
    void count(Node& node);
    void uncount(const Node& node);

    PagedFile& m_file;
    uint32_t m_freeHead;
    uint64_t m_reuseNext = 0;  // while reusing the file's pages: the next one, else 0
    size_t m_budget;
    size_t m_charged = 0;
    uint64_t m_clock = 0;
    uint32_t m_trims = 0;  // trims since the last count, while nodes are being edited
    bool m_editedSinceCount = false;
    uint64_t m_epoch = 1;
    std::unordered_map<uint32_t, std::unique_ptr<Node>> m_nodes;
    std::vector<uint32_t> m_dirty;  // pages of nodes that may have changed
};

}  // namespace tables::cdx
