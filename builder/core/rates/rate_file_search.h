// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace vessa {

// The names of the entries of `folder` (the current folder when empty) that
// match "*.csv" without regard to case: files, hidden files and sub-folders
// alike, as the conversion judges each one itself. Ordered by name without
// regard to case, so that runs over the same folder are repeatable.
// A folder that cannot be read gives no names.
std::vector<std::string> findRateFiles(const std::string& folder);

}  // namespace vessa
