// SPDX-License-Identifier: MIT
#include "missing_path.h"

#include <filesystem>

namespace vessa::cli {

bool saidMissing(const std::string& command, const std::string& path, std::ostream& err)
{
    // A path that cannot be looked at (a folder on the way not searchable) is
    // there for all we know: opening it says why it cannot be read.
    std::error_code error;
    if (!path.empty() && (std::filesystem::exists(path, error) || error)) return false;
    err << command << ": " << path << ": no such file or folder\n";
    return true;
}

}  // namespace vessa::cli
