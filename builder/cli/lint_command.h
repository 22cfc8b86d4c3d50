// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>
#include <string>

namespace vessa::cli {

struct LintOptions {
    std::string path;     // a folder, or a file whose folder is meant
    bool json = false;    // the findings as one JSON object on `out`
    std::string appPath;  // where corvels.dbf is looked for, ending in "/"
};

// `vessa lint`: reads every rate file of the folder of `path` as `vessa build`
// would, writing nothing, and prints one line a finding,
// "FILE:LINE: error|warning: message" ("FILE: ..." for the folder, its table
// or the template, which have no lines), then a summary line. Returns kExitOk when nothing was
// found, kExitRejected for warnings only, kExitRunFailed when the build would refuse a file or end
// its run, kExitUsage when `path` does not exist.
int runLint(const LintOptions& options, std::ostream& out, std::ostream& err);

}  // namespace vessa::cli
