// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <string>

namespace vessa::fuzz {

// Everything under a folder, by path relative to it: a file's bytes, a link's
// target or a folder's mark. Links are recorded, never followed.
using FolderSnapshot = std::map<std::string, std::string>;

FolderSnapshot snapshotFolder(const std::string& folder);

}  // namespace vessa::fuzz
