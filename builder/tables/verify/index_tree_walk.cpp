// SPDX-License-Identifier: MIT
#include "verify/index_tree_walk.h"

#include <optional>
#include <vector>

#include "cdx/cdx_node.h"
#include "verify/index_key_text.h"

namespace tables::verify {

namespace {

using namespace cdx;

// Far above any real tree (a full one of 2^32 entries has 8 levels).
constexpr size_t kMaxDepth = 32;

std::string nodeName(uint32_t page)
{
    return "node " + std::to_string(page);
}
std::string pointerText(uint32_t page)
{
    // kNoPage in a sibling link means that there is no node on that side.
    return page == kNoPage ? std::string("none") : std::to_string(page);
}

// Key-area bytes a leaf's entries say they store. Requires: the page decoded.
size_t leafKeyBytes(const uint8_t* bytes, size_t count, uint16_t keyLength)
{
    // The page states its own entry layout: the width in bytes, and how many bits go to the record
    // number and to the two counts packed above it.
    const size_t width = bytes[kLeafEntrySize];
    const unsigned recnoBits = bytes[kLeafRecnoBits];
    const unsigned dupBits = bytes[kLeafDupBits];
    const unsigned dupMask = bytes[kLeafDupMask];
    const unsigned trailMask = bytes[kLeafTrailMask];
    size_t total = 0;
    for (size_t i = 0; i < count; ++i) {
        // Entries are little-endian: byte b supplies the bits from 8 * b upwards.
        uint64_t entry = 0;
        for (size_t b = 0; b < width; ++b)
            entry |= uint64_t(bytes[kLeafEntries + i * width + b]) << (8 * b);
        // With 16 record bits and 4 dup bits, the entry 0x230005 is record 5 with dup 3 and trail
        // 2. For 10-byte keys it then stores 10 - 3 - 2 = 5 bytes.
        const unsigned dup = unsigned(entry >> recnoBits) & dupMask;
        const unsigned trail = unsigned(entry >> (recnoBits + dupBits)) & trailMask;
        total += keyLength - dup - trail;
    }
    return total;
}

// One depth-first walk of a tree. Nodes of one level can have different parents, so m_levels
// remembers the last node met at each depth, and a new node is compared with that. Problems go to
// the visitor; a bad node costs its own subtree, and the walk goes on with its siblings.
class TreeWalk {
public:
    TreeWalk(PagedFile& file, const TreeShape& tree, PageClaims& claims, TreeVisitor& visitor)
        : m_file(file), m_tree(tree), m_claims(claims), m_visitor(visitor)
    {
    }

    void run()
    {
        // The root has no parent entry to agree with, hence the null pointer.
        visit(m_tree.root, 0, nullptr);
        for (const Level& level : m_levels) {
            // A right link is otherwise tested when the next node of the level turns up. The last
            // node has no successor, so its link can be judged only after the whole walk.
            if (level.lastPage != kNoPage && level.lastRight != kNoPage)
                problem(nodeName(level.lastPage) +
                        ": last node of its level, but its right sibling is " +
                        pointerText(level.lastRight));
        }
    }

private:
    // The entry a parent holds for a child: the child's last entry.
    struct ParentEntry {
        // A view, so the key must outlive the visit to the child; the parent's node stays on the
        // stack until that visit returns.
        std::string_view key;
        uint32_t recno;
    };
    // The nodes of one depth as the walk meets them, left to right.
    struct Level {
        uint32_t lastPage = kNoPage;
        uint32_t lastRight = kNoPage;
        // A copy, because the node it came from may be gone by the time the next node of the level
        // is read.
        std::string lastKey;  // the last entry of the level so far
        uint32_t lastRecno = 0;
        bool hasEntry = false;
    };

    void problem(std::string text) { m_visitor.problem(std::move(text)); }
    std::string entryText(std::string_view key, uint32_t recno) const
    {
        return "key " + showKey(key, m_tree.characterKeys) + " of record " + std::to_string(recno);
    }

    // Claims, reads and decodes a node, checks it, then hands over its entries or descends. The
    // first four steps can end the visit early, and the Level of that depth then stays as it was.
    void visit(uint32_t page, size_t depth, const ParentEntry* parent);
    void checkKind(const Node& node, size_t depth);
    void checkCount(const Node& node, const uint8_t* bytes, size_t depth);
    void checkSiblings(const Node& node, Level& level);
    void checkOrder(const Node& node, Level& level);
    void checkParent(const Node& node, const ParentEntry& parent);

