// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "tables/status.h"

namespace tables {

// What the valid part of a hot journal says, read for its recovery or for a
// view of the files as recovery would leave them. Layout: journal_format.h.
struct JournalContents {
    // A file the journal holds changes of, as the caller named it.
    struct File {
        std::string path;
        uint64_t size = 0;     // when the transaction began
        bool created = false;  // and the caller lets it be removed
    };
    // One range of original bytes, where they lie in `data`.
    struct Range {
        uint16_t file;
        uint64_t offset;
        size_t at;
        size_t length;
    };

    std::string data;  // the journal's bytes
    std::unordered_map<uint16_t, File> files;
    std::vector<uint16_t> order;  // the files in the order they were named
    std::vector<Range> ranges;    // in the order they were written
};

// A file whose changes a journal may hold, named by its owner: a journal can
// only speak of the files of its own table, never of one it names itself.
struct JournalTarget {
    std::string path;
    bool mayRemove = false;  // a file the journal says it created then goes
};

// Reads the records of the journal at `journalPath` in order, up to the first
// whose frame or checksum does not hold: a torn or foreign tail ends the valid
// part, since every batch is synced before the pages it protects are written.
// A journal that names a file other than the targets is refused.
Result<JournalContents> readJournal(const std::string& journalPath,
                                    const std::vector<JournalTarget>& targets);

}  // namespace tables
