// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "tables/status.h"

namespace profiles {

// The work behind CreateProfileFromTContractDbf: reads the contract table of
// `contractFolder` and writes one profile per live record into
// `profilesFolder`, then remembers that folder for the profile screen.
// Nothing is written unless both folders are given, the table was read whole
// and the profiles folder exists.
tables::Status createProfiles(std::string_view contractFolder, std::string_view profilesFolder);

}  // namespace profiles
