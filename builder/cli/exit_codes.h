// SPDX-License-Identifier: MIT
#pragma once

namespace vessa::cli {

// What `vessa` answers to the shell that ran it.
constexpr int kExitOk = 0;         // everything converted / table and index agree
constexpr int kExitRejected = 1;   // some rate file refused / the check found problems
constexpr int kExitRunFailed = 2;  // the run ended on an error, or a table could not be read
constexpr int kExitUsage = 64;     // the command line itself was wrong (EX_USAGE)

}  // namespace vessa::cli
