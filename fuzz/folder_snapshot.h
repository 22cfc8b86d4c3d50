// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <set>
#include <string>

namespace vessa::fuzz {

// Everything under a folder, by path relative to it: a file's bytes, a link's
// target or a folder's mark. Links are recorded, never followed. Files named
// in `unread` are left out: they may change, and may have grown too big to read.
using FolderSnapshot = std::map<std::string, std::string>;

FolderSnapshot snapshotFolder(const std::string& folder, const std::set<std::string>& unread = {});

}  // namespace vessa::fuzz
