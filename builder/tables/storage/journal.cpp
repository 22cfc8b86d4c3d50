// SPDX-License-Identifier: MIT
// Layout: see docs/storage_format.md, "Rollback journal".
#include "storage/journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "storage/journal_format.h"
#include "storage/journal_recovery.h"
#include "storage/paged_file.h"
#include "tables/file_io.h"
#include "util/byte_coding.h"
#include "util/crc32.h"

namespace tables {

namespace {

using namespace journal;

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A record is framed as body length, CRC of the body, body. beginRecord
// leaves room for the frame; endRecord fills in the length once the body
// follows. The CRC is filled in when the buffer goes to the journal file.
size_t beginRecord(std::string& out)
{
    const size_t start = out.size();
    out.append(kFrameSize, '\0');
    return start;
}

void endRecord(std::string& out, size_t start)
{
    putLittle<uint32_t>(out.data() + start, static_cast<uint32_t>(out.size() - start - kFrameSize));
}

std::string errnoText()
{
    return std::strerror(errno);
}

}  // namespace

Journal::Journal(std::string path, SyncMode mode) : m_path(std::move(path)), m_mode(mode) {}

Journal::~Journal()
{
    bool pending = m_fd >= 0;
    for (PagedFile* file : m_files) pending = pending || file->hasChanges();
    if (pending) (void)rollback();
    if (m_fd >= 0) ::close(m_fd);
}

void Journal::attach(PagedFile* file)
{
    if (std::find(m_files.begin(), m_files.end(), file) != m_files.end()) return;
    m_files.push_back(file);
    // A new file is named in the journal before anything else happens to it,
    // so that a crash leaves no stray file behind.
    if (file->createdInTransaction()) {
        Status named = recordFile(*file);
        if (named.isOk()) named = flushOriginals();
        if (!named.isOk() && m_pending.isOk()) m_pending = named;
    }
}

void Journal::detach(PagedFile* file)
{
    m_files.erase(std::remove(m_files.begin(), m_files.end(), file), m_files.end());
    // Ranges already kept stay under the file's index; a file opened later at
    // the same address is named anew.
    m_recorded.erase(file);
    if (m_lastFile == file) m_lastFile = nullptr;
}

Status Journal::ensureOpen()
{
    if (m_fd >= 0) return Status::ok();
    m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0) return Status::ioError(m_path + ": cannot create journal: " + errnoText());
    if (!io::writeAt(m_fd, kMagic, sizeof kMagic, 0)) {
        return Status::ioError(m_path + ": cannot write journal: " + errnoText());
    }
    m_end = sizeof kMagic;
    m_newlyCreated = true;
    return Status::ok();
}

// Names the file (and its size when the transaction began, and whether it is
// new) once per transaction, before any of its ranges.
Status Journal::recordFile(PagedFile& file)
{
    if (m_recorded.count(&file) != 0) return Status::ok();
    if (folderOf(file.path()) != folderOf(m_path)) {
        return Status::invalidArgument(file.path() + ": not in the journal's folder");
    }
    if (m_nextIndex > UINT16_MAX) return Status::invalidArgument(m_path + ": too many files");
    const auto index = static_cast<uint16_t>(m_nextIndex++);
    std::string record;
    const size_t start = beginRecord(record);
    // The body, field after field as journal_format.h lays them out.
    record.push_back(static_cast<char>(kFileRecord));
    appendLittle<uint16_t>(record, index);
    appendLittle<uint64_t>(record, file.sizeAtTransactionStart());
    record.push_back(file.createdInTransaction() ? 1 : 0);
    record += recordedName(file.path());
    endRecord(record, start);
    // A rollback in this process may put back (or remove, when it made it)
    // just the files it named, even one closed since.
    m_targets.push_back({file.path(), file.createdInTransaction()});
    std::memcpy(extendBuffer(record.size()), record.data(), record.size());
    m_openRange = kNoRange;
    m_recorded.emplace(&file, index);
    return Status::ok();
}

Status Journal::saveOriginal(PagedFile& file, uint64_t offset, const uint8_t* bytes, size_t n)
{
    // Ranges come in long runs from one file: its index is remembered.
    if (&file != m_lastFile) {
        TABLES_RETURN_IF_ERROR(recordFile(file));
        m_lastFile = &file;
        m_lastIndex = m_recorded.at(&file);
    }
    const uint16_t index = m_lastIndex;
    const char* from = reinterpret_cast<const char*>(bytes);
    // Ranges are framed in the buffer as they come; one that goes on where the
    // last record of the buffer ends grows that record. Checksums are left to
    // writeBuffered(), when no record grows any more.
    if (m_openRange != kNoRange && m_openFile == index && m_openEnd == offset) {
        std::memcpy(extendBuffer(n), from, n);
        putLittle<uint32_t>(m_buffer.get() + m_openRange,
                            static_cast<uint32_t>(m_buffered - m_openRange - kFrameSize));
        m_openEnd += n;
    } else {
        m_openRange = m_buffered;
        m_openFile = index;
        m_openEnd = offset + n;
        char* record = extendBuffer(kRangeHead + n);
        putLittle<uint32_t>(record, static_cast<uint32_t>(kRangeHead - kFrameSize + n));
        putLittle<uint32_t>(record + 4, 0);  // the CRC, filled in by writeBuffered()
        char* body = record + kFrameSize;
        body[kKindAt] = static_cast<char>(kPageRecord);
        putLittle<uint16_t>(body + kFileIndexAt, index);
        putLittle<uint64_t>(body + kOffsetAt, offset);
        std::memcpy(record + kRangeHead, from, n);
    }
    // Bounded memory: large transactions move their originals to the journal
    // file early. No sync yet: that is due only before pages reach their files.
    constexpr size_t kBufferLimit = size_t(4) << 20;
    if (m_buffered < kBufferLimit) return Status::ok();
    return writeBuffered();
}

