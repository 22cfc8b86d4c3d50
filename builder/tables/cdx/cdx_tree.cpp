// SPDX-License-Identifier: MIT
#include "cdx/cdx_tree.h"

#include <algorithm>
#include <cstring>

namespace tables::cdx {

namespace {

constexpr int kMaxDepth = 32;  // far above any real tree; deeper means a pointer loop

std::string_view lastKey(const Node& node)
{
    return node.key(node.count() - 1);
}
uint32_t lastRecno(const Node& node)
{
    return node.recnos.back();
}

// Where to cut an overflowing leaf: start indexes of the pieces, first is 0.
// Each entry's key bytes, after the one before it and alone, go to `keyBytes`
// for the pieces' counts.
std::vector<size_t> leafCuts(const Node& node, size_t insertedAt, Tree::EntryKeyBytes& keyBytes)
{
    const size_t n = node.count();
    const size_t width = entryBytesFor(node.maxRecno, node.keyLength);
    keyBytes.stored.resize(n);
    keyBytes.alone.resize(n);
    std::vector<size_t>& prefix = keyBytes.prefix;
    prefix.assign(n + 1, 0);
    const auto cost = [&](size_t i) { return width + keyBytes.stored[i]; };
    const auto alone = [&](size_t i) { return width + keyBytes.alone[i]; };
    for (size_t i = 0; i < n; ++i) {
        const char* key = node.keys.data() + i * node.keyLength;
        keyBytes.alone[i] = storedKeyBytes(nullptr, key, node.keyLength, node.pad);
        keyBytes.stored[i] =
            i == 0 ? keyBytes.alone[i]
                   : storedKeyBytes(key - node.keyLength, key, node.keyLength, node.pad);
        prefix[i + 1] = prefix[i] + cost(i);
    }
    auto right = [&](size_t m) { return alone(m) + prefix[n] - prefix[m + 1]; };
    // Keys arriving in ascending order leave full pages behind them.
    if (n >= 2 && insertedAt == n - 1 && prefix[n - 1] <= kLeafSpace) return {0, n - 1};
    size_t best = 0, bestSize = SIZE_MAX;
    for (size_t m = 1; m < n; ++m) {
        const size_t larger = std::max(prefix[m], right(m));
        if (larger <= kLeafSpace && larger < bestSize) {
            best = m;
            bestSize = larger;
        }
    }
    if (best != 0) return {0, best};
    // Very long keys: fill pages one after the other (a single entry always fits).
    std::vector<size_t> cuts{0};
    size_t used = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t c = i == cuts.back() ? alone(i) : cost(i);
        if (i != cuts.back() && used + c > kLeafSpace) {
            cuts.push_back(i);
            used = alone(i);
        } else {
            used += c;
        }
    }
    return cuts;
}

std::vector<size_t> interiorCuts(const Node& node, size_t insertedAt)
{
    const size_t n = node.count();
    const size_t capacity = interiorCapacity(node.keyLength);
    if (insertedAt == n - 1 && n - 1 <= capacity) return {0, n - 1};
    if (n <= 2 * capacity) return {0, n / 2};
    std::vector<size_t> cuts;
    for (size_t i = 0; i < n; i += capacity) cuts.push_back(i);
    return cuts;
}

}  // namespace

Tree::Tree(NodeStore& store, uint32_t root, uint16_t keyLength, char pad)
    : m_store(store), m_root(root), m_keyLength(keyLength), m_pad(pad), m_lowest(keyLength, '\0')
{
}

Status Tree::writeEmptyRoot(PagedFile& file, uint32_t page, uint16_t keyLength)
{
    Node root;
    root.page = page;
    root.root = true;
    root.leaf = true;
    root.keyLength = keyLength;
    uint8_t bytes[kPageSize];
    encodeNode(root, bytes);
    return file.write(page, bytes, kPageSize);
}

