// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>

#include "removal_on_signal.h"
#include "tables/status.h"

namespace vessa::cli {

// A private folder of this program under the system's temporary folder (made
// by mkdtemp: a new name, open to its owner alone), removed with everything in
// it when the object goes, and by a signal that ends the program while it
// lives (FolderRemovalOnSignal). It is meant to hold files only.
class ScratchFolder {
public:
    // `prefix` begins the folder's name, such as "vessa-dry-run-".
    static tables::Result<std::unique_ptr<ScratchFolder>> make(const std::string& prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The folder's absolute path, ending in "/" like a working folder.
    const std::string& path() const { return m_path; }

private:
    explicit ScratchFolder(std::string path) : m_path(std::move(path)) {}
    std::string m_path;
    std::unique_ptr<FolderRemovalOnSignal> m_removalOnSignal;
};

}  // namespace vessa::cli
