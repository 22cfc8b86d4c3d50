// SPDX-License-Identifier: MIT
#include "batch/template_folder.h"

#include <filesystem>

#include "layout/rate_table_layout.h"

namespace vessa {

// Finds the running program's folder through the Linux link /proc/self/exe, then chooses the
// template's folder by testing two places in turn; results end in a slash, so a file name can
// follow directly.
std::string programFolder()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !self.has_parent_path()) return "./";
    return self.parent_path().string() + '/';
}

std::string templateFolder(const std::string& programFolder)
{
    namespace fs = std::filesystem;
    const fs::path beside = programFolder.empty() ? fs::path(".") : fs::path(programFolder);
    const std::string besideFolder = (beside / "").string();
    // Normalizing resolves the "..": "/opt/bin/" gives "/opt/share/vessa/".
    const std::string sharedFolder =
        (beside / ".." / "share" / "vessa" / "").lexically_normal().string();
    std::error_code error;
    if (fs::is_regular_file(templatePath(besideFolder), error)) return besideFolder;
    if (fs::is_regular_file(templatePath(sharedFolder), error)) return sharedFolder;
    return besideFolder;
}

}  // namespace vessa
