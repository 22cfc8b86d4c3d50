// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <string>

namespace vessa::testing {

// Everything under a folder, by path relative to it: a file's bytes and the
// time it was last written, a link's target (never followed), or a mark for
// anything else. Two snapshots are equal when nothing in the folder was
// written, made, removed or touched in between.
using FolderSnapshot = std::map<std::string, std::string>;

FolderSnapshot snapshotFolder(const std::string& folder);

}  // namespace vessa::testing
