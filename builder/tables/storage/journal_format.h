// SPDX-License-Identifier: MIT
#pragma once

// Layout of the rollback journal, shared by its writer (journal.cpp) and its
// recovery (journal_recovery.cpp): see docs/storage_format.md, "Rollback
// journal". All integers little-endian.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tables::journal {

// The file starts with this; records are checked with CRC-32C, which
// processors compute in one instruction.
constexpr char kMagic[8] = {'V', 'S', 'J', 'R', 'N', 'L', '0', '2'};

// Every record: body length, CRC-32C of the body, then the body.
constexpr size_t kLengthAt = 0;
constexpr size_t kCrcAt = 4;
constexpr size_t kFrameSize = 8;

// Bodies start with their kind and the file index they concern.
constexpr size_t kKindAt = 0;
constexpr size_t kFileIndexAt = 1;
constexpr uint8_t kFileRecord = 1;
constexpr uint8_t kPageRecord = 2;

// A file record: the file's size when the transaction began, whether the
// transaction created it, then its name.
constexpr size_t kSizeAt = 3;
constexpr size_t kCreatedAt = 11;
constexpr size_t kNameAt = 12;

// A range record: the offset in the file, then the original bytes.
constexpr size_t kOffsetAt = 3;
constexpr size_t kBytesAt = 11;
constexpr size_t kRangeHead = kFrameSize + kBytesAt;

// The name a file record carries: the last part of the file's path. A
// journal lies in the folder of the files it covers.
inline std::string recordedName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace tables::journal
