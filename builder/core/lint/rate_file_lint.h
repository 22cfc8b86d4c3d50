// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "lint/lint_finding.h"
#include "lint/rate_write_origins.h"

namespace tables {
class Table;
}

namespace vessa {

// What a lint carries from one file of a run to the next.
struct RunLint {
    std::vector<std::string> paths;  // the run's files so far, in its order
    // By rate column and record key: where the rate now in the table came from.
    RateWriteOrigins writes;
    // The table the run writes into, for its KEY width, columns and field
    // widths; null when there is none to check against.
    const tables::Table* table = nullptr;
    std::vector<LintFinding> findings;
};

// Reads the rate file at `path` as the conversion does and adds to
// `run.findings` what the conversion would refuse, end on, or take silently.
void lintRateFile(const std::string& path, RunLint& run);

}  // namespace vessa
