// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "storage/journal_reader.h"
#include "tables/status.h"

namespace tables {

// Puts back the files of a table from the journal that an interrupted commit
// left ("hot"). Layout: journal_format.h.
class JournalRecovery {
public:
    // A file that recovery may restore.
    using Target = JournalTarget;

    // Restores the `targets` that a hot journal at `journalPath` holds changes
    // of, then removes it. No journal there: nothing to do. A journal that
    // names another file is refused, and nothing is written. Links are never
    // followed.
    static Status recover(const std::string& journalPath, const std::vector<Target>& targets);
    static bool isHot(const std::string& journalPath);
};

}  // namespace tables
