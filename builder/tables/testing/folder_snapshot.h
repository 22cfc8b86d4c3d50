// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <set>
#include <string>

namespace vessa::testing {

// Everything under a folder, by path relative to it: a file's bytes and the
// time it was last written, a link's target (never followed), a folder's
// mark, or the kind of anything else. Two snapshots are equal when nothing in
// the folder was written, made, removed or touched in between. Names in
// `unread` are left out: files that may change, or grow too big to read.
using FolderSnapshot = std::map<std::string, std::string>;

FolderSnapshot snapshotFolder(const std::string& folder, const std::set<std::string>& unread = {});

}  // namespace vessa::testing
