// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>

#include "build_command.h"

namespace vessa::cli {

// `vessa build --dry-run`: what `vessa build` would change in the folder's
// rate table, written as `vessa diff` writes it (`csv`: its CSV form), with
// the folder left as it was. The table and its index (under a shared lock, so
// that no writer changes them meanwhile) and the rate files are copied into a
// private temporary folder, the same build runs there, and its result is
// compared with the folder's table, held as a reader until then, so as it
// was (a folder without a table: a table without records). Rate files are
// copied as the build reads them: through a link, and up to their first NUL
// byte; one that is no file is named on `err` and left out. The build's own
// messages go to `err`, naming the folder's files. The temporary folder goes
// on every way out, a signal that ends the program included (ScratchFolder).
// Returns kExitOk when the build would change no rate, kExitRejected when it
// would, kExitRunFailed when the build would fail (the changes it would
// leave, if any, still written) or a table or file cannot be read or copied,
// kExitUsage when `options.path` does not exist.
int runDryRun(const BuildOptions& options, bool csv, std::ostream& out, std::ostream& err);

}  // namespace vessa::cli
