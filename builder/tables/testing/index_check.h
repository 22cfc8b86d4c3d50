// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "tables/index_report.h"

namespace vessa::testing {

// Verifies a table the tests wrote with the engine's own verifier: the table
// file, every page and tag of the index beside it, every record sought by its
// key. Keeps a copy for the outside validator's cross-check (cross_check.py).
tables::IndexReport verifyWrittenTable(const std::string& dbfPath);

// Keeps a copy of a table and the index beside it for the cross-check, with
// whether our own check found problems in it: the validator must not find
// problems where we found none. `group` names tables counted together.
void keepForCrossCheck(const std::string& dbfPath, bool oursFoundProblems,
                       const std::string& group = "tables");

// The cross-check also requires the validator to find problems in at least
// `count` tables of `group`: damage made on purpose must be visible to it.
void expectValidatorToFlagAtLeast(const std::string& group, int count);

}  // namespace vessa::testing

#define EXPECT_INDEX_OK(dbfPath)                                                             \
    do {                                                                                     \
        const ::tables::IndexReport _report = ::vessa::testing::verifyWrittenTable(dbfPath); \
        EXPECT_TRUE(_report.hasIndex) << "no index beside " << (dbfPath);                    \
        EXPECT_TRUE(_report.ok()) << _report.firstProblems(5);                               \
    } while (0)