Result<Node*> Tree::loadRoot()
{
    if (m_rootNode != nullptr && m_rootEpoch == m_store.epoch()) {
        m_store.touch(m_rootNode);
        return m_rootNode;
    }
    Result<Node*> root = m_store.load(m_root, m_keyLength, m_pad);
    if (!root.ok()) return root.status();
    m_rootNode = root.value();
    m_rootEpoch = m_store.epoch();
    return root;
}

namespace {
void prefetchBytes(const void* from, size_t bytes)
{
    const char* p = static_cast<const char*>(from);
    for (size_t at = 0; at < bytes; at += 64) __builtin_prefetch(p + at);
}

// Asks for every cache line of a node's keys at once, before its search
// starts: in a tree larger than the processor's caches the search's probes
// then wait for memory together, not one after another.
void prefetchKeys(const Node& node)
{
    prefetchBytes(node.keys.data(), node.keys.size());
}

Node::Kid kidFor(Node* node)
{
    return {node, node->keys.data(), node->recnos.data(), uint32_t(node->count())};
}
}  // namespace

Result<Node*> Tree::loadChild(Node& parent, size_t index, bool prefetch)
{
    // Remembered children spare a cache lookup per level on every descent.
    if (parent.kidsEpoch != m_store.epoch() || parent.kids.size() != parent.children.size()) {
        parent.kids.assign(parent.children.size(), Node::Kid{});
        parent.kidsEpoch = m_store.epoch();
    }
    Node::Kid& kid = parent.kids[index];
    Node* known = kid.node;
    if (known != nullptr) {
        if (prefetch) {
            // The node, its keys and its record numbers are asked for together,
            // so a level waits for memory once rather than three times in a row.
            prefetchBytes(known, sizeof(Node));
            prefetchBytes(kid.keys, size_t(kid.count) * m_keyLength);
            prefetchBytes(kid.recnos, size_t(kid.count) * sizeof(uint32_t));
        }
        if (known->page == parent.children[index]) {
            m_store.touch(known);
            if (prefetch && kid.keys != known->keys.data()) prefetchKeys(*known);
            kid = kidFor(known);
            return known;
        }
    }
    Result<Node*> child = m_store.load(parent.children[index], m_keyLength, m_pad);
    if (!child.ok()) return child.status();
    Node* node = child.value();
    if (node->root) {
        return Status::corruption("node " + std::to_string(parent.page) + " points at a root node");
    }
    if (parent.kidsEpoch == m_store.epoch() && parent.kids.size() == parent.children.size()) {
        parent.kids[index] = kidFor(node);
    }
    if (prefetch) prefetchKeys(*node);
    return child;
}

Status Tree::descend(std::string_view key, uint32_t recno, bool above, std::vector<Step>& path,
                     Node*& leaf)
{
    path.clear();
    Result<Node*> loaded = loadRoot();
    if (!loaded.ok()) return loaded.status();
    Node* node = loaded.value();
    if (!node->root)
        return Status::corruption("root node " + std::to_string(m_root) + " lacks the root mark");
    // Only a tree larger than the processor's caches waits for memory; in a
    // smaller one, asking for lines ahead is work for nothing.
    const bool prefetch = m_store.outgrowsProcessorCaches();
    while (!node->leaf) {
        if (path.size() >= size_t(kMaxDepth)) {
            return Status::corruption("tree at " + std::to_string(m_root) +
                                      " is too deep (pointer loop)");
        }
        // The remembered children are asked for while the search runs.
        if (prefetch) prefetchBytes(node->kids.data(), node->kids.size() * sizeof(Node::Kid));
        size_t index = above ? node->upperBound(key, recno) : node->lowerBound(key, recno);
        if (index == node->count()) index = node->count() - 1;
        path.push_back({node, index});
        Result<Node*> child = loadChild(*node, index, prefetch);
        if (!child.ok()) return child.status();
        // A child pointer back up the tree is caught by the depth limit above.
        node = child.value();
    }
    leaf = node;
    return Status::ok();
}

