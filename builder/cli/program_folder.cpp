// SPDX-License-Identifier: MIT
#include "program_folder.h"

#include <filesystem>

namespace vessa::cli {

// Finds the program's folder through the /proc/self/exe link, so the result does not depend on the
// working directory.
std::string programFolder()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !self.has_parent_path()) return "./";
    return self.parent_path().string() + '/';
}

}  // namespace vessa::cli
