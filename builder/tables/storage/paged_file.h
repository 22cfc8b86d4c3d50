// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "storage/background_sync.h"
#include "storage/originals_pool.h"
#include "storage/page_carver.h"
#include "storage/page_map.h"
#include "storage/page_originals.h"
#include "tables/status.h"
#include "util/short_bytes.h"

namespace tables {

class Journal;
class RolledBackFile;

// A table or index file seen as fixed-size pages held in a bounded cache.
// Every write lands in the cache first; bytes reach the disk only through the
// owning Journal (at commit, or when the cache must spill dirty pages), so a
// crash at any moment leaves the file either as it was or as committed.
// A changed page keeps a copy of its bytes on disk until it is written: only
// the bytes that differ from them are journaled, and a page changed back to
// them is not written at all. Read-only files have no journal and refuse writes.
class PagedFile {
public:
    struct Options {
        size_t pageSize = 4096;
        size_t cachePages = 2048;  // memory use is bounded by pageSize * cachePages
        bool readOnly = false;
        // An empty file no one else sees yet, written whole before it is put in
        // place: it has nothing to protect, so it needs no journal, and its
        // owner writes it out with writeDirtyPages().
        bool unjournaled = false;
        // With unjournaled: the file may hold bytes already, since no one sees
        // it and its owner throws it away whole on failure.
        bool unpublished = false;
        // Read-only only: the file read as the rollback of its hot journal
        // would leave it (that size, those bytes), the disk left as it is.
        const RolledBackFile* rolledBack = nullptr;
    };

    // Opens an existing file, or creates an empty one when `create` is set
    // (failing if it exists). `journal` must outlive the file; null only for
    // read-only and unjournaled files.
    static Result<std::unique_ptr<PagedFile>> open(const std::string& path, Journal* journal,
                                                   Options options, bool create = false);
    ~PagedFile();
    PagedFile(const PagedFile&) = delete;
    PagedFile& operator=(const PagedFile&) = delete;

    const std::string& path() const { return m_path; }
    size_t pageSize() const { return m_pageSize; }
    bool readOnly() const { return m_readOnly; }
    int fd() const { return m_fd; }

    // Logical size, uncommitted writes included.
    uint64_t size() const { return m_size; }

    // Reads n bytes at offset; an error when the range runs past size().
    Status read(uint64_t offset, void* out, size_t n);
    // Asks the processor for bytes ahead of their use, when their page is in
    // the cache: a walk in order over a table larger than the processor's
    // caches then waits for memory once in a while, not at every record. It
    // looks a page up only when the bytes asked for leave the one before.
    class Prefetcher {
    public:
        explicit Prefetcher(const PagedFile& file) : m_file(file) {}
        [[gnu::always_inline]] void operator()(uint64_t offset)
        {
            const uint64_t pageNo = m_file.pageOf(offset);
            if (pageNo != m_pageNo || m_evictions != m_file.m_evictions) {
                m_pageNo = pageNo;
                m_evictions = m_file.m_evictions;
                m_data = m_file.cachedPage(pageNo);
            }
            if (m_data != nullptr) __builtin_prefetch(m_data + m_file.inPageOf(offset), 1);
        }

    private:
        const PagedFile& m_file;
        uint64_t m_pageNo = kNoPage;
        uint64_t m_evictions = 0;
        const uint8_t* m_data = nullptr;
    };
    // The n bytes at offset where they lie in the cache, when they lie
    // within one page (else what read() copies into `spare`, which holds n
    // bytes). Valid until the next call on the file.
    Result<const uint8_t*> view(uint64_t offset, size_t n, uint8_t* spare);
    // Writes n bytes at offset, growing the file when the range runs past its end.
    // `changed`, when given, is set to whether any byte took a new value.
    // Inline for the usual write of a field into the page used last.
    Status write(uint64_t offset, const void* data, size_t n, bool* changed = nullptr)
    {
        if (n <= kShortWrite && m_lastPage != nullptr && !m_readOnly) {
            const uint64_t pageNo = pageOf(offset);
            const size_t inPage = inPageOf(offset);
            if (pageNo == m_lastPageNo && inPage + n <= m_pageSize && offset + n <= m_size) {
                return writeShort(*m_lastPage, inPage, static_cast<const char*>(data), n, changed);
            }
        }
        return writeSpread(offset, data, n, changed);
    }

    // --- used by Journal ---
    uint64_t sizeAtTransactionStart() const { return m_startSize; }
    // True while the file was created in the current transaction: rollback removes it.
    bool createdInTransaction() const { return m_created; }
    bool hasChanges() const { return m_created || !m_dirty.empty() || m_size != m_diskSize; }
    // Pages changed back to their bytes on disk are clean again.
    void dropUnchangedPages();
    // Hands the journal the original bytes of every dirty page where they
    // differ from the page's bytes now, after dropUnchangedPages(). Comes
    // before writeDirtyPages().
    Status journalDirtyPages();
    // Writes every dirty page and syncs when asked. The journal has been made safe first.
    Status writeDirtyPages(bool sync);
    Status sync();