    PagedFile& m_file;
    const TreeShape& m_tree;
    PageClaims& m_claims;
    TreeVisitor& m_visitor;
    std::vector<Level> m_levels;
    std::optional<size_t> m_leafDepth;
};

void TreeWalk::visit(uint32_t page, size_t depth, const ParentEntry* parent)
{
    const std::string where = nodeName(page);
    // The root is at depth 0, so depths 0 to 31 are visited. The bound also limits the recursion.
    if (depth >= kMaxDepth) {
        problem(where + ": deeper than " + std::to_string(kMaxDepth) + " levels");
        return;
    }
    // Pointers were checked against the file when their node was decoded.
    if (!m_claims.claim(page, m_tree.part)) {
        // A child pointer back to an ancestor, or two parents with the same child, ends here, so a
        // loop cannot keep the walk going. The claim is made before the read, so a page that
        // cannot be read still counts as the tree's and is not reported again as unreached.
        problem(where + " is reached again, it belongs to " + m_claims.ownerOf(page));
        return;
    }
    uint8_t bytes[kPageSize];
    const Status read = m_file.read(page, bytes, kPageSize);
    if (!read.isOk()) {
        problem(where + ": " + read.message());
        return;
    }
    Node node;
    const Status decoded =
        decodeNode(bytes, page, m_tree.keyLength, m_tree.pad, m_file.size(), node);
    if (!decoded.isOk()) {
        problem(decoded.message());
        return;
    }
    // Growing the vector can move the levels, so the checks below take m_levels[depth] afresh and
    // hold no reference across the recursion.
    if (m_levels.size() <= depth) m_levels.resize(depth + 1);
    checkKind(node, depth);
    checkCount(node, bytes, depth);
    checkSiblings(node, m_levels[depth]);
    checkOrder(node, m_levels[depth]);
    if (parent != nullptr) checkParent(node, *parent);
    // Entries of interior nodes repeat the last entry of a child, so handing them over as well
    // would count those keys twice.
    if (node.leaf) {
        for (size_t i = 0; i < node.count(); ++i) m_visitor.entry(node.key(i), node.recnos[i]);
        return;
    }
    for (size_t i = 0; i < node.count(); ++i) {
        const ParentEntry entry{node.key(i), node.recnos[i]};
        visit(node.children[i], depth + 1, &entry);
    }
}

void TreeWalk::checkKind(const Node& node, size_t depth)
{
    const std::string where = nodeName(node.page);
    // The mark must be present at depth 0 and absent below it; the comparison catches both
    // mistakes.
    if (node.root != (depth == 0))
        problem(where + (depth == 0 ? ": the root lacks the root mark"
                                    : ": marked as a root below the root"));
    if (node.leaf) {
        // The first leaf met sets the depth for the whole tree, and later leaves are measured
        // against it.
        if (!m_leafDepth)
            m_leafDepth = depth;
        else if (*m_leafDepth != depth)
            problem(where + ": a leaf at depth " + std::to_string(depth) +
                    ", the leaves before it at depth " + std::to_string(*m_leafDepth));
    } else if (m_leafDepth && depth >= *m_leafDepth) {
        problem(where + ": an interior node at depth " + std::to_string(depth) +
                ", where the leaves are");
    }
}

void TreeWalk::checkCount(const Node& node, const uint8_t* bytes, size_t depth)
{
    // Decoding held every count to what the page holds: an interior node has
    // 1 to 500 / (key length + 8) entries, a leaf's entries and key bytes fit.
    if (!node.leaf) return;
    const std::string where = nodeName(node.page);
    // An empty root leaf is allowed: it is a tree without entries.
    if (node.count() == 0 && depth > 0) problem(where + ": a leaf without keys below the root");
    // The free space a leaf states must be what its entries and keys leave.
    const size_t used = kLeafEntries + node.count() * bytes[kLeafEntrySize] +
                        leafKeyBytes(bytes, node.count(), m_tree.keyLength);
    // For 10 entries of 3 bytes and 40 key bytes, the field must say kPageSize - kLeafEntries -
    // 70.
    const uint16_t free = getU16(bytes + kLeafFree);
    if (free + used != kPageSize)
        problem(where + ": free space says " + std::to_string(free) + " bytes, its " +
                std::to_string(node.count()) + " keys leave " + std::to_string(kPageSize - used));
}

// Tests each link between neighbours from both ends: the new node's left link against the node
// before it, and that node's right link against the new one.
void TreeWalk::checkSiblings(const Node& node, Level& level)
{
    const std::string where = nodeName(node.page);
    if (node.left == node.page || node.right == node.page) problem(where + ": its own sibling");
    // For the first node of a level lastPage is still kNoPage, so its left link must be none.
    if (node.left != level.lastPage)
        problem(where + ": left sibling is " + pointerText(node.left) + ", the node before it " +
                pointerText(level.lastPage));
    if (level.lastPage != kNoPage && level.lastRight != node.page)
        problem(nodeName(level.lastPage) + ": right sibling is " + pointerText(level.lastRight) +
                ", the node after it " + std::to_string(node.page));
    // Updated after the tests above, which need the values of the node before.
    level.lastPage = node.page;
    level.lastRight = node.right;
}

void TreeWalk::checkOrder(const Node& node, Level& level)
{
    // Within the node decoding checked it; here, against the node before it.
    if (node.count() == 0) return;
    // The record number is compared along with the key, and an exact repeat of the last entry is a
    // problem too. An empty node has returned above and leaves the level's last entry alone, so
    // the next node is compared with the last one that had entries.
    if (level.hasEntry && node.compare(0, level.lastKey, level.lastRecno) <= 0)
        problem(nodeName(node.page) + ": first " + entryText(node.key(0), node.recnos[0]) +
                " is not above the last of the node before it, " +
                entryText(level.lastKey, level.lastRecno));
    level.lastKey.assign(node.key(node.count() - 1));
    level.lastRecno = node.recnos.back();
    level.hasEntry = true;
}

// An interior entry must equal the last entry below it, in key and record number; otherwise a
// search going down by it could choose the wrong child.
void TreeWalk::checkParent(const Node& node, const ParentEntry& parent)
{
    const std::string where = nodeName(node.page);
    const std::string says = ", its parent's entry " + entryText(parent.key, parent.recno);
    if (node.count() == 0) {
        problem(where + ": empty" + says);
        // Without this return, count() - 1 below would wrap round for an empty node.
        return;
    }
    const size_t last = node.count() - 1;
    if (node.compare(last, parent.key, parent.recno) != 0)
        problem(where + ": last entry " + entryText(node.key(last), node.recnos[last]) + says);
}

}  // namespace

void walkTree(PagedFile& file, const TreeShape& tree, PageClaims& claims, TreeVisitor& visitor)
{
    TreeWalk(file, tree, claims, visitor).run();
}

}  // namespace tables::verify
