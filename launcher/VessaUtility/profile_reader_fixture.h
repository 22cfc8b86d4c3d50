// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace profiles::testing {

// A profile's fields as a reader of doc/profile_format.md, "Content", gets
// them back: lines starting with ';' are comments, every other line is split
// at its first '=' and both parts are unescaped. The library only writes
// profiles, so this reader lives with the tests.
using ProfileFields = std::vector<std::pair<std::string, std::string>>;

// nullopt when the text breaks the format: a line without '=', a bad escape
// or a control byte written as it is.
std::optional<ProfileFields> readProfileFields(const std::string& text);

}  // namespace profiles::testing
