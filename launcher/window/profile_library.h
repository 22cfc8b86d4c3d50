// SPDX-License-Identifier: MIT
#pragma once

#include "vessa_utility.h"

namespace launcher {

// The two calls the launcher makes into the profile library. The program
// fills this with the library's own entry points, bound when it loads; the
// window's tests put recording stand-ins in their place.
struct ProfileLibrary {
    decltype(&::CreateProfileFromTContractDbf) CreateProfileFromTContractDbf = nullptr;
    decltype(&::ShowProfileScreenEx) ShowProfileScreenEx = nullptr;
};

}  // namespace launcher