Status Tree::insert(std::string_view key, uint32_t recno)
{
    forgetFound();
    if (entryBytesFor(recno, m_keyLength) == 0) {
        return Status::invalidArgument("record number " + std::to_string(recno) +
                                       " is too large for the index");
    }
    std::vector<Step>& path = m_insertPath;
    Node* leaf = nullptr;
    TABLES_RETURN_IF_ERROR(descend(key, recno, false, path, leaf));
    const size_t pos = leaf->lowerBound(key, recno);
    if (pos < leaf->count() && leaf->compare(pos, key, recno) == 0) return Status::ok();
    leaf->insertEntry(pos, key, recno);
    m_store.changed(leaf);
    return settle(path, leaf, pos);
}

Status Tree::settle(std::vector<Step>& path, Node* node, size_t insertedAt)
{
    while (node->overflows()) {
        if (path.empty()) {
            // A full root hands all its entries to a new child and stays where it is.
            Result<Node*> created = m_store.create(m_keyLength, m_pad, node->leaf);
            if (!created.ok()) return created.status();
            Node* child = created.value();
            node->moveTail(0, *child);
            node->leaf = false;
            node->children.clear();
            node->recomputeKeyBytes();
            node->insertEntry(0, lastKey(*child), lastRecno(*child), child->page);
            m_store.changed(node);
            m_store.changed(child);
            path.push_back({node, 0});
            node = child;
            continue;
        }
        Result<std::vector<Node*>> pieces = split(node, insertedAt);
        if (!pieces.ok()) return pieces.status();
        const Step up = path.back();
        path.pop_back();
        up.node->setEntry(up.index, lastKey(*node), lastRecno(*node), node->page);
        size_t at = up.index;
        for (Node* piece : pieces.value()) {
            up.node->insertEntry(++at, lastKey(*piece), lastRecno(*piece), piece->page);
        }
        m_store.changed(up.node);
        insertedAt = at;
        node = up.node;
    }
    carryUp(path, node);
    return Status::ok();
}

void Tree::carryUp(std::vector<Step>& path, Node* node)
{
    // Interior entries hold their child's last entry: fix them while the change reaches a last
    // entry.
    while (!path.empty() && node->count() > 0) {
        const Step up = path.back();
        path.pop_back();
        if (up.node->compare(up.index, lastKey(*node), lastRecno(*node)) == 0) return;
        up.node->setEntry(up.index, lastKey(*node), lastRecno(*node), node->page);
        m_store.changed(up.node);
        if (up.index + 1 != up.node->count()) return;
        node = up.node;
    }
}

Result<std::vector<Node*>> Tree::split(Node* node, size_t insertedAt)
{
    const std::vector<size_t> cuts =
        node->leaf ? leafCuts(*node, insertedAt, m_entryKeyBytes) : interiorCuts(*node, insertedAt);
    std::vector<Node*> pieces(cuts.size() - 1);
    for (Node*& piece : pieces) {
        Result<Node*> created = m_store.create(m_keyLength, m_pad, node->leaf);
        if (!created.ok()) return created.status();
        piece = created.value();
    }
    for (size_t j = cuts.size() - 1; j >= 1; --j) {
        if (node->leaf) {
            node->moveTail(cuts[j], *pieces[j - 1], m_entryKeyBytes.stored, m_entryKeyBytes.alone);
        } else {
            node->moveTail(cuts[j], *pieces[j - 1]);
        }
    }
    const uint32_t oldRight = node->right;
    Node* previous = node;
    for (Node* piece : pieces) {
        previous->right = piece->page;
        piece->left = previous->page;
        previous = piece;
    }
    previous->right = oldRight;
    m_store.changed(node);
    if (oldRight != kNoPage) {
        Result<Node*> neighbour = m_store.load(oldRight, m_keyLength, m_pad);
        if (!neighbour.ok()) return neighbour.status();
        neighbour.value()->left = previous->page;
        m_store.changed(neighbour.value());
    }
    return pieces;
}

