// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "tables/status.h"

namespace profiles {

struct ProfileFile {
    std::string name;  // a bare file name, already made safe
    std::string content;
};

// Writes every profile into `folder`, replacing files of the same names.
// Each goes to a temporary file first; only when all are written and synced
// are they swapped into place, and a failure at any step puts the old
// profiles back, so a failed call leaves the folder as it was and no reader
// ever sees a half-written profile.
// See doc/profile_format.md, "Replacement".
// Requires: `folder` names an existing folder.
tables::Status writeProfiles(const std::string& folder, const std::vector<ProfileFile>& files);

}  // namespace profiles
