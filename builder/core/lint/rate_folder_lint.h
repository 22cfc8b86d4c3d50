// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "lint/lint_finding.h"
#include "tables/table_options.h"

namespace vessa {

// Reads every rate file of `folder` (ending in a separator) as a batch run
// would, and writes nothing. The folder's table and index are verified as the
// run verifies them before it writes. The rate table the run would write into
// (the folder's vessa.dbf, else the template corvels.dbf in `appPath`) is
// opened with `tableOptions`, read-only, to check keys, columns and widths
// against.
// Finds what the run would refuse or end on, in the run's own words, and what
// it would take silently: cells that are not numbers, weights given twice,
// rows shorter than the header, rates that two files write to the same
// record and column, and values the table cannot hold.
LintReport lintRateFolder(const std::string& folder, const std::string& appPath,
                          tables::TableOptions tableOptions);

}  // namespace vessa
