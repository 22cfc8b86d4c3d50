// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "tables/status.h"

namespace tables {

class PagedFile;

enum class SyncMode {
    Full,  // fsync the journal before touching the files and the files before the commit ends
    None,  // same order of writes, no fsync: safe against a crashed program, not a power cut
};

// Rollback journal shared by the files of one table (its .dbf and .cdx), so
// that their changes commit together. Before a page that exists on disk is
// overwritten, its original bytes go to the journal; commit writes the pages
// and then deletes the journal. A journal found at open ("hot") means a commit
// was interrupted: recover() puts the original bytes back.
//
// Journal file layout: see docs/storage_format.md, "Rollback journal".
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

    // Called by a PagedFile that must write dirty pages before commit (cache full).
    Status protectPages(PagedFile& file);

    // Restores the files named in a hot journal at `journalPath`, then removes it.
    // No journal there: nothing to do.
    static Status recover(const std::string& journalPath);
    static bool isHot(const std::string& journalPath);

private:
    Status ensureOpen();
    Status recordFile(PagedFile& file, std::string& batch);
    Status appendOriginals(PagedFile& file, std::string& batch);
    Status writeBatch(const std::string& batch);

    std::string m_path;
    SyncMode m_mode;
    std::vector<PagedFile*> m_files;
    int m_fd = -1;
    uint64_t m_end = 0;  // append position in the journal file
    Status m_pending;  // a failure outside commit, reported by the next commit
    bool m_newlyCreated = false;  // its folder entry still needs a sync
    std::unordered_map<PagedFile*, uint16_t> m_recorded;  // files named in this transaction
    uint32_t m_nextIndex = 0;
};

}  // namespace tables
