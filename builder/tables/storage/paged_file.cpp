// SPDX-License-Identifier: MIT
#include "storage/paged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "storage/journal.h"
#include "storage/page_originals.h"
#include "storage/rolled_back_view.h"
#include "tables/file_io.h"
#include "tables/file_kind.h"

namespace tables {

namespace {
std::string errnoText()
{
    return std::strerror(errno);
}

// Where two ranges first differ, and one past where they last differ:
// sixteen bytes at a time where the processor has SSE2, else eight, then
// byte by byte. Record write-backs compare a whole record to find the few
// bytes that changed, so these loops run on every stored record.
#if defined(__SSE2__)
// Bit i set where byte i of the sixteen at a and b differ.
unsigned differingBytes16(const uint8_t* a, const uint8_t* b)
{
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFFu;
}
#endif

// The first index where a and b differ; n when they are the same.
size_t firstDifference(const uint8_t* a, const uint8_t* b, size_t n)
{
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        if (const unsigned differ = differingBytes16(a + i, b + i)) {
            return i + static_cast<size_t>(std::countr_zero(differ));
        }
    }
#endif
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) break;
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// One past the last index where a and b differ. Requires: they differ somewhere.
size_t endOfDifference(const uint8_t* a, const uint8_t* b, size_t n)
{
    size_t end = n;
#if defined(__SSE2__)
    for (; end >= 16; end -= 16) {
        if (const unsigned differ = differingBytes16(a + end - 16, b + end - 16)) {
            return end - 16 + static_cast<size_t>(std::bit_width(differ));
        }
    }
#endif
    for (; end >= 8; end -= 8) {
        uint64_t x, y;
        std::memcpy(&x, a + end - 8, 8);
        std::memcpy(&y, b + end - 8, 8);
        if (x != y) break;
    }
    while (a[end - 1] == b[end - 1]) --end;
    return end;
}
}  // namespace

Result<std::unique_ptr<PagedFile>> PagedFile::open(const std::string& path, Journal* journal,
                                                   Options options, bool create)
{
    if (!std::has_single_bit(options.pageSize) || options.pageSize > (1u << 20) ||
        options.pageSize % PageOriginals::kPiece != 0 || options.cachePages < 2) {
        return Status::invalidArgument(
            path + ": the page size must be a power of two and the cache must not be empty");
    }
    if (!options.readOnly && !options.unjournaled && journal == nullptr) {
        return Status::invalidArgument(path + ": a writable file needs a journal");
    }
    int flags = options.readOnly ? O_RDONLY : O_RDWR;
    if (create) flags |= O_CREAT | O_EXCL;
    Result<int> opened = openWithoutWaiting(path, flags);
    if (!opened.ok()) return opened.status();
    const int fd = opened.value();
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return Status::ioError(path + ": cannot open: " + errnoText());
    }
    if (options.rolledBack != nullptr && !options.readOnly) {
        ::close(fd);
        return Status::invalidArgument(path + ": a file seen as rolled back is read-only");
    }
    // With bytes already there, an unjournaled file could not be rolled back.
    if (options.unjournaled && !options.unpublished && st.st_size != 0) {
        ::close(fd);
        return Status::invalidArgument(path + ": an unjournaled file must start empty");
    }
    auto file = std::unique_ptr<PagedFile>(
        new PagedFile(path, fd, journal, options, static_cast<uint64_t>(st.st_size), create));
    if (options.rolledBack != nullptr) {
        // Past the size it is cut back to, nothing; short of it, zeros and the journal's bytes.
        file->m_size = options.rolledBack->size();
        file->m_diskSize = file->m_startSize = std::min<uint64_t>(st.st_size, file->m_size);
        file->m_rolledBack = options.rolledBack;
    }
    if (journal != nullptr) journal->attach(file.get());
    return file;
}

