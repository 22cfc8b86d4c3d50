// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>
#include <string>

namespace vessa::cli {

// Whether `path` names nothing (an empty path included, a link to nothing
// too). A path that is not there is the command line's mistake: when it is
// one, `err` gets "COMMAND: PATH: no such file or folder".
bool saidMissing(const std::string& command, const std::string& path, std::ostream& err);

}  // namespace vessa::cli
