// SPDX-License-Identifier: MIT
#include "batch/template_folder.h"

#include <filesystem>

namespace vessa {

std::string templateFolder(const std::string& programFolder)
{
    namespace fs = std::filesystem;
    const fs::path beside = programFolder.empty() ? fs::path(".") : fs::path(programFolder);
    std::error_code error;
    if (fs::is_regular_file(beside / "corvels.dbf", error)) return (beside / "").string();
    const fs::path shared = (beside / ".." / "share" / "vessa" / "").lexically_normal();
    if (fs::is_regular_file(shared / "corvels.dbf", error)) return shared.string();
    return (beside / "").string();
}

}  // namespace vessa
