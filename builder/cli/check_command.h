// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>
#include <string>

namespace vessa::cli {

// `vessa check`: opens the table and its compound index read-only and
// verifies the table file and the index against the records
// (tables/index_verifier.h): the table's header, field descriptors, size,
// end marker and every field of every record; the index file's pages, each
// used once or free; the structure of every node of every tag, each record's
// key present exactly once where the tag says it belongs (FOR filter, unique
// tags: one entry per distinct key), key counts, and every record found by a
// seek of its own key.
// One line per problem, a line per tag, then "check: OK ..." or
// "check: FAILED ...". Returns kExitOk, kExitRejected when problems were
// found, kExitRunFailed when the files cannot be read at all, or kExitUsage
// when no table is there (tablePathFor).
int runCheck(const std::string& tablePath, std::ostream& out, std::ostream& err);

}  // namespace vessa::cli
