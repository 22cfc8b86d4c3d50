// SPDX-License-Identifier: MIT
#include "tables/file_publish.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "storage/table_lock.h"
#include "tables/file_io.h"
#include "tables/table.h"

namespace tables {

namespace {

// Puts new files in place so that a target name never shows a half-written file and an existing
// file is not replaced. The content goes to a temporary in the target's folder, is synced in Full
// mode and closed, and only then gets its final name through a hard link, which fails if the name
// is taken. The temporary name is removed afterwards, and the folder is synced last so that the
// new name is durable as well. publishNewFile does this for one file, publishTemporaries for
// several already written, and claimNewFile takes the folder's lock beforehand.
std::string errnoText()
{
    return std::strerror(errno);
}

// "dir/vessa.cdx" -> "dir/.vessa.cdx.new-<pid>-<n>".
Result<NewFile> makeTemporary(const std::string& target)
{
    // Shared by all threads of the process, so two of them never try the same number at once; the
    // pid in the stem keeps running processes apart.
    static std::atomic<unsigned> serial{0};
    const size_t slash = target.rfind('/');
    const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    const std::string stem = target.substr(0, nameAt) + "." + target.substr(nameAt) + ".new-" +
                             std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        NewFile file;
        file.path = stem + std::to_string(serial++);
        // The link made later shares this file's permissions, so 0666 less the umask is also what
        // the published file gets.
        file.fd = ::open(file.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file.fd >= 0) return file;
        // Only a name already taken is worth another number; an error such as a missing folder
        // would come back every time.
        if (errno != EEXIST) break;
    }
    return Status::ioError(target + ": cannot create a temporary file beside it: " + errnoText());
}

// Whether `entry` is the name of a temporary of the file named `name`
// (".NAME.new-DIGITS-DIGITS"), or of the index beside one.
bool isTemporaryOf(std::string_view entry, const std::string& name)
{
    const std::string stem = "." + name + ".new-";
    if (entry.substr(0, stem.size()) != stem) return false;
    // Without an extension after the digits, the last dot lies inside the stem and nothing is cut.
    // With one, it is cut only if indexPathFor gives exactly this entry for the part before the
    // dot.
    const size_t dot = entry.rfind('.');
    if (dot > stem.size() && indexPathFor(std::string(entry.substr(0, dot))) == entry)
        entry.remove_suffix(entry.size() - dot);
    entry.remove_prefix(stem.size());
    // For "vessa.cdx", the entry ".vessa.cdx.new-41-0" leaves "41-0" here and matches. "41-0-7"
    // does not, because the part after the first dash must be all digits.
    const size_t dash = entry.find('-');
    auto digits = [](std::string_view text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    return dash != std::string_view::npos && digits(entry.substr(0, dash)) &&
           digits(entry.substr(dash + 1));
}

// Removes the names (never what a link points at) of the temporaries of
// `target` left in its folder. Best effort: one that stays is only clutter.
void removeLeftTemporaries(const std::string& folder, const std::string& name)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    // Names are gathered first and removed after the folder is closed, so the listing does not
    // change while it is read.
    std::vector<std::string> left;
    while (const dirent* entry = ::readdir(dir)) {
        if (isTemporaryOf(entry->d_name, name)) left.push_back(folder + entry->d_name);
    }
    ::closedir(dir);
    for (const std::string& path : left) ::unlink(path.c_str());
}

class FolderClaim final : public NewFileClaim {
public:
    // Owns the lock, so it is held for as long as the caller keeps the claim.
    explicit FolderClaim(std::unique_ptr<TableLock> lock) : m_lock(std::move(lock)) {}

private:
    std::unique_ptr<TableLock> m_lock;
};

}  // namespace

Result<std::unique_ptr<NewFileClaim>> claimNewFile(const std::string& target, const LockWait& wait)
{
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    LockWait told{wait.limit, nullptr, nullptr};
    // The lock is on the folder, but the caller asked about a file, so the wrappers pass on the
    // target's name. A callback the caller left out stays null.
    if (wait.onWait) told.onWait = [&](const std::string&) { wait.onWait(target); };
    if (wait.onWaitOver)
        told.onWaitOver = [&](const std::string&, bool locked) { wait.onWaitOver(target, locked); };
    Result<std::unique_ptr<TableLock>> lock = TableLock::acquire(folder, true, told);
    if (!lock.ok()) {
        if (lock.status().isLocked())
            return Status::locked(target + ": table is in use by another program");
        return lock.status();
    }
    // Reached only with the lock held; a lock that could not be had returns above and touches no
    // file.
    removeLeftTemporaries(folder, target.substr(slash == std::string::npos ? 0 : slash + 1));
    return std::unique_ptr<NewFileClaim>(new FolderClaim(std::move(lock).value()));
}

