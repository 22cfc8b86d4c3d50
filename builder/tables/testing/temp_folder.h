// SPDX-License-Identifier: MIT
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vessa::testing {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes. path() ends in a separator, like a working folder.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vessa_core_XXXXXX").string();
        m_path = std::string(mkdtemp(pattern.data())) + "/";
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }

    // Writes a file in the folder and answers its full path.
    std::string write(const std::string& name, const std::string& bytes) const
    {
        const std::string full = m_path + name;
        std::ofstream(full, std::ios::binary) << bytes;
        return full;
    }

private:
    std::string m_path;
};

}  // namespace vessa::testing
