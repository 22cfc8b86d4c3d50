// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vessa {

// Which file a path names and its state: a file replaced, grown or written
// since gets another stamp (a write of the same size within the file
// system's clock tick of the last one keeps its time). Taken while a reader
// holds the table's lock, it tells a later reader whether the table is still
// the one it read.
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;  // the last write, in nanoseconds since the epoch

    bool operator==(const FileStamp&) const = default;
};

// None when the path cannot be looked at.
std::optional<FileStamp> fileStampOf(const std::string& path);

}  // namespace vessa
