// SPDX-License-Identifier: MIT
// Layout: see docs/storage_format.md, "Rollback journal".
#include "tables/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "tables/byte_coding.h"
#include "tables/crc32.h"
#include "tables/io_faults.h"
#include "tables/paged_file.h"

namespace tables {

namespace {

// Records are checked with CRC-32C, which processors compute in one instruction.
constexpr char kMagic[8] = {'V', 'S', 'J', 'R', 'N', 'L', '0', '2'};
constexpr uint8_t kFileRecord = 1;
constexpr uint8_t kPageRecord = 2;
constexpr size_t kRangeHead = 8 + 11;  // frame, then kind, file index and offset

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string nameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name read from a journal, fit to be shown: other bytes become '?'.
std::string printable(const std::string& name)
{
    std::string shown = name.substr(0, 64);
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
    }
    return shown;
}

// A record is framed as body length, CRC of the body, body. beginRecord
// leaves room for the frame; endRecord fills in the length once the body
// follows. The CRC is filled in when the buffer goes to the journal file.
size_t beginRecord(std::string& out)
{
    const size_t start = out.size();
    out.append(8, '\0');
    return start;
}

void endRecord(std::string& out, size_t start)
{
    putLittle<uint32_t>(out.data() + start, static_cast<uint32_t>(out.size() - start - 8));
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
    record.push_back(static_cast<char>(kFileRecord));
    appendLittle<uint16_t>(record, index);
    appendLittle<uint64_t>(record, file.sizeAtTransactionStart());
    record.push_back(file.createdInTransaction() ? 1 : 0);
    record += nameOf(file.path());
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
                            static_cast<uint32_t>(m_buffered - m_openRange - 8));
        m_openEnd += n;
    } else {
        m_openRange = m_buffered;
        m_openFile = index;
        m_openEnd = offset + n;
        char* record = extendBuffer(kRangeHead + n);
        putLittle<uint32_t>(record, static_cast<uint32_t>(kRangeHead - 8 + n));
        putLittle<uint32_t>(record + 4, 0);  // the CRC, filled in by writeBuffered()
        record[8] = static_cast<char>(kPageRecord);
        putLittle<uint16_t>(record + 9, index);
        putLittle<uint64_t>(record + 11, offset);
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
        putLittle<uint32_t>(record + 4, crc32c(record + 8, length));
        at += 8 + size_t(length);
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
        // The files' writeback runs at once; each sync then waits for its own.
        for (PagedFile* file : changed) file->startWriteback();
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
    Status restored = recover(m_path, m_targets);
    if (!restored.isOk()) {
        return restored;
    }
    for (PagedFile* file : m_files) file->discardChanges(file->sizeAtTransactionStart());
    resetTransaction();
    return Status::ok();
}

bool Journal::isHot(const std::string& journalPath)
{
    struct stat st {};
    return ::stat(journalPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Status Journal::recover(const std::string& journalPath, const std::vector<Target>& allowed)
{
    if (!isHot(journalPath)) return Status::ok();
    std::ifstream in(journalPath, std::ios::binary);
    if (!in) return Status::ioError(journalPath + ": cannot read journal");
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    struct Restored {
        std::string path;
        uint64_t size = 0;
        bool created = false;
        int fd = -1;
    };
    struct Restore {
        uint16_t file;
        uint64_t offset;
        size_t at;
        size_t length;
    };
    std::unordered_map<uint16_t, Restored> targets;
    std::vector<uint16_t> order;
    std::vector<Restore> restores;

    // A torn or foreign tail ends the valid part: nothing after it reached the
    // files, since every batch is synced before the pages it protects are written.
    size_t at = sizeof kMagic;
    auto startsWith = [&data](const char(&magic)[8]) {
        return data.size() >= sizeof magic &&
               data.compare(0, sizeof magic, magic, sizeof magic) == 0;
    };
    const bool valid = startsWith(kMagic);
    while (valid && at + 8 <= data.size()) {
        const uint32_t length = getLittle<uint32_t>(data.data() + at);
        const uint32_t crc = getLittle<uint32_t>(data.data() + at + 4);
        if (length < 11 || length > data.size() - at - 8) break;
        const size_t body = at + 8;
        if (crc32c(data.data() + body, length, 0) != crc) break;
        at = body + length;
        const uint8_t kind = uint8_t(data[body]);
        const uint16_t index = getLittle<uint16_t>(data.data() + body + 1);
        if (kind == kFileRecord && length > 12 && targets.count(index) == 0) {
            const std::string name = data.substr(body + 12, length - 12);
            const auto known = std::find_if(allowed.begin(), allowed.end(), [&](const Target& t) {
                return nameOf(t.path) == name;
            });
            if (known == allowed.end()) {
                return Status::corruption(journalPath + ": names the file \"" + printable(name) +
                                          "\", which is not part of this table; not recovered");
            }
            Restored& target = targets[index];
            target.path = known->path;
            target.size = getLittle<uint64_t>(data.data() + body + 3);
            target.created = known->mayRemove && data[body + 11] != 0;
            order.push_back(index);
        } else if (kind == kPageRecord && targets.count(index) != 0) {
            restores.push_back(
                {index, getLittle<uint64_t>(data.data() + body + 3), body + 11, length - 11u});
        } else {
            break;
        }
    }

    Status status;
    for (uint16_t index : order) {
        Restored& target = targets[index];
        target.fd = ::open(target.path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (target.fd < 0 && errno != ENOENT) {
            status = Status::ioError(target.path + ": cannot open to restore it: " + errnoText());
        }
    }
    // Backwards, so that where a range was saved twice (its page left the cache
    // in between) the first, truly original bytes are the ones that stay.
    for (auto it = restores.rbegin(); status.isOk() && it != restores.rend(); ++it) {
        const Restored& target = targets[it->file];
        if (target.fd >= 0 &&
            !io::writeAt(target.fd, data.data() + it->at, it->length, it->offset)) {
            status = Status::ioError(target.path + ": cannot restore: " + errnoText());
        }
    }
    for (uint16_t index : order) {
        Restored& target = targets[index];
        if (target.fd < 0) continue;
        if (status.isOk()) {
            if (target.created) {
                if (!io::removeFile(target.path.c_str())) {
                    status = Status::ioError(target.path + ": cannot remove: " + errnoText());
                }
            } else if (!io::truncateFile(target.fd, target.size) || !io::syncFile(target.fd)) {
                status = Status::ioError(target.path + ": cannot restore: " + errnoText());
            }
        }
        ::close(target.fd);
    }
    if (!status.isOk()) return status;
    if (!io::removeFile(journalPath.c_str())) {
        return Status::ioError(journalPath + ": cannot remove journal: " + errnoText());
    }
    return Status::ok();
}

}  // namespace tables
