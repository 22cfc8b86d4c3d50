// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>
#include <string>

namespace vessa::cli {

// `vessa reindex`: rebuilds every tag of a table's index from its records,
// keeping each tag's name, expression, filter and flags, in one commit through
// the table's journal: a failure or a crash leaves the old index or the new
// one. The new index is then verified; one line per tag and
// "reindex: OK tags=N records=M". Returns kExitOk, or kExitRunFailed with the
// reason on `err`: the table cannot be opened, has no index, its index cannot
// be opened at all (then only deleting it helps: the next build makes it
// anew), or the rebuild failed; kExitUsage when the table is not there.
int runReindex(const std::string& tablePath, std::ostream& out, std::ostream& err);

}  // namespace vessa::cli