Result<std::string> writeTemporaryBeside(const std::string& target,
                                         const std::function<Status(const NewFile&)>& write,
                                         SyncMode mode)
{
    Result<NewFile> made = makeTemporary(target);
    if (!made.ok()) return made.status();
    const NewFile& temp = made.value();
    Status status = write(temp);
    if (status.isOk() && mode == SyncMode::Full && !io::syncFile(temp.fd)) {
        status = Status::ioError(temp.path + ": cannot sync: " + errnoText());
    }
    // closeFile stands first in the condition so that it runs even after a failed write or sync;
    // the earlier error is the one kept. The write callback must therefore leave the descriptor
    // open.
    if (!io::closeFile(temp.fd) && status.isOk()) {
        status = Status::ioError(temp.path + ": cannot close: " + errnoText());
    }
    // Removing a name needs no free space, so this is no fault point: it works
    // on the full disk that made a write fail.
    if (!status.isOk()) ::unlink(temp.path.c_str());
    if (!status.isOk()) return status;
    // On success the temporary stays, and linking or removing it passes to the caller.
    return temp.path;
}

Status publishNewFile(const std::string& target, const std::function<Status(const NewFile&)>& write,
                      const std::function<Status(const std::string& path)>& check, SyncMode mode,
                      bool* inPlace)
{
    if (inPlace != nullptr) *inPlace = false;
    Result<std::string> written = writeTemporaryBeside(target, write, mode);
    if (!written.ok()) return written.status();
    const std::string& temp = written.value();

    // Runs on the closed temporary, before the target name exists, so a file that fails the check
    // is never seen under that name.
    Status status = check(temp);
    // link(2) gives the finished file its name only if no file has it.
    bool published = false;
    if (status.isOk()) {
        published = io::linkFile(temp.c_str(), target.c_str());
        if (!published && errno == EEXIST) {
            status = Status::alreadyExists(target + ": exists already, left as it is");
        } else if (!published) {
            status = Status::ioError(target + ": cannot put the new file in place: " + errnoText());
        }
    }
    ::unlink(temp.c_str());
    if (published && mode == SyncMode::Full && !io::syncFolderOf(target)) {
        status = Status::ioError(target +
                                 ": in place, but its folder could not be synced: " + errnoText());
        // Tells this failure from the others: the status is an error, yet the target exists. It
        // stays false on plain success.
        if (inPlace != nullptr) *inPlace = true;
    }
    return status;
}

Status publishTemporaries(const std::vector<Publication>& files, SyncMode mode)
{
    if (mode == SyncMode::Full) {
        for (const Publication& file : files) {
            const int fd = ::open(file.temporary.c_str(), O_RDONLY | O_CLOEXEC);
            const bool synced = fd >= 0 && io::syncFile(fd);
            // The text is taken before close, which may change errno.
            const std::string why = errnoText();
            if (fd >= 0) ::close(fd);
            if (!synced) return Status::ioError(file.temporary + ": cannot sync: " + why);
        }
    }
    // All files are synced before the first link. If the link for index 2 fails, targets 0 and 1
    // are removed again; both were made by this loop, since a link succeeds only on a free name.
    for (size_t i = 0; i < files.size(); ++i) {
        if (io::linkFile(files[i].temporary.c_str(), files[i].target.c_str())) continue;
        const Status failed =
            errno == EEXIST
                ? Status::alreadyExists(files[i].target +
                                        ": made by someone else meanwhile, left as it is")
                : Status::ioError(files[i].target +
                                  ": cannot put the new file in place: " + errnoText());
        // No fault point: taking a name back needs no free space.
        for (size_t given = 0; given < i; ++given) ::unlink(files[given].target.c_str());
        // The temporaries are left in place on failure, for the caller to deal with.
        return failed;
    }
    for (const Publication& file : files) ::unlink(file.temporary.c_str());
    // Only the first target's folder is synced, so all targets must lie in one folder. A failure
    // here does not take the files back.
    if (mode == SyncMode::Full && !files.empty() && !io::syncFolderOf(files.front().target)) {
        return Status::ioError(files.front().target +
                               ": committed, but the folder could not be synced: " + errnoText());
    }
    return Status::ok();
}

}  // namespace tables
