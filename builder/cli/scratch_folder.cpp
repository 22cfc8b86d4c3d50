// SPDX-License-Identifier: MIT
#include "cli/scratch_folder.h"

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
    if (::mkdtemp(pattern.data()) == nullptr)
        return tables::Status::ioError(pattern +
                                       ": cannot make a temporary folder: " + std::strerror(errno));
    return std::unique_ptr<ScratchFolder>(new ScratchFolder(pattern + "/"));
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

}  // namespace vessa::cli
