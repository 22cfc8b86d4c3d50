// SPDX-License-Identifier: MIT
// The library's two entry points. Nothing thrown inside may leave them: a C
// caller could not catch it.
#include "vessa_utility.h"

#include <string_view>

#include "create_profiles.h"
#include "profile_screen.h"

namespace {

std::string_view textOrEmpty(const char* text)
{
    return text != nullptr ? std::string_view(text) : std::string_view();
}

}  // namespace

extern "C" unsigned char CreateProfileFromTContractDbf(const char* contractFolder,
                                                       const char* profilesFolder)
{
    try {
        return profiles::createProfiles(textOrEmpty(contractFolder), textOrEmpty(profilesFolder))
                       .isOk()
                   ? 1
                   : 0;
    } catch (...) {
        return 0;
    }
}

extern "C" void ShowProfileScreenEx(uintptr_t ownerWindow, int32_t /*flags: reserved*/)
{
    try {
        profiles::runProfileScreen(ownerWindow);
    } catch (...) {
    }
}
