// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>
#include <string>

namespace vessa::cli {

// `vessa check`: opens the table and its compound index read-only and checks
// every tag against the records: keys in order, each record's key present
// exactly once where the tag says it belongs (FOR filter, unique tags: one
// entry per distinct key), key counts, and every record found by a seek of its
// own key. One line per problem, then "check: OK ..." or "check: FAILED ...".
// Returns kExitOk, kExitRejected when problems were found, or kExitRunFailed
// when the files cannot be read at all.
int runCheck(const std::string& tablePath, std::ostream& out, std::ostream& err);

}  // namespace vessa::cli
