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

#include "tables/crc32.h"
#include "tables/io_faults.h"
#include "tables/paged_file.h"

namespace tables {

namespace {

constexpr char kMagic[8] = {'V', 'S', 'J', 'R', 'N', 'L', '0', '1'};
constexpr uint8_t kFileRecord = 1;
constexpr uint8_t kPageRecord = 2;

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

template <class T>
void put(std::string& out, T value)
{
    for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

template <class T>
T get(const std::string& in, size_t at)
{
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) value |= T(uint8_t(in[at + i])) << (8 * i);
    return value;
}

// Frames one record: body length, CRC of the body, body.
void frame(std::string& out, const std::string& body)
{
    put<uint32_t>(out, static_cast<uint32_t>(body.size()));
    put<uint32_t>(out, crc32(body.data(), body.size()));
    out += body;
}

bool syncFolder(const std::string& path)
{
    std::string folder = folderOf(path);
    if (folder.empty()) folder = ".";
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = io::syncFile(fd);
    ::close(fd);
    return ok;
}

std::string errnoText() { return std::strerror(errno); }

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
    m_files.push_back(file);
    // A new file is named in the journal before anything else happens to it,
    // so that a crash leaves no stray file behind.
    if (file->createdInTransaction()) {
        Status named = protectPages(*file);
        if (!named.isOk() && m_pending.isOk()) m_pending = named;
    }
}

void Journal::detach(PagedFile* file)
{
    m_files.erase(std::remove(m_files.begin(), m_files.end(), file), m_files.end());
    m_recorded.erase(file);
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

// Writes the file's record (name, size at the start, whether it is new) once per transaction.
Status Journal::recordFile(PagedFile& file, std::string& batch)
{
    if (m_recorded.count(&file) != 0) return Status::ok();
    if (folderOf(file.path()) != folderOf(m_path)) {
        return Status::invalidArgument(file.path() + ": not in the journal's folder");
    }
    const auto index = static_cast<uint16_t>(m_nextIndex++);
    std::string body;
    body.push_back(static_cast<char>(kFileRecord));
    put<uint16_t>(body, index);
    put<uint64_t>(body, file.sizeAtTransactionStart());
    body.push_back(file.createdInTransaction() ? 1 : 0);
    body += nameOf(file.path());
    frame(batch, body);
    m_recorded.emplace(&file, index);
    return Status::ok();
}

Status Journal::appendOriginals(PagedFile& file, std::string& batch)
{
    TABLES_RETURN_IF_ERROR(recordFile(file, batch));
    const std::vector<uint64_t> pages = file.pagesNeedingJournal();
    const uint16_t index = m_recorded.at(&file);
    std::string original(file.pageSize(), '\0');
    for (uint64_t p : pages) {
        const uint64_t start = p * file.pageSize();
        const size_t len =
            static_cast<size_t>(std::min<uint64_t>(file.pageSize(), file.sizeAtTransactionStart() - start));
        size_t got = 0;
        while (got < len) {
            ssize_t n = ::pread(file.fd(), original.data() + got, len - got, static_cast<off_t>(start + got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return Status::ioError(file.path() + ": cannot read page for the journal");
            got += static_cast<size_t>(n);
        }
        std::string body;
        body.reserve(len + 11);
        body.push_back(static_cast<char>(kPageRecord));
        put<uint16_t>(body, index);
        put<uint64_t>(body, start);
        body.append(original.data(), len);
        frame(batch, body);
    }
    file.markJournaled(pages);
    return Status::ok();
}

Status Journal::writeBatch(const std::string& batch)
{
    TABLES_RETURN_IF_ERROR(ensureOpen());
    if (!batch.empty() && !io::writeAt(m_fd, batch.data(), batch.size(), m_end)) {
        return Status::ioError(m_path + ": cannot write journal: " + errnoText());
    }
    m_end += batch.size();
    if (m_mode == SyncMode::Full) {
        if (!io::syncFile(m_fd) || (m_newlyCreated && !syncFolder(m_path))) {
            return Status::ioError(m_path + ": cannot sync journal: " + errnoText());
        }
    }
    m_newlyCreated = false;
    return Status::ok();
}

Status Journal::protectPages(PagedFile& file)
{
    std::string batch;
    TABLES_RETURN_IF_ERROR(appendOriginals(file, batch));
    return writeBatch(batch);
}

Status Journal::commit()
{
    std::vector<PagedFile*> changed;
    for (PagedFile* file : m_files) {
        if (file->hasChanges()) changed.push_back(file);
    }
    if (!m_pending.isOk()) return m_pending;
    if (changed.empty() && m_fd < 0) return Status::ok();

    std::string batch;
    for (PagedFile* file : changed) TABLES_RETURN_IF_ERROR(appendOriginals(*file, batch));
    TABLES_RETURN_IF_ERROR(writeBatch(batch));
    for (PagedFile* file : changed) {
        Status written = file->writeDirtyPages(m_mode == SyncMode::Full);
        if (!written.isOk()) return written;
    }
    // Removing the journal is the commit point.
    ::close(m_fd);
    m_fd = -1;
    if (!io::removeFile(m_path.c_str())) {
        return Status::ioError(m_path + ": cannot remove journal: " + errnoText());
    }
    for (PagedFile* file : m_files) file->endTransaction();
    m_recorded.clear();
    m_nextIndex = 0;
    if (m_mode == SyncMode::Full && !syncFolder(m_path)) {
        return Status::ioError(m_path + ": committed, but the folder could not be synced: " + errnoText());
    }
    return Status::ok();
}

Status Journal::rollback()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    Status restored = recover(m_path);
    if (!restored.isOk()) {
        return restored;
    }
    for (PagedFile* file : m_files) file->discardChanges(file->sizeAtTransactionStart());
    m_pending = Status::ok();
    m_recorded.clear();
    m_nextIndex = 0;
    return Status::ok();
}

bool Journal::isHot(const std::string& journalPath)
{
    struct stat st {};
    return ::stat(journalPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Status Journal::recover(const std::string& journalPath)
{
    if (!isHot(journalPath)) return Status::ok();
    std::ifstream in(journalPath, std::ios::binary);
    if (!in) return Status::ioError(journalPath + ": cannot read journal");
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    struct Target {
        std::string path;
        uint64_t size = 0;
        bool created = false;
        int fd = -1;
    };
    std::vector<Target> targets(65536);
    std::vector<uint16_t> seen;
    Status status;

    // A torn or foreign tail ends the valid part: nothing after it reached the files.
    size_t at = sizeof kMagic;
    const bool valid = data.size() >= sizeof kMagic && data.compare(0, sizeof kMagic, kMagic, sizeof kMagic) == 0;
    while (valid && status.isOk() && at + 8 <= data.size()) {
        const uint32_t length = get<uint32_t>(data, at);
        const uint32_t crc = get<uint32_t>(data, at + 4);
        if (length < 11 || length > data.size() - at - 8) break;
        const std::string body = data.substr(at + 8, length);
        if (crc32(body.data(), body.size()) != crc) break;
        at += 8 + length;
        const uint8_t kind = uint8_t(body[0]);
        const uint16_t index = get<uint16_t>(body, 1);
        Target& target = targets[index];
        if (kind == kFileRecord && length >= 12) {
            target.path = folderOf(journalPath) + body.substr(12);
            target.size = get<uint64_t>(body, 3);
            target.created = body[11] != 0;
            target.fd = ::open(target.path.c_str(), O_RDWR | O_CLOEXEC);
            if (target.fd < 0 && errno != ENOENT) {
                status = Status::ioError(target.path + ": cannot open to restore it: " + errnoText());
            }
            seen.push_back(index);
        } else if (kind == kPageRecord && target.fd >= 0) {
            const uint64_t offset = get<uint64_t>(body, 3);
            if (!io::writeAt(target.fd, body.data() + 11, body.size() - 11, offset)) {
                status = Status::ioError(target.path + ": cannot restore: " + errnoText());
            }
        }
    }
    for (uint16_t index : seen) {
        Target& target = targets[index];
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
