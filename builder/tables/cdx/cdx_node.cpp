// SPDX-License-Identifier: MIT
#include "cdx/cdx_node.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "cdx/cdx_interior_codec.h"
#include "cdx/cdx_leaf_codec.h"

namespace tables::cdx {

// Counted eight bytes at a time where a word can hold them: every key that
// enters a leaf is counted, and so are its neighbours.
KeyParts keyParts(const char* prev, const char* key, uint16_t keyLength, char pad)
{
    constexpr bool kWords = std::endian::native == std::endian::little;
    auto word = [](const char* p) {
        uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    KeyParts parts;
    bool settled = false;
    // Trailing pad bytes are taken first, whole words from the key's end; the byte loop below
    // finishes the last few, or does all the counting on a big-endian machine.
    if constexpr (kWords) {
        // The last byte of a word in memory is its most significant.
        const uint64_t pads = 0x0101010101010101u * static_cast<uint8_t>(pad);
        while (!settled && parts.trailing + 8 <= keyLength) {
            const uint64_t differ = word(key + keyLength - parts.trailing - 8) ^ pads;
            if (differ != 0) {
                // The high bytes of the XOR that are zero are the pad bytes at the word's end. Key
                // "ABD" padded with spaces to 10 bytes: the last word is "D" and seven spaces, 57
                // leading zero bits, so 57 / 8 = 7.
                parts.trailing += uint32_t(std::countl_zero(differ)) / 8;
                settled = true;
            } else {
                parts.trailing += 8;
            }
        }
    }
    while (!settled && parts.trailing < keyLength && key[keyLength - 1 - parts.trailing] == pad) {
        ++parts.trailing;
    }
    if (prev == nullptr) return parts;
    // Sharing stops where the trailing pad begins, so no byte is counted in both parts and shared
    // + trailing never exceeds keyLength.
    const uint32_t limit = keyLength - parts.trailing;
    settled = false;
    if constexpr (kWords) {
        while (!settled && parts.shared + 8 <= limit) {
            const uint64_t differ = word(prev + parts.shared) ^ word(key + parts.shared);
            if (differ != 0) {
                parts.shared += uint32_t(std::countr_zero(differ)) / 8;
                settled = true;
            } else {
                parts.shared += 8;
            }
        }
    }
    while (!settled && parts.shared < limit && prev[parts.shared] == key[parts.shared])
        ++parts.shared;
    return parts;
}

// After "ABC", the key "ABD" in 10 bytes shares 2 and trails 7, so 1 byte is stored. A key equal
// to the one before it stores none.
uint32_t storedKeyBytes(const char* prev, const char* key, uint16_t keyLength, char pad)
{
    const KeyParts parts = keyParts(prev, key, keyLength, pad);
    return keyLength - parts.shared - parts.trailing;
}

namespace {

__extension__ typedef unsigned __int128 Wide;

// A key of 8 to 16 bytes as one big-endian 128-bit number: its first eight
// bytes, then its last eight. Where they overlap, the overlap is equal on both
// sides once the first words are, so numbers order as the bytes do.
inline Wide wideKey(const char* p, size_t length)
{
    // A 10-byte key gives bytes 0..7 and 2..9. With fewer than 8 bytes the second load would start
    // before the key.
    return (static_cast<Wide>(loadU64BE(p)) << 64) | loadU64BE(p + length - 8);
}

// Index of the first entry that `before` does not place ahead of the target:
// halving while the range is wide, then a walk over the last few entries. A
// halving step's jump goes either way at random and is mispredicted half the
// time; the walk's jumps go the same way until the one that ends it.
template <typename Before>
size_t partitionPoint(size_t n, Before before)
{
    // `before` must hold for a leading run of entries and for none after it, which sorted entries
    // give. With n = 20 and the answer 13, mid 10 moves lo to 11, mid 15 moves hi to 15, and the
    // walk passes 11 and 12.
    constexpr size_t kWalk = 8;
    size_t lo = 0, hi = n;
    while (hi - lo > kWalk) {
        const size_t mid = (lo + hi) / 2;
        // Entries below lo are known to lie ahead of the target, and those from hi on are known
        // not to.
        if (before(mid))
            lo = mid + 1;
        else
            hi = mid;
    }
    while (lo < hi && before(lo)) ++lo;
    return lo;
}

// The searches for keys of 8 to 16 bytes (the usual key lengths) compare
// numbers made once for the target, not bytes.
inline bool wideKeys(uint16_t keyLength)
{
    // Above 16 bytes the two words would leave a gap: at length 17, byte 8 would not be compared.
    return keyLength >= 8 && keyLength <= 16;
}

}  // namespace

// `k` must hold keyLength bytes; its own length is not looked at. Equal keys are told apart by
// record number: among 3, 5 and 9 under one key, a search for 5 gives the first index here plus 1,
// and plus 2 from upperBound.
size_t Node::lowerBound(std::string_view k, uint32_t recno) const
{
    if (wideKeys(keyLength)) {
        const Wide target = wideKey(k.data(), keyLength);
        return partitionPoint(count(), [&](size_t i) {
            const Wide entry = wideKey(keys.data() + i * keyLength, keyLength);
            return entry < target || (entry == target && recnos[i] < recno);
        });
    }
    return partitionPoint(count(), [&](size_t i) { return compare(i, k, recno) < 0; });
}

size_t Node::upperBound(std::string_view k, uint32_t recno) const
{
    if (wideKeys(keyLength)) {
        const Wide target = wideKey(k.data(), keyLength);
        return partitionPoint(count(), [&](size_t i) {
            const Wide entry = wideKey(keys.data() + i * keyLength, keyLength);
            return entry < target || (entry == target && recnos[i] <= recno);
        });
    }
    return partitionPoint(count(), [&](size_t i) { return compare(i, k, recno) <= 0; });
}

// Key-area cost of entry i given its neighbour before it (none for i == 0).
static uint32_t entryCost(const Node& node, size_t i)
{
    const char* prev = i == 0 ? nullptr : node.keys.data() + (i - 1) * node.keyLength;
    return storedKeyBytes(prev, node.keys.data() + i * node.keyLength, node.keyLength, node.pad);
}

size_t Node::leafBytes() const
{
    // The count is a cache, filled in even on a const node; the edits below keep it current only
    // once it is known.
    if (!keyBytesKnown) {
        keyBytes = 0;
        for (size_t i = 0; i < count(); ++i) keyBytes += entryCost(*this, i);
        keyBytesKnown = true;
    }
    // The largest record number sets the width of every entry. With 10-byte keys 3 bytes hold
    // numbers up to 65535, so a 70000 makes all entries 4 bytes: 50 entries with 200 key bytes
    // take 400. When no width fits, entries are charged 6 bytes.
    const uint8_t width = entryBytesFor(maxRecno, keyLength);
    return size_t(width ? width : kMaxEntryBytes + 1) * count() + keyBytes;
}

bool Node::overflows() const
{
    if (leaf) return leafBytes() > kLeafSpace;
    // Interior entries have a fixed size: 10-byte keys take 18 bytes each, so 27 fit and the 28th
    // overflows.
    return count() > interiorCapacity(keyLength);
}

void Node::insertEntry(size_t i, std::string_view k, uint32_t recno, uint32_t child)
{
    // The entry now at i is about to get a new neighbour before it, so its old cost must come off
    // before the keys shift.
    if (leaf && keyBytesKnown && i < count()) keyBytes -= entryCost(*this, i);
    keys.insert(i * keyLength, k.data(), keyLength);
    recnos.insert(recnos.begin() + long(i), recno);
    if (!leaf) children.insert(children.begin() + long(i), child);
    if (leaf && keyBytesKnown) {
        keyBytes += entryCost(*this, i);
        if (i + 1 < count()) keyBytes += entryCost(*this, i + 1);
    }
    if (leaf) maxRecno = std::max(maxRecno, recno);
    dirty = true;
}

// Removing an entry also changes what its successor shares. For unpadded "AAA", "AAB", "AAC" the
// costs are 3, 1, 1; erasing the first takes off 3 + 1 and adds 3 for "AAB" as first entry,
// leaving 4.
void Node::eraseEntry(size_t i)
{
    if (leaf && keyBytesKnown) {
        keyBytes -= entryCost(*this, i);
        if (i + 1 < count()) keyBytes -= entryCost(*this, i + 1);
    }
    keys.erase(i * keyLength, keyLength);
    recnos.erase(recnos.begin() + long(i));
    if (!leaf) children.erase(children.begin() + long(i));
    if (leaf && keyBytesKnown && i < count()) keyBytes += entryCost(*this, i);
    dirty = true;
}

void Node::setEntry(size_t i, std::string_view k, uint32_t recno, uint32_t child)
{
    // A leaf goes through erase and insert so that both neighbours' costs are recounted; `child`
    // is ignored. `k` must not view this node's own keys, which the erase shifts.
    if (leaf) {
        eraseEntry(i);
        insertEntry(i, k, recno);
        return;
    }
    keys.replace(i * keyLength, keyLength, k.data(), keyLength);
    recnos[i] = recno;
    children[i] = child;
    dirty = true;
}

void Node::moveTail(size_t from, Node& to)
{
    moveEntries(from, to);
    // The first moved entry has lost the neighbour it was compressed against, and maxRecno may now
    // be lower in either node.
    recomputeKeyBytes();
    to.recomputeKeyBytes();
}

// Leaves keyBytes and maxRecno as they were in both nodes, so the caller must set them; sibling
// links are not touched either.
void Node::moveEntries(size_t from, Node& to)
{
    to.keys.append(keys, from * keyLength, std::string::npos);
    to.recnos.insert(to.recnos.end(), recnos.begin() + long(from), recnos.end());
    keys.resize(from * keyLength);
    recnos.resize(from);
    if (!leaf) {
        to.children.insert(to.children.end(), children.begin() + long(from), children.end());
        children.resize(from);
    }
    dirty = true;
    to.dirty = true;
}

void Node::moveTail(size_t from, Node& to, const std::vector<uint32_t>& stored,
                    const std::vector<uint32_t>& alone)
{
    const size_t n = count();
    // The first moved entry has nothing before it in `to`, so it counts by `alone`. With stored 3,
    // 1, 1, 2, alone[2] = 3 and from = 2, 4 bytes are kept and 5 moved.
    uint32_t kept = 0, moved = from < n ? alone[from] : 0;
    for (size_t i = 0; i < from; ++i) kept += stored[i];
    for (size_t i = from + 1; i < n; ++i) moved += stored[i];
    moveEntries(from, to);
    for (Node* node : {this, &to}) {
        // Taken afresh, so that a half without the large record numbers can use narrower entries.
        node->maxRecno = 0;
        for (const uint32_t recno : node->recnos) node->maxRecno = std::max(node->maxRecno, recno);
        node->keyBytesKnown = true;
    }
    keyBytes = kept;
    to.keyBytes = moved;
}

void Node::recomputeKeyBytes()
{
    keyBytes = 0;
    keyBytesKnown = true;
    maxRecno = 0;
    if (!leaf) return;
    for (size_t i = 0; i < count(); ++i) {
        keyBytes += entryCost(*this, i);
        maxRecno = std::max(maxRecno, recnos[i]);
    }
}

static bool validPointer(uint32_t offset, uint64_t fileSize)
{
    // The smallest valid offset is 1024, and then the file must have at least 1536 bytes. The sum
    // is made in 64 bits so that an offset near the top of the range cannot wrap.
    return offset % kPageSize == 0 && offset >= kHeaderSize &&
           uint64_t(offset) + kPageSize <= fileSize;
}

Status decodeNode(const uint8_t* bytes, uint32_t page, uint16_t keyLength, char pad,
                  uint64_t fileSize, Node& out)
{
    const std::string where = "node " + std::to_string(page);
    const uint16_t attributes = getU16(bytes + kNodeAttributes);
    if (attributes > (kAttrRoot | kAttrLeaf)) {
        return Status::corruption(where + ": unknown attributes " + std::to_string(attributes));
    }
    // Everything `out` held before is dropped, bookkeeping included. After a corruption status it
    // may be partly filled.
    out = Node{};
    out.page = page;
    out.keyLength = keyLength;
    out.pad = pad;
    out.root = (attributes & kAttrRoot) != 0;
    out.leaf = (attributes & kAttrLeaf) != 0;
    out.left = getU32(bytes + kNodeLeft);
    out.right = getU32(bytes + kNodeRight);
    for (uint32_t sibling : {out.left, out.right}) {
        if (sibling != kNoPage && !validPointer(sibling, fileSize)) {
            return Status::corruption(where + ": sibling pointer " + std::to_string(sibling) +
                                      " outside the file");
        }
    }
    // The codecs fill in the entries, so child pointers and key order can be checked only after
    // this.
    Status st =
        out.leaf ? decodeLeaf(bytes, keyLength, pad, out) : decodeInterior(bytes, keyLength, out);
    if (!st.isOk()) return st.withContext(where);
    if (!out.leaf) {
        for (uint32_t child : out.children) {
            if (!validPointer(child, fileSize)) {
                return Status::corruption(where + ": child pointer " + std::to_string(child) +
                                          " outside the file");
            }
        }
    }
    // The searches rely on this order. Equal keys pass when their record numbers rise; the same
    // key and record number twice does not.
    for (size_t i = 1; i < out.count(); ++i) {
        if (out.compare(i - 1, out.key(i), out.recnos[i]) >= 0) {
            return Status::corruption(where + ": entry " + std::to_string(i) + " out of order");
        }
    }
    out.dirty = false;
    return Status::ok();
}

void encodeNode(const Node& node, uint8_t* bytes)
{
    // Bytes that no field or entry covers are written as zeros, not as whatever the buffer held.
    // The node's dirty flag stays as it is.
    std::fill(bytes, bytes + kPageSize, uint8_t(0));
    putU16(bytes + kNodeAttributes,
           uint16_t((node.root ? kAttrRoot : 0) | (node.leaf ? kAttrLeaf : 0)));
    putU16(bytes + kNodeCount, uint16_t(node.count()));
    putU32(bytes + kNodeLeft, node.left);
    putU32(bytes + kNodeRight, node.right);
    if (node.leaf)
        encodeLeaf(node, bytes);
    else
        encodeInterior(node, bytes);
}

}  // namespace tables::cdx
