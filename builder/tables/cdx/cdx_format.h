// SPDX-License-Identifier: MIT
#pragma once

// Byte layout of a FoxPro-style compound index (.cdx); the one place for its
// format facts. See docs/index_format.md for the drawings.

#include <cstddef>
#include <cstdint>

#include "util/byte_coding.h"

namespace tables::cdx {

constexpr uint32_t kPageSize = 512;
constexpr uint32_t kHeaderSize = 1024;    // file header and every tag header
constexpr uint32_t kNoPage = 0xFFFFFFFF;  // sibling "none"; also accepted as an empty free list

// File header and tag header (1024 bytes each).
constexpr size_t kHdrRoot = 0;          // u32 LE: root node of the tree
constexpr size_t kHdrFreeList = 4;      // u32 LE: first free page (file header only), 0 = none
constexpr size_t kHdrKeyLength = 12;    // u16 LE
constexpr size_t kHdrOptions = 14;      // u8, bits below
constexpr size_t kHdrSignature = 15;    // u8: 1
constexpr size_t kHdrPageSizes = 16;    // the other engine writes 00 04 00 02 here (1024, 512)
constexpr size_t kHdrOrder = 502;       // u16 LE: 0 ascending, 1 descending
constexpr size_t kHdrExprTotal = 504;   // u16 LE: written as the key-expression length again
constexpr size_t kHdrForLength = 506;   // u16 LE: FOR text + NUL, 1 when none
constexpr size_t kHdrExprLength = 510;  // u16 LE: key text + NUL
constexpr size_t kHdrPool = 512;        // key text, NUL, FOR text, NUL
constexpr size_t kPoolSize = 512;

constexpr uint8_t kOptUnique = 0x01;
constexpr uint8_t kOptFor = 0x08;
constexpr uint8_t kOptCompact = 0x20;
constexpr uint8_t kOptCompound = 0x40;
constexpr uint8_t kOptFileHeader = 0x80;  // set in the file header only
constexpr uint8_t kFileHeaderOptions = kOptFileHeader | kOptCompound | kOptCompact;  // 0xE0
constexpr uint8_t kTagHeaderOptions = kOptCompound | kOptCompact;                    // 0x60

constexpr uint16_t kDirectoryKeyLength = 10;  // tag names, space padded
constexpr uint16_t kMaxKeyLength = 240;

// Node header (first 12 bytes of every node).
constexpr size_t kNodeAttributes = 0;  // u16 LE
constexpr size_t kNodeCount = 2;       // u16 LE
constexpr size_t kNodeLeft = 4;        // u32 LE
constexpr size_t kNodeRight = 8;       // u32 LE
constexpr uint16_t kAttrRoot = 1;
constexpr uint16_t kAttrLeaf = 2;

// Interior node: from byte 12, entries of key + recno (u32 BE) + child (u32 BE).
constexpr size_t kInteriorEntries = 12;
constexpr size_t kInteriorSpace = 500;
inline size_t interiorCapacity(uint16_t keyLength)
{
    return kInteriorSpace / (keyLength + 8u);
}

// Leaf node.
constexpr size_t kLeafFree = 12;       // u16 LE
constexpr size_t kLeafRecnoMask = 14;  // u32 LE
constexpr size_t kLeafDupMask = 18;    // u8
constexpr size_t kLeafTrailMask = 19;  // u8
constexpr size_t kLeafRecnoBits = 20;  // u8
constexpr size_t kLeafDupBits = 21;    // u8
constexpr size_t kLeafTrailBits = 22;  // u8
constexpr size_t kLeafEntrySize = 23;  // u8
constexpr size_t kLeafEntries = 24;
constexpr size_t kLeafSpace = kPageSize - kLeafEntries;  // 488 bytes for entries and keys
constexpr uint8_t kMinEntryBytes = 3;
constexpr uint8_t kMaxEntryBytes = 5;

// Bits that write a number up to the key length: the duplicate and trailing counts' width.
inline uint8_t countBits(uint16_t keyLength)
{
    uint8_t bits = 0;
    while ((1u << bits) <= keyLength) ++bits;
    return bits;
}

// Smallest entry size (3..5 bytes) whose record-number field holds `maxRecno`; 0 when none does.
inline uint8_t entryBytesFor(uint32_t maxRecno, uint16_t keyLength)
{
    const unsigned counts = 2u * countBits(keyLength);
    for (uint8_t s = kMinEntryBytes; s <= kMaxEntryBytes; ++s) {
        const unsigned r = 8u * s - counts;
        if (r > 32) break;  // readers take at most 32 record-number bits
        if ((uint64_t(1) << r) - 1 >= maxRecno) return s;
    }
    return 0;
}

}  // namespace tables::cdx
