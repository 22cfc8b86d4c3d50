// SPDX-License-Identifier: MIT
#include "regular_file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "tables/file_io.h"
#include "tables/file_kind.h"

namespace vessa::cli {

namespace {

// Closes a descriptor on every way out.
class OpenFile {
public:
    explicit OpenFile(int fd) : m_fd(fd) {}
    ~OpenFile()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

tables::Status failure(const std::string& path, const char* what)
{
    return tables::Status::ioError(path + ": " + what + ": " + std::strerror(errno));
}

tables::Status notCopied(const std::string& path, const struct stat& st)
{
    return tables::Status::unsupported(tables::requireRegularFile(path, st).message() +
                                       ", not copied");
}

}  // namespace

tables::Status copyRegularFile(const std::string& from, const std::string& to, CopyExtent extent)
{
    // Looked at before it is opened: a socket cannot be opened at all, and
    // the answer says what the thing is.
    struct stat st {};
    if (::stat(from.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return notCopied(from, st);
    // Not blocking, so that a pipe put there meanwhile does not wait for a writer.
    const OpenFile in(::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (in.fd() < 0) return failure(from, "cannot open");
    if (::fstat(in.fd(), &st) != 0) return failure(from, "cannot read");
    if (!S_ISREG(st.st_mode)) return notCopied(from, st);

    const OpenFile out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.fd() < 0) return failure(to, "cannot create");
    std::vector<char> buffer(64 * 1024);
    for (uint64_t at = 0;;) {
        const ssize_t got = ::read(in.fd(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return failure(from, "cannot read");
        if (got == 0) return tables::Status::ok();
        const void* nul = extent == CopyExtent::TextBeforeNul
                              ? std::memchr(buffer.data(), '\0', size_t(got))
                              : nullptr;
        const size_t taken =
            nul != nullptr ? size_t(static_cast<const char*>(nul) - buffer.data()) : size_t(got);
        if (!tables::io::writeAt(out.fd(), buffer.data(), taken, at))
            return failure(to, "cannot write");
        if (nul != nullptr) return tables::Status::ok();
        at += uint64_t(taken);
    }
}

}  // namespace vessa::cli
