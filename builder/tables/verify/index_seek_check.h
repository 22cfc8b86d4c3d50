// SPDX-License-Identifier: MIT
#pragma once

#include "cdx/compound_index.h"
#include "verify/index_expected_keys.h"
#include "verify/index_problem_log.h"

namespace tables::verify {

// Seeks every key the records call for, the way readers find records: the
// seek lands on the first entry of the key, and the record is among the
// entries that follow with that key (a unique tag: the seek lands on a
// record with the key). Answers how many were found; the others are problems.
long checkSeeks(IndexTag& tag, const ExpectedKeys& expected, TagProblems& problems);

}  // namespace tables::verify
