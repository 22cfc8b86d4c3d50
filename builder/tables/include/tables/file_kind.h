// SPDX-License-Identifier: MIT
#pragma once

#include <sys/stat.h>

#include <string>

#include "tables/status.h"

namespace tables {

// A table or index is a regular file. A named pipe, a socket, a device or a
// folder under its name is refused before it is read: opening a pipe would
// wait for a writer for ever. `st` describes what the name leads to.
Status requireRegularFile(const std::string& path, const struct stat& st);

// Opens `path` without ever waiting: anything but a regular file (or, with
// `foldersToo`, a folder) under the name is refused at once. Links are
// followed, as the program that named the file meant. The descriptor, or why not.
Result<int> openWithoutWaiting(const std::string& path, int flags, bool foldersToo = false);

}  // namespace tables