PagedFile::PagedFile(std::string path, int fd, Journal* journal, Options options, uint64_t size,
                     bool created)
    : m_path(std::move(path)),
      m_fd(fd),
      m_journal(journal),
      m_pageSize(options.pageSize),
      m_pageShift(unsigned(std::countr_zero(options.pageSize))),
      m_cachePages(options.cachePages),
      m_readOnly(options.readOnly),
      m_size(size),
      m_diskSize(size),
      m_startSize(size),
      m_created(created),
      m_buffers(options.pageSize),
      m_originalsPool(m_buffers, options.pageSize)
{
}

PagedFile::~PagedFile()
{
    if (m_journal != nullptr) m_journal->detach(this);
    (void)m_aheadSync.finish();  // the thread syncs m_fd
    if (m_fd >= 0) ::close(m_fd);
    releaseBuffers();
}

void PagedFile::releaseBuffers()
{
    ++m_evictions;
    for (Page& page : m_slots) dropOriginal(page);
    m_slots.clear();
    m_originalsPool.clear();
    m_buffers.release();
}

Status PagedFile::read(uint64_t offset, void* out, size_t n)
{
    if (offset > m_size || n > m_size - offset) {
        return Status::corruption(m_path + ": read of " + std::to_string(n) + " bytes at offset " +
                                  std::to_string(offset) + " runs past the end of the file");
    }
    auto* dst = static_cast<uint8_t*>(out);
    while (n > 0) {
        const uint64_t pageNo = pageOf(offset);
        const size_t inPage = inPageOf(offset);
        const size_t take = std::min(n, m_pageSize - inPage);
        Result<Page*> page = this->page(pageNo);
        if (!page.ok()) return page.status();
        std::memcpy(dst, page.value()->data + inPage, take);
        dst += take;
        offset += take;
        n -= take;
    }
    return Status::ok();
}

Result<const uint8_t*> PagedFile::view(uint64_t offset, size_t n, uint8_t* spare)
{
    const uint64_t pageNo = pageOf(offset);
    const size_t inPage = inPageOf(offset);
    if (inPage + n > m_pageSize || offset > m_size || n > m_size - offset) {
        TABLES_RETURN_IF_ERROR(read(offset, spare, n));
        return static_cast<const uint8_t*>(spare);
    }
    Result<Page*> page = this->page(pageNo);
    if (!page.ok()) return page.status();
    return static_cast<const uint8_t*>(page.value()->data + inPage);
}

Status PagedFile::writeSpread(uint64_t offset, const void* data, size_t n, bool* changed)
{
    if (m_readOnly) return Status::invalidArgument(m_path + ": opened read-only");
    if (changed != nullptr) *changed = offset + n > m_size;
    const auto* src = static_cast<const uint8_t*>(data);
    while (n > 0) {
        const uint64_t pageNo = pageOf(offset);
        const size_t inPage = inPageOf(offset);
        const size_t take = std::min(n, m_pageSize - inPage);
        Result<Page*> found = this->page(pageNo);
        if (!found.ok()) return found.status();
        Page& page = *found.value();
        uint8_t* dst = page.data + inPage;
        // Only bytes that really change cost journal space and a page write;
        // many rewrites change nothing at all.
        const size_t first = firstDifference(dst, src, take);
        if (first < take) {
            const size_t last = endOfDifference(dst, src, take);
            markDirty(page);
            page.changedIn = m_stretch;
            if (page.originals) page.originals->keep(page.data, inPage + first, inPage + last);
            std::memcpy(dst + first, src + first, last - first);
            if (changed != nullptr) *changed = true;
        }
        src += take;
        offset += take;
        n -= take;
        m_size = std::max(m_size, offset);
    }
    return Status::ok();
}

// The page is about to change. A journaled page that exists on disk keeps its
// bytes on disk from here on, piece by piece as writes reach them.
void PagedFile::markDirty(Page& page)
{
    if (page.dirty) return;
    page.dirty = true;
    m_dirty.push_back(page.slot);
    if (m_journal != nullptr && page.pageNo * m_pageSize < m_diskSize)
        page.originals = PageOriginals::make(m_pageSize, m_originalsPool);
}

void PagedFile::dropOriginal(Page& page)
{
    page.originals.reset();
}

