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

// "vessa.cdx" -> "vessa.cdx.new-<pid>-<n>": in the target's folder, so on its
// file system, where the finished file only needs a second name.
Result<NewFile> makeTemporary(const std::string& target)
{
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        NewFile file;
        file.path = target + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
        file.fd = ::open(file.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file.fd >= 0) return file;
        if (errno != EEXIST) break;
    }
    return Status::ioError(target + ": cannot create a temporary file beside it: " + errnoText());
}

}  // namespace

Status publishNewFile(const std::string& target, const std::function<Status(const NewFile&)>& write,
                      const std::function<Status(const std::string& path)>& check, SyncMode mode,
                      bool* inPlace)
{
    if (inPlace != nullptr) *inPlace = false;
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
    if (status.isOk()) status = check(temp.path);
    // link(2) gives the finished file its name only if no file has it.
    bool published = false;
    if (status.isOk()) {
        published = io::linkFile(temp.path.c_str(), target.c_str());
        if (!published && errno == EEXIST) {
            status = Status::alreadyExists(target + ": exists already, left as it is");
        } else if (!published) {
            status = Status::ioError(target + ": cannot put the new file in place: " + errnoText());
        }
    }
    // Removing a name needs no free space, so this is no fault point: it works
    // on the full disk that made a write fail.
    ::unlink(temp.path.c_str());
    if (published && mode == SyncMode::Full && !io::syncFolderOf(target)) {
        status = Status::ioError(target +
                                 ": in place, but its folder could not be synced: " + errnoText());
        if (inPlace != nullptr) *inPlace = true;
    }
    return status;
}

}  // namespace tables