Status Tree::unlink(Node* node)
{
    if (node->left != kNoPage) {
        Result<Node*> left = m_store.load(node->left, m_keyLength, m_pad);
        if (!left.ok()) return left.status();
        left.value()->right = node->right;
        m_store.changed(left.value());
    }
    if (node->right != kNoPage) {
        Result<Node*> right = m_store.load(node->right, m_keyLength, m_pad);
        if (!right.ok()) return right.status();
        right.value()->left = node->left;
        m_store.changed(right.value());
    }
    return Status::ok();
}

Status Tree::remove(std::string_view key, uint32_t recno)
{
    forgetFound();
    std::vector<Step> path;
    Node* leaf = nullptr;
    TABLES_RETURN_IF_ERROR(descend(key, recno, false, path, leaf));
    const size_t pos = leaf->lowerBound(key, recno);
    if (pos == leaf->count() || leaf->compare(pos, key, recno) != 0) {
        return Status::notFound("record " + std::to_string(recno) +
                                " is not in the index under that key");
    }
    leaf->eraseEntry(pos);
    m_store.changed(leaf);
    Node* node = leaf;
    // Emptied nodes go to the free list, and their parents lose the entry.
    while (node->count() == 0 && !path.empty()) {
        TABLES_RETURN_IF_ERROR(unlink(node));
        TABLES_RETURN_IF_ERROR(m_store.release(node));
        const Step up = path.back();
        path.pop_back();
        up.node->eraseEntry(up.index);
        m_store.changed(up.node);
        node = up.node;
    }
    if (node->count() == 0) {  // the root lost its last entry: an empty tree is one empty root leaf
        node->leaf = true;
        node->children.clear();
        node->recomputeKeyBytes();
        m_store.changed(node);
        return Status::ok();
    }
    carryUp(path, node);
    return collapseRoot();
}

Status Tree::collapseRoot()
{
    Result<Node*> loaded = loadRoot();
    if (!loaded.ok()) return loaded.status();
    Node* root = loaded.value();
    while (!root->leaf && root->count() == 1) {
        Result<Node*> child = loadChild(*root, 0, false);
        if (!child.ok()) return child.status();
        Node* only = child.value();
        root->leaf = only->leaf;
        root->keys = only->keys;
        root->recnos = only->recnos;
        root->children = only->children;
        root->recomputeKeyBytes();
        m_store.changed(root);
        TABLES_RETURN_IF_ERROR(m_store.release(only));
    }
    return Status::ok();
}

Result<std::optional<IndexEntry>> Tree::entryAt(Node* leaf, size_t pos)
{
    // An entry past a leaf's end is the next leaf's first (one hop; more means damage).
    for (int hops = 0; pos >= leaf->count(); ++hops) {
        if (leaf->right == kNoPage) return std::optional<IndexEntry>();
        if (hops == 2)
            return Status::corruption("empty leaves in the chain at " + std::to_string(leaf->page));
        Result<Node*> next = m_store.load(leaf->right, m_keyLength, m_pad);
        if (!next.ok()) return next.status();
        if (!next.value()->leaf)
            return Status::corruption("leaf " + std::to_string(leaf->page) +
                                      " has a non-leaf sibling");
        leaf = next.value();
        pos = 0;
    }
    return std::optional<IndexEntry>(IndexEntry{std::string(leaf->key(pos)), leaf->recnos[pos]});
}

// <0, 0, >0 as `entry` sorts before, equal to or after (key, recno).
static int compareEntry(const IndexEntry& entry, std::string_view key, uint32_t recno)
{
    const int c = entry.key.compare(key);
    if (c != 0) return c;
    return entry.recno < recno ? -1 : (entry.recno > recno ? 1 : 0);
}

