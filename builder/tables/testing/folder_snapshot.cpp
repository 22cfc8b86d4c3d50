// SPDX-License-Identifier: MIT
#include "testing/folder_snapshot.h"

#include <sys/stat.h>

#include <filesystem>

#include "testing/files.h"

namespace vessa::testing {

namespace {

// Nanoseconds, so that a write within the same second still shows.
std::string writtenAt(const struct stat& st)
{
    return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

}  // namespace

FolderSnapshot snapshotFolder(const std::string& folder, const std::set<std::string>& unread)
{
    namespace fs = std::filesystem;
    FolderSnapshot entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const fs::path& path = entry.path();
        const std::string name = fs::relative(path, folder).string();
        if (unread.count(name) != 0) continue;
        struct stat st {};
        ::lstat(path.c_str(), &st);
        if (S_ISLNK(st.st_mode))
            entries[name] = "link to " + fs::read_symlink(path).string();
        else if (S_ISREG(st.st_mode))
            entries[name] = readFile(path) + "\nwritten " + writtenAt(st);
        else if (S_ISDIR(st.st_mode))  // its time moves with what is made in it, seen above
            entries[name] = "folder";
        else
            entries[name] = "mode " + std::to_string(st.st_mode) + ", written " + writtenAt(st);
    }
    return entries;
}

}  // namespace vessa::testing
