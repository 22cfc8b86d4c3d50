// SPDX-License-Identifier: MIT
#include "readback/file_stamp.h"

#include <sys/stat.h>

namespace vessa {

// Follows symbolic links, as stat() does, and joins seconds and nanoseconds into one count: 2 s
// and 5 ns give 2000000005.
std::optional<FileStamp> fileStampOf(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return FileStamp{
        static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
        static_cast<int64_t>(status.st_size),
        static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

}  // namespace vessa
