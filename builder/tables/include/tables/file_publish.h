// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tables/status.h"
#include "tables/table_options.h"

namespace tables {

// A file being made under a temporary name beside its final place.
struct NewFile {
    std::string path;  // the temporary name
    int fd = -1;       // open for reading and writing; the file is empty at first
};

// Writes a new file under a hidden temporary name beside `target` (in its
// folder, so on its file system, where the finished file only needs a name):
// `write` fills it, then it is synced (SyncMode::Full) and closed, each step
// through the io fault hooks. Answers the temporary's path; on any failure
// nothing is left of it.
Result<std::string> writeTemporaryBeside(const std::string& target,
                                         const std::function<Status(const NewFile&)>& write,
                                         SyncMode mode = SyncMode::Full);

// Makes a new file appear at `target` only when it is complete: `write` fills a
// temporary file beside the target, which is synced, closed and handed to
// `check`; then it takes the name `target` without replacing a file already
// there (Status::alreadyExists, the file there untouched), and the folder is
// synced. On any failure the temporary is removed and nothing new is left at
// `target`, with one exception: when only the folder's sync fails, the complete
// file keeps its name, since another program may be using it already, and
// `*inPlace` is set for a caller that knows no one can and removes it.
// Each step passes the io fault hooks; SyncMode::None leaves out the syncs.
Status publishNewFile(const std::string& target, const std::function<Status(const NewFile&)>& write,
                      const std::function<Status(const std::string& path)>& check,
                      SyncMode mode = SyncMode::Full, bool* inPlace = nullptr);

// The right to make the file `target`, held by one holder at a time (a lock on
// its folder), so that two makers of the same new file take turns: the second
// finds the first one's file once it has the claim. A claim held elsewhere is
// waited for as `wait` says, then answers Status::locked. Released when destroyed.
// Whoever makes `target` holds the claim, so the temporaries of `target` found
// once it is taken (".NAME.new-PID-N", with ".cdx" after it for the index
// beside one) were left by a maker that was killed: the claim removes them.
class NewFileClaim {
public:
    virtual ~NewFileClaim() = default;
};
Result<std::unique_ptr<NewFileClaim>> claimNewFile(const std::string& target, const LockWait& wait);

// A finished file under a temporary name and the name it is to have.
struct Publication {
    std::string temporary;
    std::string target;
};

// Puts finished temporaries in place together, in the given order: each is
// synced (SyncMode::Full), then each takes its target's name (never over a
// file there: Status::alreadyExists), and the folder is synced once. Naming
// in order lets a crash leave only a prefix of them in place. On a failure
// before the last name is given, the names given so far are taken back and
// the temporaries stay for the caller to remove; once every name is given
// the temporaries' names go, and a failed folder sync is reported as
// "committed, but" with the files in place. The temporaries and targets
// share one folder.
Status publishTemporaries(const std::vector<Publication>& files, SyncMode mode);

}  // namespace tables
