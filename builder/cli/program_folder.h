// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace vessa::cli {

// The folder of the running program, ending in "/": where the build puts
// corvels.dbf. Falls back to the current folder when it cannot be found.
std::string programFolder();

}  // namespace vessa::cli
