// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "tables/status.h"

namespace vessa::cli {

// Copies the file `from` into the new file `to` (which must not exist yet),
// reading `from` only when it is itself a regular file: a symbolic link is
// never followed, and a pipe or device is never read, so a name in a folder
// cannot send the copy to something else. Fails with the file and the reason.
tables::Status copyRegularFile(const std::string& from, const std::string& to);

}  // namespace vessa::cli
