// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace vessa::cli {

// One line such as "[=======>            ] 3/8 files": how far a run has come.
// `done` above `total` is drawn as full (a run may hand over more entries
// than were counted beforehand).
std::string renderProgressBar(int done, int total, int width = 30);

}  // namespace vessa::cli