    // --- used by an unpublished file's owner ---
    // The owner finished a stretch of its work (a table set aside between
    // the files of a run).
    void endStretch()
    {
        if (m_stretch < UINT16_MAX) ++m_stretch;
    }
    // Most of the owner's work is done: writes the dirty pages that did not
    // change in the last stretch (those likely to change again stay), and
    // starts a sync of all the file holds so far on a thread of its own, so
    // that the sync that puts the file in place waits only for what is
    // written after.
    // Unjournaled files only, once per file.
    Status writeAhead();
    // Waits for that sync; its failure is the file's, as if it synced now.
    Status finishWriteAhead();
    // The transaction ended: on-disk state is the new starting point.
    void endTransaction();
    // Forgets every uncommitted change held in memory (after the journal restored the disk).
    void discardChanges(uint64_t restoredSize);

private:
    static constexpr uint64_t kNoPage = UINT64_MAX;
    struct Page {
        uint8_t* data = nullptr;  // from m_buffers, once the page is first loaded
        // The page's bytes on disk where it changed, from its first change
        // until it is written; none for a page past the file's end on disk.
        PageOriginals::Held originals;
        uint64_t pageNo = kNoPage;
        uint32_t slot = 0;       // its place in m_slots
        uint16_t changedIn = 0;  // the stretch of its last change (endStretch())
        bool dirty = false;
        bool referenced = false;  // used since the clock hand last passed
    };

    static constexpr size_t kShortWrite = 16;

    // The page an offset lies in, and where in it: every field write asks,
    // and a shift and a mask spare it a division.
    uint64_t pageOf(uint64_t offset) const { return offset >> m_pageShift; }
    size_t inPageOf(uint64_t offset) const { return size_t(offset & (m_pageSize - 1)); }

    // The bytes of page `pageNo` when the cache holds it; null otherwise.
    const uint8_t* cachedPage(uint64_t pageNo) const
    {
        if (pageNo == m_lastPageNo) return m_lastPage->data;
        const uint32_t slot = m_map.find(pageNo);
        return slot == PageMap::kNone ? nullptr : m_slots[slot].data;
    }

    PagedFile(std::string path, int fd, Journal* journal, Options options, uint64_t size,
              bool created);
    // Any write: page by page, each page's changed bytes from the first that
    // differs to the last.
    Status writeSpread(uint64_t offset, const void* data, size_t n, bool* changed);
    // Up to kShortWrite bytes within a page of the file: a rewrite of the
    // bytes there changes nothing, and a page already changed takes them at
    // once; a page's first change takes the long way, which marks it.
    Status writeShort(Page& page, size_t inPage, const char* bytes, size_t n, bool* changed)
    {
        char* at = reinterpret_cast<char*>(page.data) + inPage;
        page.referenced = true;
        const bool differs = !sameShortBytes(at, bytes, n);
        if (changed != nullptr) *changed = differs;
        if (!differs) return Status::ok();
        if (!page.dirty) return writeSpread(page.pageNo * m_pageSize + inPage, bytes, n, changed);
        page.changedIn = m_stretch;
        if (page.originals) page.originals->keep(page.data, inPage, inPage + n);
        copyShortBytes(at, bytes, n);
        return Status::ok();
    }
    Result<Page*> page(uint64_t pageNo);
    Status loadPage(uint64_t pageNo, uint8_t* into);
    Status readPageFromDisk(uint64_t pageNo, uint8_t* into);
    Status readAhead(uint64_t pageNo);
    Result<uint32_t> freeSlot();
    // Hands the page memory back for the files opened next; no slot is left.
    void releaseBuffers();
    Page& addSlot();
    void markDirty(Page& page);
    // Writes these dirty pages, sorted by page, in runs of pages that follow
    // one another on disk; each is clean afterwards.
    Status writePages(std::vector<uint32_t>& slots);
    Status journalPage(Page& page);
    void dropOriginal(Page& page);

    std::string m_path;
    int m_fd = -1;
    Journal* m_journal = nullptr;
    size_t m_pageSize;
    unsigned m_pageShift;  // pages are a power of two: offsets divide by a shift
    size_t m_cachePages;
    bool m_readOnly;
    const RolledBackFile* m_rolledBack = nullptr;
    uint64_t m_size = 0;       // logical
    uint64_t m_diskSize = 0;   // bytes on disk now
    uint64_t m_startSize = 0;  // bytes on disk when the transaction began
    bool m_created = false;
    std::vector<uint32_t> m_dirty;  // slots changed since they were last written
    uint16_t m_stretch = 0;         // see endStretch()
    bool m_wroteAhead = false;
    BackgroundSync m_aheadSync;     // writeAhead()'s; joined before the file closes
    std::deque<Page> m_slots;       // grows up to m_cachePages; pages never move
    PageCarver m_buffers;           // their bytes
    OriginalsPool m_originalsPool;  // their originals' bytes, from m_buffers too
    PageMap m_map;
    size_t m_hand = 0;                // clock hand for eviction
    uint64_t m_evictions = 0;         // pages the cache gave up, for Prefetcher
    uint64_t m_lastPageNo = kNoPage;  // one-entry lookup cache
    Page* m_lastPage = nullptr;
};

}  // namespace tables
