// SPDX-License-Identifier: MIT
#include "scratch_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace vessa::cli {

tables::Result<std::unique_ptr<ScratchFolder>> ScratchFolder::make(const std::string& prefix)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // Absolute, so that the folder's path can be told apart in any message.
    const fs::path temporary = fs::absolute(fs::temp_directory_path(error), error);
    if (error) return tables::Status::ioError("no temporary folder to work in: " + error.message());
    std::string pattern = (temporary / (prefix + "XXXXXX")).string();
    const ExitSignalsHeld held;  // until the folder's removal on a signal is armed
    if (::mkdtemp(pattern.data()) == nullptr)
        return tables::Status::ioError(pattern +
                                       ": cannot make a temporary folder: " + std::strerror(errno));
    std::unique_ptr<ScratchFolder> folder(new ScratchFolder(pattern + "/"));
    auto armed = FolderRemovalOnSignal::arm(pattern);
    if (!armed.ok()) return armed.status();  // the folder goes with `folder`
    folder->m_removalOnSignal = std::move(armed).value();
    return folder;
}

ScratchFolder::~ScratchFolder()
{
    // Removed while a signal would still remove it, so that no signal can come
    // between and leave it.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
    m_removalOnSignal.reset();
}

}  // namespace vessa::cli
