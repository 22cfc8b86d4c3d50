// SPDX-License-Identifier: MIT
#include "profile_swap.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tables/file_io.h"

namespace profiles {

namespace {

tables::Status ioError(const std::string& what, int error)
{
    return tables::Status::ioError(what + ": " + std::strerror(error));
}

// Whether anything bears that name; a dangling link counts too.
tables::Result<bool> exists(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) return true;
    if (errno == ENOENT) return false;
    return ioError(path + ": cannot look at the profile", errno);
}

// Renames `target` to a new hidden name beside it and returns that name.
tables::Result<std::string> moveAside(const std::string& target)
{
    const std::filesystem::path path(target);
    std::string kept =
        (path.parent_path() / ("." + path.filename().string() + ".old-XXXXXX")).string();
    // The placeholder reserves a free name; the rename then replaces it at once.
    const int fd = ::mkstemp(kept.data());
    if (fd < 0) return ioError(target + ": cannot keep the old profile", errno);
    ::close(fd);
    if (!tables::io::renameFile(target.c_str(), kept.c_str())) {
        const int error = errno;
        ::unlink(kept.c_str());
        return ioError(target + ": cannot keep the old profile", error);
    }
    return kept;
}

}  // namespace

ProfileSwap::~ProfileSwap()
{
    if (!m_swapped.empty()) undo();
}

tables::Status ProfileSwap::put(const std::string& temporary, const std::string& target)
{
    const tables::Result<bool> old = exists(target);
    if (!old.ok()) return old.status();
    Swapped& swapped = m_swapped.emplace_back(Swapped{target, std::nullopt, false});
    if (old.value()) {
        tables::Result<std::string> kept = moveAside(target);
        if (!kept.ok()) return kept.status();
        swapped.kept = std::move(kept).value();
    }
    if (!tables::io::renameFile(temporary.c_str(), target.c_str()))
        return ioError(target + ": cannot replace the profile", errno);
    swapped.placed = true;
    return tables::Status::ok();
}

void ProfileSwap::commit()
{
    for (const Swapped& swapped : m_swapped)
        if (swapped.kept) ::unlink(swapped.kept->c_str());
    m_swapped.clear();
}

std::vector<std::string> ProfileSwap::undo()
{
    // Plain system calls rather than the counted ones: a fault that stopped
    // the swap must not also stop its undo.
    std::vector<std::string> notRestored;
    for (auto it = m_swapped.rbegin(); it != m_swapped.rend(); ++it) {
        if (it->kept) {
            if (std::rename(it->kept->c_str(), it->target.c_str()) != 0)
                notRestored.push_back(*it->kept);
        } else if (it->placed) {
            ::unlink(it->target.c_str());
        }
    }
    m_swapped.clear();
    return notRestored;
}

}  // namespace profiles
