// SPDX-License-Identifier: MIT
#include "tables/file_kind.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tables {

namespace {

const char* kindOf(mode_t mode)
{
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISDIR(mode)) return "a folder";
    return "not a file";
}

Status notRegular(const std::string& path, mode_t mode)
{
    return Status::ioError(path + ": not a regular file but " + kindOf(mode));
}

Status requireKind(const std::string& path, const struct stat& st, bool foldersToo)
{
    if (S_ISREG(st.st_mode) || (foldersToo && S_ISDIR(st.st_mode))) return Status::ok();
    return notRegular(path, st.st_mode);
}

}  // namespace

Status requireRegularFile(const std::string& path, const struct stat& st)
{
    return S_ISREG(st.st_mode) ? Status::ok() : notRegular(path, st.st_mode);
}

Result<int> openWithoutWaiting(const std::string& path, int flags, bool foldersToo)
{
    // Looked at first: a socket cannot be opened at all, and the answer
    // should say what it is rather than how open() failed.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) TABLES_RETURN_IF_ERROR(requireKind(path, st, foldersToo));
    // Not blocking, so that a pipe put there meanwhile answers at once too.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == ENOENT) return Status::notFound(path + ": no such file");
        return Status::ioError(path + ": cannot open: " + std::strerror(errno));
    }
    Status opened = ::fstat(fd, &st) == 0
                        ? requireKind(path, st, foldersToo)
                        : Status::ioError(path + ": cannot open: " + std::strerror(errno));
    // The descriptor then blocks as usual, as every read of a table expects.
    if (opened.isOk() && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        opened = Status::ioError(path + ": cannot open: " + std::strerror(errno));
    if (!opened.isOk()) {
        ::close(fd);
        return opened;
    }
    return fd;
}

}  // namespace tables
