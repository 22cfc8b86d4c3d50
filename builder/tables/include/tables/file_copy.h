// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "tables/file_publish.h"
#include "tables/status.h"
#include "tables/table_options.h"

namespace tables {

// How much of a file a copy takes.
enum class CopyExtent {
    Whole,
    // Up to, not including, the first NUL byte: all a reader of text takes
    // from a file, so that a text file with a large hole after its text costs
    // no more than its text.
    TextBeforeNul,
};

// A regular file opened to be copied, read through its own descriptor from
// its start each time. Closed when destroyed.
class CopySource {
public:
    // Opens `path` for reading only when it is a regular file: a symbolic
    // link to one is followed, and a named pipe, a socket, a device or a
    // folder is refused at once, unread, with what it is and ", not copied"
    // (Status::unsupported). Fails with the file and the reason.
    static Result<CopySource> open(const std::string& path);
    CopySource(CopySource&& other) noexcept;
    CopySource& operator=(CopySource&& other) noexcept;
    CopySource(const CopySource&) = delete;
    CopySource& operator=(const CopySource&) = delete;
    ~CopySource();

    const std::string& path() const { return m_path; }
    // Writes the file's bytes (as far as `extent` takes them) into the empty
    // file `out` through the counted io calls; fails naming the file that
    // could not be read or written.
    Status copyTo(const NewFile& out, CopyExtent extent = CopyExtent::Whole) const;
    // Whether the file at `copyPath` holds exactly this file's bytes, no more
    // and no fewer: Status::corruption near the first byte that differs.
    Status sameBytesAs(const std::string& copyPath) const;

private:
    CopySource(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    int m_fd = -1;
    std::string m_path;
};

// Copies the regular file `from` (see CopySource::open) into the new file
// `to`, made new (never through a name already there: one there fails the
// copy). On a failure the part of `to` made stays, for the caller to remove.
Status copyRegularFile(const std::string& from, const std::string& to,
                       CopyExtent extent = CopyExtent::Whole);

// Makes a checked copy of the regular file `source` appear at `target` only
// when complete, never over a file there (publishNewFile: Status::alreadyExists).
Status publishCopy(const std::string& source, const std::string& target,
                   SyncMode mode = SyncMode::Full);

}  // namespace tables
