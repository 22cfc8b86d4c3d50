// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vessa {

// The folder part of a path: everything up to and including its last path
// separator (on platforms with drives also a drive colon); empty when the
// path names a file of the current folder.
std::string folderPart(std::string_view path);
// The file name: what follows the folder part.
std::string fileNamePart(std::string_view path);

// Country code of a rate file: the first three characters of its name,
// upper-cased (a to z only), when they are "CAN", "USA" or "INT".
std::optional<std::string> countryCodeOf(const std::string& fileName);

// Unit letter of a rate file: 'T' (pounds) when the two characters just before
// the first "." of its name are "LB", 'F' (kilograms) for "KG", in any case.
std::optional<char> unitLetterOf(const std::string& fileName);

}  // namespace vessa
