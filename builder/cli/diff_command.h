// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>
#include <string>

namespace vessa::cli {

struct DiffOptions {
    std::string oldTable;
    std::string newTable;
    bool csv = false;  // a CSV line a change instead of the readable report
};

// `vessa diff`: how the rates of the new table differ from the old one's,
// record by record on KEY, written as writeDiffReport() does. Both tables are
// opened read-only and shared with other readers. Returns kExitOk when they
// hold the same rates, kExitRejected when they differ, kExitRunFailed (with
// the table and the reason on `err`) when a table cannot be read, kExitUsage
// when one is not there.
int runDiff(const DiffOptions& options, std::ostream& out, std::ostream& err);

}  // namespace vessa::cli
