// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

namespace vessa::cli {

struct BuildOptions {
    std::string path;          // a folder, or a file whose folder is meant
    bool singlePiece = false;  // skip the multi-piece pass
    bool progressBar = false;  // draw a progress bar on `err` (a terminal)
    bool quiet = false;        // no statuses and no summary line: messages alone
    bool json = false;         // the summary as one JSON object on `out`, statuses to `err`
    std::string appPath;       // where corvels.dbf is looked for, ending in "/"
    size_t cachePages = 0;     // the page cache of each table file; 0: the engine's default
    size_t memoryMiB = 0;      // what the table's caches may hold, in MiB; 0: the default
    // The progress bar's way to the terminal of `err`, passing its control
    // characters as they are (null: `err`).
    std::ostream* terminal = nullptr;
};

// `vessa build`: the window's batch run on the folder of `path`. Statuses go
// to `out`, the window's message boxes to `err` (naming the rate file they are
// about, see ConsoleFrontEnd), then a summary line to `out`.
// With `json`, `out` gets only the summary object (buildSummaryJson), and the
// statuses and the summary line go to `err`.
// Returns kExitOk when every rate file was converted and every rate stored;
// kExitRejected when a file was refused, a rate was not stored or the folder
// held no rate file; kExitRunFailed when the run ended early on an error (its
// message printed); kExitUsage when `path` does not exist (nothing written).
int runBuild(const BuildOptions& options, std::ostream& out, std::ostream& err);

// The input path as the window's input box would hold it: a folder ends in
// its separator, and a relative path is taken from the current folder.
std::string inputPathFor(const std::string& path);

}  // namespace vessa::cli
