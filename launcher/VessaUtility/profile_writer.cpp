// SPDX-License-Identifier: MIT
#include "profile_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "profile_swap.h"
#include "tables/file_io.h"
#include "tables/file_publish.h"

namespace profiles {

namespace {

// Replaces a run's profiles as a group. writeProfiles() first writes every profile to a hidden
// temporary without touching a final name, then moves them into place through ProfileSwap, syncs
// the folder and commits. A failure while writing only removes temporaries, and a later one undoes
// the swap. Error texts come from errno, so describeErrno() has to run before another system call
// can change it.
std::string describeErrno(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

// Writes one profile to a new hidden temporary file beside its final place.
tables::Result<std::string> writeTemporary(const std::filesystem::path& folder,
                                           const ProfileFile& file)
{
    const std::string target = (folder / file.name).string();
    return tables::writeTemporaryBeside(target, [&](const tables::NewFile& temp) {
        if (tables::io::writeAt(temp.fd, file.content.data(), file.content.size(), 0))
            return tables::Status::ok();
        return tables::Status::ioError(describeErrno(temp.path + ": cannot write the profile"));
    });
}

// Whether a file can be made in the folder; leaves nothing behind.
tables::Status probeWritable(const std::filesystem::path& folder)
{
    // mkstemp fills in the X characters in place and creates a file that did not exist before, so
    // the probe cannot hit a profile.
    std::string path = (folder / ".probe.tmp-XXXXXX").string();
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
        return tables::Status::ioError(
            describeErrno(folder.string() + ": cannot create a profile"));
    ::close(fd);
    ::unlink(path.c_str());
    return tables::Status::ok();
}

void removeAll(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) ::unlink(path.c_str());
}

// The failure that stopped a run, naming any old profile left under a hidden name.
tables::Status failureKeeping(const tables::Status& failure, const std::vector<std::string>& kept)
{
    if (kept.empty()) return failure;
    std::string message = failure.message() + "; old profiles kept as";
    for (const std::string& path : kept) message += " " + path;
    return tables::Status::ioError(message);
}

}  // namespace

tables::Status writeProfiles(const std::string& folder, const std::vector<ProfileFile>& files)
{
    const std::filesystem::path dir(folder);
    // A run without records still has to fail for a folder it cannot write into. Returning here
    // also ensures that files.front() below has an element.
    if (files.empty()) return probeWritable(dir);
    std::vector<std::string> temporaries;
    temporaries.reserve(files.size());
    for (const ProfileFile& file : files) {
        tables::Result<std::string> temporary = writeTemporary(dir, file);
        if (!temporary.ok()) {
            // The list holds only the temporaries finished before this one, as the failed one was
            // never added.
            removeAll(temporaries);
            return temporary.status();
        }
        temporaries.push_back(std::move(temporary).value());
    }
    // If an exception leaves the function before commit, the destructor undoes the moves made so
    // far.
    ProfileSwap swap;
    for (size_t i = 0; i < files.size(); ++i) {
        const tables::Status placed = swap.put(temporaries[i], (dir / files[i].name).string());
        if (!placed.isOk()) {
            const std::vector<std::string> kept = swap.undo();
            // Temporaries before i were renamed into place and no longer exist under their old
            // names. If the move at index 2 of 5 fails, those at 2, 3 and 4 are removed.
            removeAll({temporaries.begin() + static_cast<ptrdiff_t>(i), temporaries.end()});
            return failureKeeping(placed, kept);
        }
    }
    // The old profiles go only once the new names are on disk.
    if (!tables::io::syncFolderOf((dir / files.front().name).string())) {
        // The message is built before undo() runs, because the renames and unlinks there may
        // overwrite errno.
        const tables::Status failure =
            tables::Status::ioError(describeErrno(folder + ": cannot sync the profiles folder"));
        // No temporaries are left to remove at this point, since each one has been renamed to its
        // final name.
        return failureKeeping(failure, swap.undo());
    }
    swap.commit();
    return tables::Status::ok();
}

}  // namespace profiles
