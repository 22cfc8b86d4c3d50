// SPDX-License-Identifier: MIT
// Layout: see docs/storage_format.md, "Rollback journal", and journal_format.h.
#include "storage/journal_recovery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "tables/file_io.h"

namespace tables {

namespace {

// The journal's contents, with a descriptor for each file it restores.
struct Contents {
    JournalContents journal;
    std::unordered_map<uint16_t, int> fds;
};

std::string errnoText()
{
    return std::strerror(errno);
}

// Every file is opened before any is written, so a file that cannot be
// opened (a link among them) stops recovery with nothing changed.
Status openFiles(Contents& contents)
{
    for (uint16_t index : contents.journal.order) {
        const JournalContents::File& file = contents.journal.files.at(index);
        const int fd = ::open(file.path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        contents.fds[index] = fd;
        if (fd < 0 && errno != ENOENT) {
            return Status::ioError(file.path + ": cannot open to restore it: " + errnoText());
        }
    }
    return Status::ok();
}

// Backwards, so that where a range was saved twice (its page left the cache
// in between) the first, truly original bytes are the ones that stay.
Status writeRangesBack(const Contents& contents)
{
    const JournalContents& journal = contents.journal;
    for (auto it = journal.ranges.rbegin(); it != journal.ranges.rend(); ++it) {
        const int fd = contents.fds.at(it->file);
        if (fd >= 0 && !io::writeAt(fd, journal.data.data() + it->at, it->length, it->offset)) {
            return Status::ioError(journal.files.at(it->file).path +
                                   ": cannot restore: " + errnoText());
        }
    }
    return Status::ok();
}

// Cuts each file back to its size when the transaction began (a file it
// created and may remove goes), and syncs it.
Status restoreSizes(const Contents& contents)
{
    for (uint16_t index : contents.journal.order) {
        const JournalContents::File& file = contents.journal.files.at(index);
        const int fd = contents.fds.at(index);
        if (fd < 0) continue;
        if (file.created) {
            if (!io::removeFile(file.path.c_str()))
                return Status::ioError(file.path + ": cannot remove: " + errnoText());
        } else if (!io::truncateFile(fd, file.size) || !io::syncFile(fd)) {
            return Status::ioError(file.path + ": cannot restore: " + errnoText());
        }
    }
    return Status::ok();
}

void closeFiles(Contents& contents)
{
    for (auto& [index, fd] : contents.fds) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

}  // namespace

bool JournalRecovery::isHot(const std::string& journalPath)
{
    struct stat st {};
    return ::stat(journalPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Status JournalRecovery::recover(const std::string& journalPath, const std::vector<Target>& targets)
{
    if (!isHot(journalPath)) return Status::ok();
    Result<JournalContents> read = readJournal(journalPath, targets);
    if (!read.ok()) return read.status();
    Contents contents{std::move(read).value(), {}};
    Status status = openFiles(contents);
    if (status.isOk()) status = writeRangesBack(contents);
    if (status.isOk()) status = restoreSizes(contents);
    closeFiles(contents);
    if (!status.isOk()) return status;
    if (!io::removeFile(journalPath.c_str())) {
        return Status::ioError(journalPath + ": cannot remove journal: " + errnoText());
    }
    return Status::ok();
}

}  // namespace tables
