// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>

namespace vessa {

// True only for an existing file (a link to one included), never for a folder.
inline bool isExistingFile(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

// True when anything at all has the name: a file, a folder, a pipe, a link
// (dangling or not).
inline bool nameExists(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

}  // namespace vessa
