// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tables/status.h"

namespace profiles {

// Moves the new profiles of a run into place one by one, keeping each old
// profile under a hidden name beside it until the run ends, so that a failure
// part way can put every old profile back.
// See doc/profile_format.md, "Replacement".
class ProfileSwap {
public:
    ProfileSwap() = default;
    ~ProfileSwap();  // undoes what was neither committed nor undone
    ProfileSwap(const ProfileSwap&) = delete;
    ProfileSwap& operator=(const ProfileSwap&) = delete;

    // Moves an existing `target` aside, then renames `temporary` to `target`.
    // After a failure, undo() puts the folder back as it was before the swap.
    tables::Status put(const std::string& temporary, const std::string& target);

    // Keeps the new profiles and removes the old ones set aside.
    void commit();

    // Puts every old profile back and removes the new profiles that had none,
    // latest first. Returns the hidden names of old profiles that could not be
    // put back; they stay there rather than be lost.
    std::vector<std::string> undo();

private:
    struct Swapped {
        std::string target;
        std::optional<std::string> kept;  // where the old profile waits; none when there was none
        bool placed = false;              // whether the new profile is at `target`
    };

    std::vector<Swapped> m_swapped;
};

}  // namespace profiles