void PagedFile::dropUnchangedPages()
{
    size_t kept = 0;
    for (uint32_t slot : m_dirty) {
        Page& page = m_slots[slot];
        if (page.originals && page.originals->sameAs(page.data)) {
            // Back at its bytes on disk (and zeros past the end): nothing to write.
            page.dirty = false;
            dropOriginal(page);
            continue;
        }
        m_dirty[kept++] = slot;
    }
    m_dirty.resize(kept);
}

Status PagedFile::journalDirtyPages()
{
    dropUnchangedPages();
    for (uint32_t slot : m_dirty) TABLES_RETURN_IF_ERROR(journalPage(m_slots[slot]));
    return Status::ok();
}

// Hands the journal the original bytes of the page that changed, where they
// were there when the transaction began (bytes past that have no original:
// rollback truncates them away). A page changed again after it was written
// journals its written bytes too; recovery puts the oldest back last.
Status PagedFile::journalPage(Page& page)
{
    const uint64_t pageStart = page.pageNo * m_pageSize;
    if (!page.originals || pageStart >= m_startSize) return Status::ok();
    const size_t limit =
        static_cast<size_t>(std::min<uint64_t>(m_pageSize, m_startSize - pageStart));
    const uint8_t* now = page.data;
    for (const PageOriginals::Change& change : page.originals->changes(now, limit)) {
        // From the first byte that differs to the last, within the stretch.
        const uint8_t* was = change.original;
        const uint8_t* is = now + change.offset;
        const size_t first = firstDifference(was, is, change.length);
        if (first == change.length) continue;
        const size_t end = endOfDifference(was, is, change.length);
        TABLES_RETURN_IF_ERROR(m_journal->saveOriginal(*this, pageStart + change.offset + first,
                                                       was + first, end - first));
    }
    return Status::ok();
}

Result<PagedFile::Page*> PagedFile::page(uint64_t pageNo)
{
    if (pageNo == m_lastPageNo) return m_lastPage;
    uint32_t slot = m_map.find(pageNo);
    if (slot == PageMap::kNone && m_slots.size() + 1 < m_cachePages) {
        TABLES_RETURN_IF_ERROR(readAhead(pageNo));
        slot = m_map.find(pageNo);
    }
    if (slot == PageMap::kNone) {
        Result<uint32_t> free = freeSlot();
        if (!free.ok()) return free.status();
        slot = free.value();
        Page& fresh = m_slots[slot];
        if (fresh.data == nullptr) fresh.data = m_buffers.take();
        Status loaded = loadPage(pageNo, fresh.data);
        if (!loaded.isOk()) {
            fresh.pageNo = kNoPage;  // the slot stays free
            fresh.referenced = false;
            return loaded;
        }
        fresh.pageNo = pageNo;
        fresh.dirty = false;
        m_map.insert(pageNo, slot);
    }
    Page& page = m_slots[slot];
    page.referenced = true;
    m_lastPageNo = pageNo;
    m_lastPage = &page;
    return m_lastPage;
}