// A damaged tree can answer out of order; walkers would then go round in circles.
static Result<std::optional<IndexEntry>> checkedAnswer(Result<std::optional<IndexEntry>> found,
                                                       std::string_view key, uint32_t recno,
                                                       int wanted)
{
    if (!found.ok() || !found.value()) return found;
    const int c = compareEntry(*found.value(), key, recno);
    if ((wanted > 0 && c <= 0) || (wanted == 0 && c < 0) || (wanted < 0 && c >= 0)) {
        return Status::corruption("tree keys out of order");
    }
    return found;
}

namespace {
constexpr size_t kFoundWays = 4;  // slots a key may take: keys that share one slot evict each other
constexpr size_t kFirstFoundSlots = 256;
constexpr size_t kFoundBytes = size_t(2) << 20;  // the most the slots and their keys take
}  // namespace

// The first of the kFoundWays slots that may hold `key`.
size_t Tree::foundSlot(std::string_view key) const
{
    // Eight bytes at a time, the last word overlapping: keys are short.
    uint64_t hash = key.size();
    size_t at = 0;
    for (; at + 8 <= key.size(); at += 8) {
        uint64_t word;
        std::memcpy(&word, key.data() + at, 8);
        hash = (hash ^ word) * 0x9E3779B97F4A7C15u;
    }
    if (at < key.size()) {
        uint64_t word = 0;
        if (key.size() >= 8) {
            std::memcpy(&word, key.data() + key.size() - 8, 8);
        } else {
            std::memcpy(&word, key.data(), key.size());
        }
        hash = (hash ^ word) * 0x9E3779B97F4A7C15u;
    }
    // A multiply carries each byte only upwards: the slot comes from the top half.
    hash = (hash ^ (hash >> 32)) * 0x9E3779B97F4A7C15u;
    return (size_t(hash >> 32) * kFoundWays) & (m_foundSlots.size() - 1);
}

void Tree::rememberFound(std::string_view key, uint32_t recno)
{
    const size_t slotBytes = sizeof(FoundSlot) + m_keyLength;
    // Doubled once as many keys were filled in as there are slots, keeping
    // the keys that still hold: a few keys sought over and over keep few
    // slots, many keep many, up to the bound.
    if (m_foundSlots.empty()) {
        m_foundSlots.assign(kFirstFoundSlots, FoundSlot{});
        m_foundKeys.assign(kFirstFoundSlots * m_keyLength, '\0');
    } else if (m_foundFills >= m_foundSlots.size() &&
               2 * m_foundSlots.size() * slotBytes <= kFoundBytes) {
        std::vector<FoundSlot> oldSlots(2 * m_foundSlots.size());
        std::string oldKeys(oldSlots.size() * m_keyLength, '\0');
        oldSlots.swap(m_foundSlots);
        oldKeys.swap(m_foundKeys);
        m_foundFills = 0;
        for (size_t i = 0; i < oldSlots.size(); ++i) {
            if (oldSlots[i].generation == m_generation)
                putFound({oldKeys.data() + i * m_keyLength, m_keyLength}, oldSlots[i].recno);
        }
    }
    putFound(key, recno);
}

void Tree::putFound(std::string_view key, uint32_t recno)
{
    // A slot no longer valid is taken first; else the oldest of the way
    // goes, the others moving down one place.
    const size_t first = foundSlot(key);
    size_t slot = first;
    while (slot + 1 < first + kFoundWays && m_foundSlots[slot].generation == m_generation) ++slot;
    if (m_foundSlots[slot].generation == m_generation) {
        std::memmove(m_foundKeys.data() + (first + 1) * m_keyLength,
                     m_foundKeys.data() + first * m_keyLength, (kFoundWays - 1) * m_keyLength);
        std::copy_backward(m_foundSlots.begin() + first,
                           m_foundSlots.begin() + first + kFoundWays - 1,
                           m_foundSlots.begin() + first + kFoundWays);
        slot = first;
    }
    m_foundSlots[slot] = {m_generation, recno};
    std::memcpy(m_foundKeys.data() + slot * m_keyLength, key.data(), m_keyLength);
    ++m_foundFills;
}

