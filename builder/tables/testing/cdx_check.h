// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace vessa::testing {

// Runs the outside validator (cdxcheck.py of the format notes) on a table and
// its index: `indexPath`, or the one beside the table when there; its exit
// code and output.
struct CdxCheckResult {
    int exitCode = -1;
    std::string output;
};
CdxCheckResult runCdxCheck(const std::string& dbfPath, const std::string& indexPath = {});

}  // namespace vessa::testing

#define EXPECT_CDXCHECK_OK(dbfPath)                                                             \
    do {                                                                                        \
        const ::vessa::testing::CdxCheckResult _check = ::vessa::testing::runCdxCheck(dbfPath); \
        EXPECT_EQ(_check.exitCode, 0) << _check.output;                                         \
    } while (0)