char* Journal::extendBuffer(size_t n)
{
    if (m_bufferCapacity - m_buffered < n) {
        const size_t capacity = std::max(m_buffered + n, 2 * m_bufferCapacity + 4096);
        auto grown = std::make_unique_for_overwrite<char[]>(capacity);
        if (m_buffered != 0) std::memcpy(grown.get(), m_buffer.get(), m_buffered);
        m_buffer = std::move(grown);
        m_bufferCapacity = capacity;
    }
    char* end = m_buffer.get() + m_buffered;
    m_buffered += n;
    return end;
}

Status Journal::writeBuffered()
{
    if (m_buffered == 0) return Status::ok();
    TABLES_RETURN_IF_ERROR(ensureOpen());
    // Every record's checksum, then the whole buffer in one write.
    char* const buffer = m_buffer.get();
    for (size_t at = 0; at < m_buffered;) {
        char* record = buffer + at;
        const uint32_t length = getLittle<uint32_t>(record);
        putLittle<uint32_t>(record + kCrcAt, crc32c(record + kFrameSize, length));
        at += kFrameSize + size_t(length);
    }
    m_openRange = kNoRange;
    const size_t size = m_buffered;
    m_buffered = 0;
    if (!io::writeAt(m_fd, buffer, size, m_end)) {
        return Status::ioError(m_path + ": cannot write journal: " + errnoText());
    }
    m_end += size;
    m_unsynced = true;
    return Status::ok();
}

Status Journal::flushOriginals()
{
    TABLES_RETURN_IF_ERROR(writeBuffered());
    if (!m_unsynced) return Status::ok();
    if (m_mode == SyncMode::Full) {
        if (!io::syncFile(m_fd) || (m_newlyCreated && !io::syncFolderOf(m_path))) {
            return Status::ioError(m_path + ": cannot sync journal: " + errnoText());
        }
    }
    m_newlyCreated = false;
    m_unsynced = false;
    return Status::ok();
}

Status Journal::commit()
{
    if (!m_pending.isOk()) return m_pending;
    // Pages changed back to their bytes on disk drop out here: a transaction
    // that changed no byte writes and syncs nothing.
    for (PagedFile* file : m_files) TABLES_RETURN_IF_ERROR(file->journalDirtyPages());
    std::vector<PagedFile*> changed;
    for (PagedFile* file : m_files) {
        if (file->hasChanges()) changed.push_back(file);
    }
    if (changed.empty() && m_fd < 0) return Status::ok();

    // Every changed file is named, so that rollback can cut off what it appended.
    for (PagedFile* file : changed) TABLES_RETURN_IF_ERROR(recordFile(*file));
    TABLES_RETURN_IF_ERROR(flushOriginals());
    for (PagedFile* file : changed) TABLES_RETURN_IF_ERROR(file->writeDirtyPages(false));
    if (m_mode == SyncMode::Full) {
        for (PagedFile* file : changed) TABLES_RETURN_IF_ERROR(file->sync());
    }
    // Removing the journal is the commit point.
    ::close(m_fd);
    m_fd = -1;
    if (!io::removeFile(m_path.c_str())) {
        return Status::ioError(m_path + ": cannot remove journal: " + errnoText());
    }
    for (PagedFile* file : m_files) file->endTransaction();
    resetTransaction();
    if (m_mode == SyncMode::Full && !io::syncFolderOf(m_path)) {
        return Status::ioError(m_path +
                               ": committed, but the folder could not be synced: " + errnoText());
    }
    return Status::ok();
}

void Journal::resetTransaction()
{
    m_recorded.clear();
    m_targets.clear();
    m_lastFile = nullptr;
    m_nextIndex = 0;
    m_buffered = 0;
    m_openRange = kNoRange;
    m_unsynced = false;
    m_pending = Status::ok();
}

Status Journal::rollback()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    Status restored = JournalRecovery::recover(m_path, m_targets);
    if (!restored.isOk()) {
        return restored;
    }
    for (PagedFile* file : m_files) file->discardChanges(file->sizeAtTransactionStart());
    resetTransaction();
    return Status::ok();
}

}  // namespace tables
