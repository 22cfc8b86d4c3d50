// SPDX-License-Identifier: MIT
// A whole-file copy, not table work: plain reads, and writes through the
// counted io calls, so that the fault hooks reach a copy as they reach a table.
#include "tables/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "tables/file_io.h"
#include "tables/file_kind.h"

namespace tables {

namespace {

// Copies one regular file to a new one and compares a file with its copy. A CopySource owns an
// open descriptor and reads it by offset, kChunk bytes at a time, so the same source can be copied
// and then compared. copyRegularFile writes straight to the final name, while publishCopy hands
// both steps to publishNewFile as its callbacks. Error texts are built from errno, so failure()
// must run before another call can change it.
constexpr size_t kChunk = 64 * 1024;

Status failure(const std::string& path, const char* what)
{
    return Status::ioError(path + ": " + what + ": " + std::strerror(errno));
}

// Keeps only the text of requireRegularFile's error and returns it as unsupported. Requires st to
// describe something other than a regular file.
Status notCopied(const std::string& path, const struct stat& st)
{
    return Status::unsupported(requireRegularFile(path, st).message() + ", not copied");
}

// Reads up to n bytes at offset; the count read, -1 on failure (errno set).
ssize_t readAt(int fd, char* into, size_t n, off_t offset)
{
    ssize_t got;
    do {
        got = ::pread(fd, into, n, offset);
    } while (got < 0 && errno == EINTR);
    return got;
}

}  // namespace

Result<CopySource> CopySource::open(const std::string& path)
{
    // Looked at before it is opened: a socket cannot be opened at all, and
    // the answer says what the thing is.
    struct stat st {};
    // A failed stat is passed over, as the open below then reports the reason, such as a missing
    // file.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return notCopied(path, st);
    // Not blocking, so that a pipe put there meanwhile does not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return failure(path, "cannot open");
    // From here source owns fd, so the early returns below close it through the destructor.
    CopySource source(fd, path);
    if (::fstat(fd, &st) != 0) return failure(path, "cannot read");
    if (!S_ISREG(st.st_mode)) return notCopied(path, st);
    return source;
}

// The moved-from source is left with -1, so its destructor does not close the descriptor a second
// time.
CopySource::CopySource(CopySource&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path))
{
}

CopySource& CopySource::operator=(CopySource&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

CopySource::~CopySource()
{
    if (m_fd >= 0) ::close(m_fd);
}

Status CopySource::copyTo(const NewFile& out, CopyExtent extent) const
{
    std::vector<char> buffer(kChunk);
    for (off_t at = 0;;) {
        const ssize_t got = readAt(m_fd, buffer.data(), buffer.size(), at);
        if (got < 0) return failure(m_path, "cannot read");
        if (got == 0) return Status::ok();
        const void* nul = extent == CopyExtent::TextBeforeNul
                              ? std::memchr(buffer.data(), '\0', size_t(got))
                              : nullptr;
        // For a read of "ab\0cd" the NUL is at index 2, so two bytes are written and the copy
        // ends.
        const size_t taken =
            nul != nullptr ? size_t(static_cast<const char*>(nul) - buffer.data()) : size_t(got);
        if (!io::writeAt(out.fd, buffer.data(), taken, uint64_t(at)))
            return failure(out.path, "cannot write");
        if (nul != nullptr) return Status::ok();
        at += got;
    }
}

Status CopySource::sameBytesAs(const std::string& copyPath) const
{
    const int copy = ::open(copyPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (copy < 0) return failure(copyPath, "cannot open");
    std::vector<char> wanted(kChunk), found(kChunk);
    Status status;
    for (off_t at = 0; status.isOk();) {
        const ssize_t a = readAt(m_fd, wanted.data(), wanted.size(), at);
        const ssize_t b = readAt(copy, found.data(), found.size(), at);
        if (a < 0 || b < 0) {
            status = failure(a < 0 ? m_path : copyPath, "cannot read");
        } else if (a != b || std::memcmp(wanted.data(), found.data(), size_t(a)) != 0) {
            // Unequal counts reveal a shorter or longer copy and are tested first, so memcmp gets
            // one length valid for both buffers. The byte named is where the chunk starts: 65536
            // for a difference at byte 70000.
            status = Status::corruption(copyPath + ": differs from " + m_path + " near byte " +
                                        std::to_string(at));
        } else if (a == 0) {
            break;
        }
        at += a;
    }
    ::close(copy);
    return status;
}

Status copyRegularFile(const std::string& from, const std::string& to, CopyExtent extent)
{
    // Opened before the target is created, so a refused source leaves no empty file behind.
    Result<CopySource> source = CopySource::open(from);
    if (!source.ok()) return source.status();
    // O_EXCL refuses a name already there, even a dangling link, instead of writing through it.
    const NewFile out{to, ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
    if (out.fd < 0) return failure(to, "cannot create");
    const Status copied = source.value().copyTo(out, extent);
    ::close(out.fd);
    return copied;
}

Status publishCopy(const std::string& source, const std::string& target, SyncMode mode)
{
    Result<CopySource> from = CopySource::open(source);
    if (!from.ok()) return from.status();
    // Both callbacks share this open source, so the check reads the very file that was copied even
    // if its name is given to another meanwhile.
    const CopySource& in = from.value();
    return publishNewFile(
        target, [&](const NewFile& out) { return in.copyTo(out); },
        [&](const std::string& copy) { return in.sameBytesAs(copy); }, mode);
}

}  // namespace tables
