// SPDX-License-Identifier: MIT
#include "tables/file_publish.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "tables/file_io.h"

namespace tables {

namespace {

std::string errnoText()
{
    return std::strerror(errno);
}

// "dir/vessa.cdx" -> "dir/.vessa.cdx.new-<pid>-<n>".
Result<NewFile> makeTemporary(const std::string& target)
{
    static std::atomic<unsigned> serial{0};
    const size_t slash = target.rfind('/');
    const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    const std::string stem = target.substr(0, nameAt) + "." + target.substr(nameAt) + ".new-" +
                             std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        NewFile file;
        file.path = stem + std::to_string(serial++);
        file.fd = ::open(file.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file.fd >= 0) return file;
        if (errno != EEXIST) break;
    }
    return Status::ioError(target + ": cannot create a temporary file beside it: " + errnoText());
}

}  // namespace

Result<std::string> writeTemporaryBeside(const std::string& target,
                                         const std::function<Status(const NewFile&)>& write,
                                         SyncMode mode)
{
    Result<NewFile> made = makeTemporary(target);
    if (!made.ok()) return made.status();
    const NewFile& temp = made.value();
    Status status = write(temp);
    if (status.isOk() && mode == SyncMode::Full && !io::syncFile(temp.fd)) {
        status = Status::ioError(temp.path + ": cannot sync: " + errnoText());
    }
    if (!io::closeFile(temp.fd) && status.isOk()) {
        status = Status::ioError(temp.path + ": cannot close: " + errnoText());
    }
    // Removing a name needs no free space, so this is no fault point: it works
    // on the full disk that made a write fail.
    if (!status.isOk()) ::unlink(temp.path.c_str());
    if (!status.isOk()) return status;
    return temp.path;
}

Status publishNewFile(const std::string& target, const std::function<Status(const NewFile&)>& write,
                      const std::function<Status(const std::string& path)>& check, SyncMode mode,
                      bool* inPlace)
{
    if (inPlace != nullptr) *inPlace = false;
    Result<std::string> written = writeTemporaryBeside(target, write, mode);
    if (!written.ok()) return written.status();
    const std::string& temp = written.value();

    Status status = check(temp);
    // link(2) gives the finished file its name only if no file has it.
    bool published = false;
    if (status.isOk()) {
        published = io::linkFile(temp.c_str(), target.c_str());
        if (!published && errno == EEXIST) {
            status = Status::alreadyExists(target + ": exists already, left as it is");
        } else if (!published) {
            status = Status::ioError(target + ": cannot put the new file in place: " + errnoText());
        }
    }
    ::unlink(temp.c_str());
    if (published && mode == SyncMode::Full && !io::syncFolderOf(target)) {
        status = Status::ioError(target +
                                 ": in place, but its folder could not be synced: " + errnoText());
        if (inPlace != nullptr) *inPlace = true;
    }
    return status;
}

}  // namespace tables
