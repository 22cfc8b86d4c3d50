// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace profiles {

// The folder profiles were last written into by this process, which the
// profile screen lists. Empty until a run has written profiles.
void rememberProfilesFolder(std::string folder);
std::string lastProfilesFolder();

}  // namespace profiles