// While the cache has unused slots, a missing page is read together with the
// uncached pages that follow it on disk, in one call: opening a table and
// walking it then costs a read per run of pages rather than per page. Pages
// read ahead start unreferenced, so they are the first to go when the cache is full.
Status PagedFile::readAhead(uint64_t pageNo)
{
    constexpr size_t kMaxRun = 16;
    const uint64_t start = pageNo * m_pageSize;
    if (start >= m_diskSize) return Status::ok();
    size_t run = 1;
    while (run < kMaxRun && m_slots.size() + run < m_cachePages &&
           (pageNo + run) * m_pageSize < m_diskSize && m_map.find(pageNo + run) == PageMap::kNone) {
        ++run;
    }
    if (run == 1) return Status::ok();  // the ordinary single-page load does it
    const size_t want =
        static_cast<size_t>(std::min<uint64_t>(run * m_pageSize, m_diskSize - start));
    // Read straight into new page buffers; the tail past the file's end reads as zeros.
    uint8_t* buffers[kMaxRun];
    struct iovec pieces[kMaxRun];
    for (size_t i = 0; i < run; ++i) {
        buffers[i] = m_buffers.take();
        pieces[i].iov_base = buffers[i];
        pieces[i].iov_len = m_pageSize;
    }
    const size_t tail = run * m_pageSize - want;
    if (tail > 0) std::memset(buffers[run - 1] + (m_pageSize - tail), 0, tail);
    size_t got = 0;
    while (got < want) {
        // Pieces already filled are skipped; the next one is entered part way.
        const size_t first = size_t(pageOf(got));
        struct iovec rest[kMaxRun];
        int count = 0;
        for (size_t i = first; i < run && i * m_pageSize < want; ++i, ++count) {
            const size_t from = i == first ? got - i * m_pageSize : 0;
            const size_t to = std::min(m_pageSize, want - i * m_pageSize);
            rest[count].iov_base = static_cast<uint8_t*>(pieces[i].iov_base) + from;
            rest[count].iov_len = to - from;
        }
        ssize_t n = ::preadv(m_fd, rest, count, static_cast<off_t>(start + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            for (size_t i = 0; i < run; ++i) m_buffers.putBack(buffers[i]);
            return Status::ioError(m_path + ": cannot read page " + std::to_string(pageNo));
        }
        got += static_cast<size_t>(n);
    }
    for (size_t i = 0; i < run; ++i) {
        if (m_rolledBack != nullptr)
            m_rolledBack->apply((pageNo + i) * m_pageSize, buffers[i], m_pageSize);
        Page& fresh = addSlot();
        fresh.data = buffers[i];
        fresh.pageNo = pageNo + i;
        m_map.insert(pageNo + i, fresh.slot);
    }
    return Status::ok();
}

Status PagedFile::loadPage(uint64_t pageNo, uint8_t* into)
{
    TABLES_RETURN_IF_ERROR(readPageFromDisk(pageNo, into));
    if (m_rolledBack != nullptr) m_rolledBack->apply(pageNo * m_pageSize, into, m_pageSize);
    return Status::ok();
}

Status PagedFile::readPageFromDisk(uint64_t pageNo, uint8_t* into)
{
    std::memset(into, 0, m_pageSize);
    const uint64_t start = pageNo * m_pageSize;
    if (start >= m_diskSize) return Status::ok();
    size_t want = static_cast<size_t>(std::min<uint64_t>(m_pageSize, m_diskSize - start));
    size_t got = 0;
    while (got < want) {
        ssize_t n = ::pread(m_fd, into + got, want - got, static_cast<off_t>(start + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Status::ioError(m_path + ": cannot read page " + std::to_string(pageNo));
        got += static_cast<size_t>(n);
    }
    return Status::ok();
}

// A slot for a page to load: a new one while the cache is not full, else the
// first one the clock hand finds unused since its last pass. When that one is
// dirty, every dirty page of this file is written first (after the journal
// has their originals), which keeps memory bounded however large the
// transaction grows.
PagedFile::Page& PagedFile::addSlot()
{
    Page& added = m_slots.emplace_back();
    added.slot = static_cast<uint32_t>(m_slots.size() - 1);
    return added;
}

Result<uint32_t> PagedFile::freeSlot()
{
    if (m_slots.size() < m_cachePages) return addSlot().slot;
    while (true) {
        m_hand = (m_hand + 1) % m_slots.size();
        Page& page = m_slots[m_hand];
        if (page.referenced) {
            page.referenced = false;
            continue;
        }
        if (page.dirty) {
            if (m_journal != nullptr) {
                TABLES_RETURN_IF_ERROR(journalDirtyPages());
                TABLES_RETURN_IF_ERROR(m_journal->flushOriginals());
            }
            TABLES_RETURN_IF_ERROR(writeDirtyPages(false));
        }
        if (page.pageNo != kNoPage) m_map.erase(page.pageNo);
        ++m_evictions;
        page.pageNo = kNoPage;
        m_lastPageNo = kNoPage;
        m_lastPage = nullptr;
        return static_cast<uint32_t>(m_hand);
    }
}

Status PagedFile::writeDirtyPages(bool sync)
{
    // Growing the file first also covers new pages that hold only zeros.
    if (m_size > m_diskSize && !io::truncateFile(m_fd, m_size)) {
        return Status::ioError(m_path + ": cannot grow: " + errnoText());
    }
    TABLES_RETURN_IF_ERROR(writePages(m_dirty));
    m_dirty.clear();
    m_diskSize = std::max(m_diskSize, m_size);
    if (sync && !io::syncFile(m_fd))
        return Status::ioError(m_path + ": cannot sync: " + errnoText());
    return Status::ok();
}

Status PagedFile::writePages(std::vector<uint32_t>& slots)
{
    std::sort(slots.begin(), slots.end(),
              [this](uint32_t a, uint32_t b) { return m_slots[a].pageNo < m_slots[b].pageNo; });
    // Pages that follow one another on disk go out in one write, up to kMaxRun.
    constexpr size_t kMaxRun = 32;
    for (size_t i = 0; i < slots.size();) {
        const uint64_t firstPage = m_slots[slots[i]].pageNo;
        size_t run = 1;
        while (run < kMaxRun && i + run < slots.size() &&
               m_slots[slots[i + run]].pageNo == firstPage + run) {
            ++run;
        }
        const uint64_t start = firstPage * m_pageSize;
        if (start < m_size) {
            const size_t len =
                static_cast<size_t>(std::min<uint64_t>(run * m_pageSize, m_size - start));
            // Straight from the page buffers: the last piece stops at the file's end.
            struct iovec pieces[kMaxRun];
            int count = 0;
            for (size_t k = 0, left = len; k < run && left > 0; ++k, ++count) {
                pieces[k].iov_base = m_slots[slots[i + k]].data;
                pieces[k].iov_len = std::min(left, m_pageSize);
                left -= pieces[k].iov_len;
            }
            if (!io::writePiecesAt(m_fd, pieces, count, start)) {
                return Status::ioError(m_path + ": cannot write: " + errnoText());
            }
        }
        for (size_t k = 0; k < run; ++k) {
            Page& written = m_slots[slots[i + k]];
            written.dirty = false;
            dropOriginal(written);
        }
        i += run;
    }
    return Status::ok();
}

Status PagedFile::writeAhead()
{
    if (m_journal != nullptr || m_wroteAhead) return Status::ok();
    m_wroteAhead = true;
    std::vector<uint32_t> settled;
    size_t kept = 0;
    for (const uint32_t slot : m_dirty) {
        if (m_slots[slot].changedIn + 1 < m_stretch) {
            settled.push_back(slot);
        } else {
            m_dirty[kept++] = slot;
        }
    }
    m_dirty.resize(kept);
    if (!settled.empty()) {
        const Status written = writePages(settled);
        for (const uint32_t slot : settled) {
            if (m_slots[slot].dirty) m_dirty.push_back(slot);
        }
        TABLES_RETURN_IF_ERROR(written);
        // Sorted by page now. The pages between the file's end on disk and
        // these are holes until written, and read as the zeros of a page never written.
        const Page& last = m_slots[settled.back()];
        m_diskSize = std::max(m_diskSize, std::min(m_size, (last.pageNo + 1) * m_pageSize));
    }
    // Also what a cache too small for the file wrote out as it went.
    m_aheadSync.start(m_fd);
    return Status::ok();
}

Status PagedFile::finishWriteAhead()
{
    if (!m_aheadSync.finish()) return Status::ioError(m_path + ": cannot sync: " + errnoText());
    return Status::ok();
}

Status PagedFile::sync()
{
    if (!io::syncFile(m_fd)) return Status::ioError(m_path + ": cannot sync: " + errnoText());
    return Status::ok();
}

void PagedFile::endTransaction()
{
    m_startSize = m_diskSize;
    m_created = false;
}

void PagedFile::discardChanges(uint64_t restoredSize)
{
    ++m_evictions;
    releaseBuffers();
    m_map.clear();
    m_hand = 0;
    m_dirty.clear();
    m_lastPageNo = kNoPage;
    m_lastPage = nullptr;
    m_size = m_diskSize = m_startSize = restoredSize;
    m_created = false;
}

}  // namespace tables
