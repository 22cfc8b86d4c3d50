// SPDX-License-Identifier: MIT
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cdx/cdx_format.h"
#include "tables/status.h"

namespace tables::cdx {

// memcmp for keys, inlined: eight bytes at a time as big-endian words. Key
// comparison is the inner loop of every search.
inline int compareKeys(const char* a, const char* b, size_t n)
{
    if constexpr (std::endian::native == std::endian::little) {
        auto differ = [](const char* p, const char* q, int& order) {
            uint64_t x, y;
            std::memcpy(&x, p, 8);
            std::memcpy(&y, q, 8);
            if (x == y) return false;
            order = __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
            return true;
        };
        if (n >= 8) {
            int order = 0;
            size_t i = 0;
            for (; i + 8 <= n; i += 8) {
                if (differ(a + i, b + i, order)) return order;
            }
            // The tail as the last eight bytes: the overlap is known equal already.
            if (i < n && differ(a + n - 8, b + n - 8, order)) return order;
            return 0;
        }
        for (; n > 0; ++a, ++b, --n) {
            if (*a != *b)
                return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b) ? -1 : 1;
        }
        return 0;
    } else {
        return std::memcmp(a, b, n);
    }
}

// One node of an index tree, decoded: full keys side by side, their record
// numbers and, for interior nodes, the child pages. Interior entry i holds the
// last (key, record number) of child i's subtree.
struct Node {
    uint32_t page = 0;
    bool leaf = true;
    bool root = false;
    uint32_t left = kNoPage;
    uint32_t right = kNoPage;
    uint16_t keyLength = 0;
    char pad = ' ';    // byte that fills a key's tail: space, or NUL for numeric keys
    std::string keys;  // count() * keyLength bytes
    std::vector<uint32_t> recnos;
    std::vector<uint32_t> children;  // interior only

    // Leaf only: bytes of the page's key area, and the largest record number
    // (it sets the entry width). maxRecno may stay above the true maximum after removals.
    // keyBytes is counted when first needed after a decode: most nodes are
    // only searched and never need it.
    mutable uint32_t keyBytes = 0;
    mutable bool keyBytesKnown = true;
    uint32_t maxRecno = 0;

    bool dirty = false;   // differs from its page
    bool listed = false;  // on the store's list of changed nodes
    uint64_t lastUse = 0;
    size_t charge = 0;  // memory the store counted for it
    // Interior only: children already looked up, valid while the store's epoch
    // is `kidsEpoch` (no node freed since) and the child still sits on children[i].
    // Where the child's keys and record numbers were at that lookup is kept
    // only as a hint for prefetching: it may be stale, and is never read through.
    struct Kid {
        Node* node = nullptr;
        const char* keys = nullptr;
        const uint32_t* recnos = nullptr;
        uint32_t count = 0;
    };
    std::vector<Kid> kids;
    uint64_t kidsEpoch = 0;

    size_t count() const { return recnos.size(); }
    std::string_view key(size_t i) const { return {keys.data() + i * keyLength, keyLength}; }

    // <0, 0, >0 as entry i sorts before, equal to or after (key, recno).
    int compare(size_t i, std::string_view k, uint32_t recno) const
    {
        const int c = compareKeys(keys.data() + i * keyLength, k.data(), keyLength);
        if (c != 0) return c;
        return recnos[i] < recno ? -1 : (recnos[i] > recno ? 1 : 0);
    }
    // First entry not less than (key, recno); count() when none.
    size_t lowerBound(std::string_view k, uint32_t recno) const;
    // First entry greater than (key, recno); count() when none.
    size_t upperBound(std::string_view k, uint32_t recno) const;

    // Leaf bytes (entries + key area) at the entry width the record numbers need.
    size_t leafBytes() const;
    bool overflows() const;

    // Edits that keep keyBytes right.
    void insertEntry(size_t i, std::string_view k, uint32_t recno, uint32_t child = 0);
    void eraseEntry(size_t i);
    void setEntry(size_t i, std::string_view k, uint32_t recno, uint32_t child);
    // Moves entries [from, count()) to the end of `to` (an empty node of the same kind).
    void moveTail(size_t from, Node& to);
    // The same for a leaf whose key bytes are known entry by entry, by index
    // before the move: `stored[i]` after entry i - 1, `alone[i]` as a first
    // entry. Both nodes' key bytes are then sums, not counted again.
    void moveTail(size_t from, Node& to, const std::vector<uint32_t>& stored,
                  const std::vector<uint32_t>& alone);
    void recomputeKeyBytes();
    // Moves entries [from, count()) to the end of `to`, their key bytes not counted.
    void moveEntries(size_t from, Node& to);
};

// How a leaf stores a key after `prev` (null for a leaf's first entry): the
// prefix it shares with prev and its trailing pad bytes are left out, the
// pad bytes counted first.
struct KeyParts {
    uint32_t shared = 0;
    uint32_t trailing = 0;
};
KeyParts keyParts(const char* prev, const char* key, uint16_t keyLength, char pad);
// Key-area bytes an entry stores after `prev`: the key minus both parts.
uint32_t storedKeyBytes(const char* prev, const char* key, uint16_t keyLength, char pad);

// Decodes a node page. Every count, width, mask and pointer is checked against
// the page and the file size first: a damaged page gives a corruption status.
Status decodeNode(const uint8_t* bytes, uint32_t page, uint16_t keyLength, char pad,
                  uint64_t fileSize, Node& out);
// Encodes a node into a 512-byte page. Requires: !overflows().
void encodeNode(const Node& node, uint8_t* bytes);

}  // namespace tables::cdx
