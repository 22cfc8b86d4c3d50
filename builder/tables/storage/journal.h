// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "storage/journal_recovery.h"
#include "tables/status.h"
#include "tables/table_options.h"

namespace tables {

class PagedFile;

// Rollback journal shared by the files of one table (its .dbf and .cdx), so
// that their changes commit together. Before a page that exists on disk is
// overwritten, its original bytes go to the journal; commit writes the pages
// and then deletes the journal. A journal found at open ("hot") means a commit
// was interrupted: JournalRecovery puts the original bytes back.
//
// Journal file layout: see docs/storage_format.md, "Rollback journal", and
// journal_format.h.
class Journal {
public:
    Journal(std::string path, SyncMode mode);
    // An uncommitted transaction is rolled back; if that fails too the journal
    // stays on disk and the next open recovers it.
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    const std::string& path() const { return m_path; }
    SyncMode syncMode() const { return m_mode; }

    // Files covered by this journal. Requires: attached before any write to them.
    void attach(PagedFile* file);
    void detach(PagedFile* file);

    // Makes every change of the attached files durable, all or nothing.
    Status commit();
    // Throws every uncommitted change away, on disk and in memory.
    Status rollback();

    // Called by a PagedFile before changed bytes that exist on disk are
    // written: keeps their original value. Buffered; flushOriginals() makes them durable.
    Status saveOriginal(PagedFile& file, uint64_t offset, const uint8_t* bytes, size_t n);
    // Writes and syncs the buffered originals. Required before any changed page
    // reaches its file (commit does it; a cache that must spill calls it).
    Status flushOriginals();

private:
    Status ensureOpen();
    Status recordFile(PagedFile& file);
    Status writeBuffered();
    void resetTransaction();

    std::string m_path;
    SyncMode m_mode;
    std::vector<PagedFile*> m_files;
    int m_fd = -1;
    uint64_t m_end = 0;           // append position in the journal file
    Status m_pending;             // a failure outside commit, reported by the next commit
    bool m_newlyCreated = false;  // its folder entry still needs a sync
    bool m_unsynced = false;      // written to the journal file, not yet synced
    std::unordered_map<PagedFile*, uint16_t> m_recorded;  // files named in this transaction
    std::vector<JournalRecovery::Target> m_targets;       // and what a rollback may restore
    uint32_t m_nextIndex = 0;
    PagedFile* m_lastFile = nullptr;  // the file of the last saved range, and its index
    uint16_t m_lastIndex = 0;

    // Records not yet in the journal file, framed: file records and ranges of
    // originals in the order they came, their checksums still to be filled in.
    // Plain bytes, not a string: they are written where they go, never
    // cleared first.
    char* extendBuffer(size_t n);  // n more bytes at the end, for the caller to fill
    std::unique_ptr<char[]> m_buffer;
    size_t m_buffered = 0;
    size_t m_bufferCapacity = 0;
    // The range record that ends the buffer, which a range that goes on where
    // it ends joins: its start in the buffer, its file and the file offset after it.
    static constexpr size_t kNoRange = SIZE_MAX;
    size_t m_openRange = kNoRange;
    uint16_t m_openFile = 0;
    uint64_t m_openEnd = 0;
};

}  // namespace tables
