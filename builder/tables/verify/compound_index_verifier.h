// SPDX-License-Identifier: MIT
#pragma once

#include "cdx/compound_index.h"
#include "tables/index_report.h"
#include "tables/index_verifier.h"
#include "tables/status.h"

namespace tables {

// verifyIndex() of tables/index_verifier.h for an index and the records it
// should hold, without a table around them: for tests that build either by hand.
Result<IndexReport> verifyIndex(CompoundIndex& index, RecordSource& records,
                                const VerifyOptions& options = {});

}  // namespace tables
