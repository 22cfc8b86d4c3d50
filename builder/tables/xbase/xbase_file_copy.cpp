// SPDX-License-Identifier: MIT
// FileCopy: a whole-file copy, not table work: plain file calls, through the
// fault hooks, and a new file that appears only complete.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "tables/file_io.h"
#include "xbase_context.h"

namespace xbase {

namespace detail {

namespace {

// Reads up to n bytes at offset; the count read, -1 on failure (errno set).
ssize_t readAt(int fd, char* into, size_t n, off_t offset)
{
    ssize_t got;
    do {
        got = ::pread(fd, into, n, offset);
    } while (got < 0 && errno == EINTR);
    return got;
}

constexpr size_t kCopyChunk = 64 * 1024;

}  // namespace

tables::Status copyBytes(int in, const std::string& source, const tables::NewFile& out)
{
    std::vector<char> buffer(kCopyChunk);
    for (off_t at = 0;;) {
        const ssize_t got = readAt(in, buffer.data(), buffer.size(), at);
        if (got < 0)
            return tables::Status::ioError(source + ": cannot read: " + std::strerror(errno));
        if (got == 0) return tables::Status::ok();
        if (!tables::io::writeAt(out.fd, buffer.data(), size_t(got), uint64_t(at))) {
            return tables::Status::ioError(out.path + ": cannot write: " + std::strerror(errno));
        }
        at += got;
    }
}

// The copy holds the source's bytes, no more and no fewer.
tables::Status sameBytes(int in, const std::string& source, const std::string& copyPath)
{
    const int copy = ::open(copyPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (copy < 0)
        return tables::Status::ioError(copyPath + ": cannot open: " + std::strerror(errno));
    std::vector<char> wanted(kCopyChunk), found(kCopyChunk);
    tables::Status status;
    for (off_t at = 0; status.isOk();) {
        const ssize_t a = readAt(in, wanted.data(), wanted.size(), at);
        const ssize_t b = readAt(copy, found.data(), found.size(), at);
        if (a < 0 || b < 0) {
            status = tables::Status::ioError((a < 0 ? source : copyPath) +
                                             ": cannot read: " + std::strerror(errno));
        } else if (a != b || std::memcmp(wanted.data(), found.data(), size_t(a)) != 0) {
            status = tables::Status::corruption(copyPath + ": differs from " + source +
                                                " near byte " + std::to_string(at));
        } else if (a == 0) {
            break;
        }
        at += a;
    }
    ::close(copy);
    return status;
}

}  // namespace detail

using namespace detail;

int FileCopy(const std::string& source, const std::string& destination, CODE4* code)
{
    // A whole-file copy, not table work: plain file calls, through the fault hooks.
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return report(code,
                      tables::Status::ioError(source + ": cannot open: " + std::strerror(errno)));
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return report(code, tables::Status::ioError(source + ": not a regular file"));
    }
    if (code != nullptr && code->inRun) {
        const std::optional<int> copied = copyIntoRun(in, source, destination, code);
        if (copied) {
            ::close(in);
            return *copied;
        }
    }
    const tables::Status copied = tables::publishNewFile(
        destination, [&](const tables::NewFile& out) { return copyBytes(in, source, out); },
        [&](const std::string& copy) { return sameBytes(in, source, copy); },
        code != nullptr ? code->options.syncMode : tables::SyncMode::Full);
    ::close(in);
    if (copied.isAlreadyExists()) {
        if (code != nullptr) setError(code, copied.message());
        return r4exists;
    }
    return report(code, copied);
}

}  // namespace xbase
