// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace tables {

// The few system calls through which every byte and every new name of a table
// or index reaches the disk. Tests arm a fault to make the Nth call and every
// later one fail, which looks to the file layer like a full disk or a power cut.
namespace io {

// Writes all n bytes at offset, retrying short writes; false on failure (errno set).
bool writeAt(int fd, const void* data, size_t n, uint64_t offset);
// Writes the pieces one after the other from offset in one call, retrying
// short writes; one counted call, like writeAt. At most IOV_MAX pieces.
bool writePiecesAt(int fd, const ::iovec* pieces, int count, uint64_t offset);
bool syncFile(int fd);
bool truncateFile(int fd, uint64_t size);
bool removeFile(const char* path);
// Renames a file, replacing any file of the new name at once.
bool renameFile(const char* from, const char* to);
// Gives the file at `from` the second name `to`, failing when `to` exists.
bool linkFile(const char* from, const char* to);
// Closes fd whatever the answer; false when the system reported a failure.
bool closeFile(int fd);
// Syncs the folder holding `path`, so that names made or removed there last.
bool syncFolderOf(const std::string& path);

}  // namespace io

// Test hook: after `callsBeforeFailure` more successful calls, every call above fails.
class IoFaults {
public:
    static void failAfter(long callsBeforeFailure);
    static void reset();
    static bool armed();
    // Counts one call; false when it must fail.
    static bool allow();
};

}  // namespace tables
