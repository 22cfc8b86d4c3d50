// SPDX-License-Identifier: MIT
#pragma once

// Byte layout of a dBASE table file (.dbf), drawn in docs/table_format.md;
// all integers little-endian:
//
//   offset 0                 32-byte table header
//   offset 32                one 32-byte descriptor per field, in record order
//   after the descriptors    0x0D, then filler up to the header length:
//                            one 0x00 (dBASE III / FoxPro 2.x) or the
//                            263-byte backlink (Visual FoxPro, all zero)
//   offset header length     the records, each record length bytes;
//                            byte 0 of a record is its deletion flag
//   after the last record    0x1A
//
// Table header:
//   0   1  version byte           4   4  record count (deleted ones included)
//   1   3  last update: Y, M, D   8   2  header length = offset of record 1
//   10  2  record length          28  1  table flags (0x01: structural .cdx)
//   29  1  code page mark         others reserved, zero
//
// Field descriptor:
//   0  11  name, NUL filled       12  4  offset in the record (Visual FoxPro only)
//   11  1  type letter            16  1  width       17  1  decimals
//
// Records are found through the header length, never by counting descriptors,
// and the record count, not the file size, says how many records exist.

#include <cstddef>
#include <cstdint>

namespace tables::dbf {

constexpr size_t kHeaderSize = 32;
constexpr size_t kDescriptorSize = 32;
constexpr size_t kNameSize = 11;
constexpr size_t kMaxNameLength = 10;
constexpr size_t kBacklinkSize = 263;

constexpr size_t kVersionAt = 0;
constexpr size_t kDateAt = 1;
constexpr size_t kRecordCountAt = 4;
constexpr size_t kHeaderLengthAt = 8;
constexpr size_t kRecordLengthAt = 10;
constexpr size_t kFlagsAt = 28;
constexpr size_t kCodePageAt = 29;
// Reserved header bytes, zero: [12, 28) and [30, 32).
constexpr size_t kReservedAt = 12;
constexpr size_t kReservedEnd = 28;
constexpr size_t kReservedTailAt = 30;

constexpr size_t kFieldTypeAt = 11;
constexpr size_t kFieldOffsetAt = 12;
constexpr size_t kFieldWidthAt = 16;
constexpr size_t kFieldDecimalsAt = 17;
constexpr size_t kFieldReservedAt = 18;  // to the descriptor's end: zero outside Visual FoxPro

constexpr uint8_t kVersionDbase3 = 0x03;      // no memo; what we write
constexpr uint8_t kVersionDbase3Memo = 0x83;  // memo in a .dbt
constexpr uint8_t kVersionDbase4Memo = 0x8B;
constexpr uint8_t kVersionFoxPro2Memo = 0xF5;   // memo in a .fpt
constexpr uint8_t kVersionVisualFoxPro = 0x30;  // descriptors carry offsets, backlink follows

constexpr uint8_t kFlagStructuralIndex = 0x01;

constexpr uint8_t kDescriptorEnd = 0x0D;
constexpr uint8_t kEndOfFile = 0x1A;
constexpr char kLiveRecord = ' ';
constexpr char kDeletedRecord = '*';

// Largest numeric field we format; wider fields are still read and kept as they are.
constexpr uint8_t kMaxNumericWidth = 20;

inline bool isVisualFoxPro(uint8_t version)
{
    return version == kVersionVisualFoxPro;
}

// Every version byte of the xBase family: FoxBASE (0x02, 0xFB), dBASE III and
// IV (0x03, 0x83, 0x8B, SQL tables 0x43, 0x63, 0xCB), FoxPro 2.x (0xF5) and
// Visual FoxPro (0x30, 0x31 autoincrement, 0x32 varchar).
inline bool isKnownVersion(uint8_t version)
{
    switch (version) {
        case 0x02:
        case 0x03:
        case 0x30:
        case 0x31:
        case 0x32:
        case 0x43:
        case 0x63:
        case 0x83:
        case 0x8B:
        case 0xCB:
        case 0xF5:
        case 0xFB:
            return true;
        default:
            return false;
    }
}
// Visual FoxPro tables of every kind: the backlink after the descriptors,
// field flags in the descriptors and more field types.
inline bool isVisualFoxProFamily(uint8_t version)
{
    return version >= 0x30 && version <= 0x32;
}

// Field type letters: dBASE III / FoxPro 2.x, and those Visual FoxPro adds.
constexpr const char* kFieldTypes = "CNFLDM";
constexpr const char* kVisualFoxProFieldTypes = "CNFLDMYTBIGPVWQ0";

}  // namespace tables::dbf
