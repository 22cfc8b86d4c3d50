// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "tables/status.h"

namespace vessa::cli {

// How much of a file a copy takes.
enum class CopyExtent {
    Whole,
    // Up to, not including, the first NUL byte: all the build reads of a rate
    // file, so that a rate file with a large hole after its text costs no more
    // than its text.
    TextBeforeNul,
};

// Copies the file `from` into the new file `to` (which must not exist yet),
// reading `from` only when it is a regular file, as the build reads it: a
// symbolic link to one is followed, as the build follows it, and a pipe or
// device is never read (the build takes none as a file either). `to` is made
// new, never through a name already there. Fails with the file and the reason.
tables::Status copyRegularFile(const std::string& from, const std::string& to,
                               CopyExtent extent = CopyExtent::Whole);

}  // namespace vessa::cli
