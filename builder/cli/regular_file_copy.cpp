// SPDX-License-Identifier: MIT
#include "cli/regular_file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "tables/file_io.h"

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

}  // namespace

tables::Status copyRegularFile(const std::string& from, const std::string& to, CopyExtent extent)
{
    // Not blocking, so that opening a pipe does not wait for a writer.
    const OpenFile in(::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (in.fd() < 0) return failure(from, "cannot open");
    struct stat st {};
    if (::fstat(in.fd(), &st) != 0) return failure(from, "cannot read");
    if (!S_ISREG(st.st_mode))
        return tables::Status::unsupported(from + ": not a regular file, not copied");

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
