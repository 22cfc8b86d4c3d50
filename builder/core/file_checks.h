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

}  // namespace vessa