Result<std::optional<uint32_t>> Tree::find(std::string_view key)
{
    if (m_foundEpoch != m_store.epoch()) {
        m_foundEpoch = m_store.epoch();
        forgetFound();
    }
    const bool rememberable = key.size() == m_keyLength;
    if (rememberable && !m_foundSlots.empty()) {
        const size_t first = foundSlot(key);
        for (size_t slot = first; slot < first + kFoundWays; ++slot) {
            if (m_foundSlots[slot].generation == m_generation &&
                compareKeys(m_foundKeys.data() + slot * m_keyLength, key.data(), m_keyLength) ==
                    0) {
                return std::optional<uint32_t>(m_foundSlots[slot].recno);
            }
        }
    }
    std::vector<Step>& path = m_lookupPath;
    Node* leaf = nullptr;
    TABLES_RETURN_IF_ERROR(descend(key, 0, false, path, leaf));
    const size_t pos = leaf->lowerBound(key, 0);
    if (pos < leaf->count()) {  // the usual case, without copying the key
        if (leaf->key(pos) != key) return std::optional<uint32_t>();
        if (rememberable) rememberFound(key, leaf->recnos[pos]);
        return std::optional<uint32_t>(leaf->recnos[pos]);
    }
    Result<std::optional<IndexEntry>> next = checkedAnswer(entryAt(leaf, pos), key, 0, 0);
    if (!next.ok()) return next.status();
    if (!next.value() || next.value()->key != key) return std::optional<uint32_t>();
    if (rememberable) rememberFound(key, next.value()->recno);
    return std::optional<uint32_t>(next.value()->recno);
}

Result<std::optional<IndexEntry>> Tree::firstNotBelow(std::string_view key, uint32_t recno)
{
    std::vector<Step>& path = m_lookupPath;
    Node* leaf = nullptr;
    TABLES_RETURN_IF_ERROR(descend(key, recno, false, path, leaf));
    return checkedAnswer(entryAt(leaf, leaf->lowerBound(key, recno)), key, recno, 0);
}

Result<std::optional<IndexEntry>> Tree::firstAbove(std::string_view key, uint32_t recno)
{
    std::vector<Step>& path = m_lookupPath;
    Node* leaf = nullptr;
    TABLES_RETURN_IF_ERROR(descend(key, recno, true, path, leaf));
    return checkedAnswer(entryAt(leaf, leaf->upperBound(key, recno)), key, recno, 1);
}

Result<std::optional<IndexEntry>> Tree::lastBelow(std::string_view key, uint32_t recno)
{
    std::vector<Step> path;
    Node* leaf = nullptr;
    TABLES_RETURN_IF_ERROR(descend(key, recno, false, path, leaf));
    const size_t pos = leaf->lowerBound(key, recno);
    if (pos > 0)
        return std::optional<IndexEntry>(
            IndexEntry{std::string(leaf->key(pos - 1)), leaf->recnos[pos - 1]});
    // The entry before a leaf is the last of the subtree left of the path,
    // which the deepest interior entry left of the path names.
    for (auto step = path.rbegin(); step != path.rend(); ++step) {
        if (step->index > 0) {
            const size_t i = step->index - 1;
            return checkedAnswer(std::optional<IndexEntry>(IndexEntry{
                                     std::string(step->node->key(i)), step->node->recnos[i]}),
                                 key, recno, -1);
        }
    }
    return std::optional<IndexEntry>();
}

Result<std::optional<IndexEntry>> Tree::first()
{
    return firstNotBelow(m_lowest, 0);
}

Result<std::optional<IndexEntry>> Tree::last()
{
    Result<Node*> loaded = loadRoot();
    if (!loaded.ok()) return loaded.status();
    const Node* root = loaded.value();
    if (root->count() == 0) return std::optional<IndexEntry>();
    return std::optional<IndexEntry>(IndexEntry{std::string(lastKey(*root)), lastRecno(*root)});
}

}  // namespace tables::cdx
