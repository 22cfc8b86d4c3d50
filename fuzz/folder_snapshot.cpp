// SPDX-License-Identifier: MIT
#include "fuzz/folder_snapshot.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace vessa::fuzz {

// Walks the folder recursively and turns each entry into a tagged string, so that comparing two
// snapshots also shows a file replaced by a link or a folder.
FolderSnapshot snapshotFolder(const std::string& folder, const std::set<std::string>& unread)
{
    namespace fs = std::filesystem;
    FolderSnapshot snapshot;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (unread.count(name) != 0) continue;
        // Tested before is_directory(), which follows links: a link to a folder would otherwise be
        // recorded as a folder and its target lost.
        if (entry.is_symlink()) {
            snapshot[name] = "link:" + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            snapshot[name] = "folder";
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            snapshot[name] = "file:" + std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return snapshot;
}

}  // namespace vessa::fuzz
