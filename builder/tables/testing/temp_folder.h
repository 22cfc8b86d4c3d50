// SPDX-License-Identifier: MIT
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace vessa::testing {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes. path() ends in a separator, like a working folder.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vessa_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder");
        m_dir = pattern;
        m_path = pattern + "/";
    }
    ~TempFolder()
    {
        // Tests take permissions away; give them back so that all of it goes.
        std::error_code ignored;
        for (auto it = std::filesystem::recursive_directory_iterator(m_dir, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ignored);
        }
        std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(m_dir, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    const std::filesystem::path& dir() const { return m_dir; }
    // The full path of `name` in the folder.
    std::string file(const std::string& name) const { return m_path + name; }

    // Writes a file in the folder and answers its full path.
    std::string write(const std::string& name, const std::string& bytes) const
    {
        const std::string full = m_path + name;
        std::ofstream(full, std::ios::binary) << bytes;
        return full;
    }

private:
    std::filesystem::path m_dir;
    std::string m_path;
};

}  // namespace vessa::testing
