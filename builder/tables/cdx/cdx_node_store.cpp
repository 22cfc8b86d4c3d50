// SPDX-License-Identifier: MIT
#include "cdx/cdx_node_store.h"

#include <algorithm>
#include <string>

namespace tables::cdx {

namespace {
// Room for the decoded nodes of a table at the upper end of the rate keys
// (some 800 000 keys): a run that seeks a key per cell would otherwise decode
// the same leaves again and again.
size_t g_defaultBudget = size_t(128) << 20;

// Memory a decoded node takes, with the cache's own bookkeeping.
size_t measure(const Node& node)
{
    return sizeof(Node) + 64 + node.keys.capacity() +
           sizeof(uint32_t) * (node.recnos.capacity() + node.children.capacity());
}
}  // namespace

size_t NodeStore::defaultBudget()
{
    return g_defaultBudget;
}
void NodeStore::setDefaultBudget(size_t bytes)
{
    g_defaultBudget = bytes;
}

NodeStore::NodeStore(PagedFile& file, uint32_t freeHead, size_t budgetBytes)
    : m_file(file), m_freeHead(freeHead), m_budget(budgetBytes)
{
}

void NodeStore::count(Node& node)
{
    node.charge = measure(node);
    m_charged += node.charge;
}

void NodeStore::uncount(const Node& node)
{
    m_charged -= node.charge;
}

Result<Node*> NodeStore::load(uint32_t page, uint16_t keyLength, char pad)
{
    auto it = m_nodes.find(page);
    if (it != m_nodes.end()) {
        Node* node = it->second.get();
        if (node->keyLength != keyLength || node->pad != pad) {
            return Status::corruption("node " + std::to_string(page) + " is shared by two trees");
        }
        node->lastUse = ++m_clock;
        return node;
    }
    if (page % kPageSize != 0 || page < kHeaderSize || uint64_t(page) + kPageSize > m_file.size()) {
        return Status::corruption("node pointer " + std::to_string(page) + " outside the file");
    }
    uint8_t bytes[kPageSize];
    TABLES_RETURN_IF_ERROR(m_file.read(page, bytes, kPageSize));
    auto node = std::make_unique<Node>();
    TABLES_RETURN_IF_ERROR(decodeNode(bytes, page, keyLength, pad, m_file.size(), *node));
    node->lastUse = ++m_clock;
    Node* raw = node.get();
    count(*raw);
    m_nodes.emplace(page, std::move(node));
    return raw;
}

Result<Node*> NodeStore::create(uint16_t keyLength, char pad, bool leaf)
{
    Result<uint32_t> page = allocatePage();
    if (!page.ok()) return page.status();
    auto node = std::make_unique<Node>();
    node->page = page.value();
    node->leaf = leaf;
    node->keyLength = keyLength;
    node->pad = pad;
    node->lastUse = ++m_clock;
    Node* raw = node.get();
    count(*raw);
    if (m_nodes.count(raw->page) != 0) ++m_epoch;  // a stale node on that page goes away
    m_nodes[raw->page] = std::move(node);
    changed(raw);
    return raw;
}

Status NodeStore::release(Node* node)
{
    const uint32_t page = node->page;
    uncount(*node);
    m_nodes.erase(page);
    ++m_epoch;
    // A free page holds the next free page in its first four bytes, then zeros.
    uint8_t bytes[kPageSize] = {};
    putU32(bytes, m_freeHead);
    TABLES_RETURN_IF_ERROR(m_file.write(page, bytes, kPageSize));
    return setFreeHead(page);
}

Status NodeStore::setFreeHead(uint32_t page)
{
    uint8_t word[4];
    putU32(word, page);
    TABLES_RETURN_IF_ERROR(m_file.write(kHdrFreeList, word, sizeof word));
    m_freeHead = page;
    return Status::ok();
}

Result<uint32_t> NodeStore::allocatePage()
{
    if (m_freeHead != 0 && m_freeHead != kNoPage) {
        const uint32_t page = m_freeHead;
        if (page % kPageSize != 0 || page < kHeaderSize ||
            uint64_t(page) + kPageSize > m_file.size()) {
            return Status::corruption("free list points outside the file (" + std::to_string(page) +
                                      ")");
        }
        if (m_nodes.count(page) != 0)
            return Status::corruption("free page " + std::to_string(page) + " is in use");
        uint8_t word[4];
        TABLES_RETURN_IF_ERROR(m_file.read(page, word, sizeof word));
        const uint32_t next = getU32(word);
        TABLES_RETURN_IF_ERROR(setFreeHead(next == kNoPage ? 0 : next));
        return page;
    }
    const uint64_t end = endOfPages();
    if (end + kPageSize > 0xFFFFFFFFull) return Status::unsupported("index file would pass 4 GiB");
    uint8_t zeros[kPageSize] = {};
    TABLES_RETURN_IF_ERROR(m_file.write(end, zeros, kPageSize));
    if (m_reuseNext != 0) m_reuseNext = end + kPageSize;
    return uint32_t(end);
}

Result<uint32_t> NodeStore::allocateHeaderPages()
{
    const uint64_t end = endOfPages();
    if (end + kHeaderSize > 0xFFFFFFFFull)
        return Status::unsupported("index file would pass 4 GiB");
    uint8_t zeros[kHeaderSize] = {};
    TABLES_RETURN_IF_ERROR(m_file.write(end, zeros, kHeaderSize));
    if (m_reuseNext != 0) m_reuseNext = end + kHeaderSize;
    return uint32_t(end);
}

uint64_t NodeStore::endOfPages() const
{
    if (m_reuseNext != 0) return m_reuseNext;
    return (m_file.size() + kPageSize - 1) / kPageSize * kPageSize;
}

void NodeStore::reuseFrom(uint32_t offset)
{
    discard();
    m_freeHead = 0;
    m_reuseNext = offset;
}

Status NodeStore::freeRest()
{
    const uint64_t first = m_reuseNext;
    m_reuseNext = 0;
    const uint64_t end = endOfPages();
    if (first == 0 || first >= end) return Status::ok();
    // Chained in file order, so that they are handed out again in that order.
    uint8_t bytes[kPageSize] = {};
    for (uint64_t page = first; page < end; page += kPageSize) {
        putU32(bytes, page + kPageSize < end ? uint32_t(page + kPageSize) : m_freeHead);
        TABLES_RETURN_IF_ERROR(m_file.write(page, bytes, kPageSize));
    }
    return setFreeHead(uint32_t(first));
}

Status NodeStore::writeNode(Node& node)
{
    uint8_t bytes[kPageSize];
    encodeNode(node, bytes);
    TABLES_RETURN_IF_ERROR(m_file.write(node.page, bytes, kPageSize));
    node.dirty = false;
    return Status::ok();
}

void NodeStore::changed(Node* node)
{
    m_editedSinceCount = true;
    node->dirty = true;
    if (!node->listed) {
        node->listed = true;
        m_dirty.push_back(node->page);
    }
}

Status NodeStore::flush()
{
    // Only the listed pages can hold changes: a flush after each small edit stays cheap.
    for (uint32_t page : m_dirty) {
        auto it = m_nodes.find(page);
        if (it == m_nodes.end()) continue;  // evicted (and written) or released meanwhile
        Node& node = *it->second;
        if (node.dirty) TABLES_RETURN_IF_ERROR(writeNode(node));
        node.listed = false;
    }
    m_dirty.clear();
    return Status::ok();
}

Status NodeStore::trimNow()
{
    // Edited nodes grow and shrink after they were counted: count them again
    // now and then, seldom enough to cost little per operation. Lookups alone
    // change no node, so they never wait for a count.
    if (m_editedSinceCount) ++m_trims;
    if (m_trims >= std::max<size_t>(1024, 4 * m_nodes.size()) || m_charged > m_budget) {
        m_trims = 0;
        m_editedSinceCount = false;
        m_charged = 0;
        for (auto& [page, node] : m_nodes) count(*node);
    }
    if (m_charged <= m_budget) return Status::ok();
    std::vector<std::pair<uint64_t, uint32_t>> byAge;
    byAge.reserve(m_nodes.size());
    for (auto& [page, node] : m_nodes) byAge.emplace_back(node->lastUse, page);
    std::sort(byAge.begin(), byAge.end());
    // Evict down to three quarters, so trims stay rare.
    const size_t target = m_budget / 4 * 3;
    for (const auto& [use, page] : byAge) {
        if (m_charged <= target) break;
        auto it = m_nodes.find(page);
        Node& node = *it->second;
        if (node.dirty) TABLES_RETURN_IF_ERROR(writeNode(node));
        uncount(node);
        m_nodes.erase(it);
        ++m_epoch;
    }
    return Status::ok();
}

void NodeStore::discard()
{
    ++m_epoch;
    m_nodes.clear();
    m_dirty.clear();
    m_charged = 0;
}

}  // namespace tables::cdx
