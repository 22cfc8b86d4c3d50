// SPDX-License-Identifier: MIT
#include "table_path.h"

#include <filesystem>

namespace vessa::cli {

// The path as given is tried first and is also the answer when neither exists, so messages name
// what was typed.
std::string tablePathFor(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::exists(path, error) || fs::path(path).has_extension()) return path;
    const std::string withExtension = path + ".dbf";
    return fs::exists(withExtension, error) ? withExtension : path;
}

}  // namespace vessa::cli
