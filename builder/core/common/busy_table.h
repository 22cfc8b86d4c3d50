// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

namespace vessa {

// How long a run or a command waits for a table that another program has
// open before it gives up: long enough for a reader beside it to finish,
// short enough that nobody is left wondering.
constexpr std::chrono::seconds kBusyTableWait{5};

}  // namespace vessa
