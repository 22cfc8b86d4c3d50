// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace vessa::bench {

// One run of the vessa program, as a user runs it.
struct ChildRun {
    double seconds = 0;
    double peakBytes = 0;  // the child's own peak resident memory
    bool exited = false;   // on its own, with an exit code below 2
};

// Runs the vessa beside the running benchmark with `args`, its output thrown
// away.
ChildRun runVessa(const std::vector<std::string>& args);

}  // namespace vessa::bench
