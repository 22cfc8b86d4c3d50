// SPDX-License-Identifier: MIT
// Layout: see docs/index_format.md, "Leaf node".
#include "cdx/cdx_leaf_codec.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace tables::cdx {

// 32 bits is a separate case because shifting a 32-bit value by 32 is undefined in C++.
static uint32_t maskOf(unsigned bits)
{
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
}

// Takes the field widths from the page, not from entryBytesFor(), so entries of other sizes than
// encodeLeaf() writes can be read. Zero entries are valid. A failure inside the loop leaves `node`
// partly filled, so its contents count only when the status is ok.
Status decodeLeaf(const uint8_t* bytes, uint16_t keyLength, char pad, Node& node)
{
    const size_t n = getU16(bytes + kNodeCount);
    const uint32_t recnoMask = getU32(bytes + kLeafRecnoMask);
    const unsigned dupMask = bytes[kLeafDupMask];
    const unsigned trailMask = bytes[kLeafTrailMask];
    const unsigned recnoBits = bytes[kLeafRecnoBits];
    const unsigned dupBits = bytes[kLeafDupBits];
    const unsigned trailBits = bytes[kLeafTrailBits];
    const size_t width = bytes[kLeafEntrySize];

    if (recnoBits == 0 || recnoBits > 32 || recnoMask != maskOf(recnoBits) || dupBits > 8 ||
        trailBits > 8 || dupMask != maskOf(dupBits) || trailMask != maskOf(trailBits)) {
        return Status::corruption("leaf bit widths and masks disagree");
    }
    // An entry is gathered into a 64-bit integer, hence the limit of 8 bytes.
    if (width == 0 || width > 8 || recnoBits + dupBits + trailBits > width * 8) {
        return Status::corruption("leaf entry size " + std::to_string(width) +
                                  " cannot hold its fields");
    }
    const size_t entriesEnd = kLeafEntries + n * width;
    if (entriesEnd > kPageSize) {
        return Status::corruption("leaf key count " + std::to_string(n) + " exceeds the page");
    }

    node.keys.resize(n * keyLength);
    node.recnos.resize(n);
    size_t cursor = kPageSize;  // key bytes are read backwards from the page end
    for (size_t i = 0; i < n; ++i) {
        // Fields are packed from the low bit up: record number, duplicate count, trailing count.
        // With widths 16, 4 and 4, bytes 05 00 23 form 0x230005: record 5, dup 3, trail 2.
        uint64_t entry = 0;
        for (size_t b = 0; b < width; ++b)
            entry |= uint64_t(bytes[kLeafEntries + i * width + b]) << (8 * b);
        const uint32_t recno = uint32_t(entry & recnoMask);
        const unsigned dup = unsigned(entry >> recnoBits) & dupMask;
        const unsigned trail = unsigned(entry >> (recnoBits + dupBits)) & trailMask;
        // Keeps the unsigned `take` below from wrapping. The first entry has no earlier key to
        // share a prefix with.
        if (dup + trail > keyLength || (i == 0 && dup != 0)) {
            return Status::corruption("leaf entry " + std::to_string(i) + " has bad key counts");
        }
        if (recno == 0)
            return Status::corruption("leaf entry " + std::to_string(i) + " has record 0");
        const size_t take = keyLength - dup - trail;
        // Compared as a sum, since cursor - take could wrap below zero.
        if (cursor < entriesEnd + take) {
            return Status::corruption("leaf entry " + std::to_string(i) +
                                      " key bytes run into the entries");
        }
        cursor -= take;
        char* key = node.keys.data() + i * keyLength;
        // The prefix comes from the key just rebuilt, so entries must be decoded in order. After
        // "SMART", a 10-byte "SMITH" has dup 2 and trail 5, and only "ITH" is read from the page.
        if (dup) std::memcpy(key, key - keyLength, dup);
        std::memcpy(key + dup, bytes + cursor, take);
        std::memset(key + dup + take, pad, trail);
        node.recnos[i] = recno;
        node.maxRecno = std::max(node.maxRecno, recno);
    }
    // Another writer may have stored longer parts than this one would; what
    // bounds the node is the size it takes when encoded again, counted when
    // an edit first asks for it.
    node.keyBytesKnown = false;
    return Status::ok();
}

// Leaves bytes 0..11 to the caller. The largest record number must fit an entry of at most 5
// bytes: entryBytesFor() returns 0 otherwise, and the widths below would be meaningless. For
// 240-byte keys that limit is 16777215.
void encodeLeaf(const Node& node, uint8_t* bytes)
{
    const uint16_t keyLength = node.keyLength;
    uint32_t maxRecno = 0;
    for (uint32_t r : node.recnos) maxRecno = std::max(maxRecno, r);
    const uint8_t width = entryBytesFor(maxRecno, keyLength);
    const uint8_t countBitsUsed = countBits(keyLength);
    // Bits not needed by the two counts go to the record number. With 10-byte keys and record
    // 70000, 3 bytes leave 16 bits, which is too few, so the width is 4 and recnoBits 24.
    const uint8_t recnoBits = uint8_t(8 * width - 2 * countBitsUsed);

    const size_t n = node.count();
    size_t cursor = kPageSize;
    const char* prev = nullptr;
    for (size_t i = 0; i < n; ++i) {
        const char* key = node.keys.data() + i * keyLength;
        const KeyParts parts = keyParts(prev, key, keyLength, node.pad);
        const uint32_t dup = parts.shared;
        const uint32_t trail = parts.trailing;
        const size_t take = keyLength - dup - trail;
        // Key bytes grow down from the page end in entry order, the order decodeLeaf() consumes
        // them.
        cursor -= take;
        std::memcpy(bytes + cursor, key + dup, take);
        const uint64_t entry = uint64_t(node.recnos[i]) | (uint64_t(dup) << recnoBits) |
                               (uint64_t(trail) << (recnoBits + countBitsUsed));
        for (size_t b = 0; b < width; ++b)
            bytes[kLeafEntries + i * width + b] = uint8_t(entry >> (8 * b));
        prev = key;
    }
    // The free count is the gap between entries and key bytes. Two 3-byte entries with 8 key bytes
    // use 24 + 6 + 8 = 38, leaving 474.
    const size_t used = kLeafEntries + n * width + (kPageSize - cursor);
    putU16(bytes + kLeafFree, uint16_t(kPageSize - used));
    putU32(bytes + kLeafRecnoMask, maskOf(recnoBits));
    bytes[kLeafDupMask] = uint8_t(maskOf(countBitsUsed));
    bytes[kLeafTrailMask] = uint8_t(maskOf(countBitsUsed));
    bytes[kLeafRecnoBits] = recnoBits;
    bytes[kLeafDupBits] = countBitsUsed;
    bytes[kLeafTrailBits] = countBitsUsed;
    bytes[kLeafEntrySize] = width;
}

}  // namespace tables::cdx
