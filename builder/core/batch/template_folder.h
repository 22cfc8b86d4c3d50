// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace vessa {

// The folder of the running program, ending in "/"; the current folder when
// it cannot be found.
std::string programFolder();

// Where the programs look for the template corvels.dbf, given the folder of
// the running program (ending in "/"): that folder when the template lies
// there (the build tree, or a copied folder), else `../share/vessa/` beside
// it when the template lies there (an installed tree, wherever it was put),
// else the program's folder, so that the missing template is reported there.
// The result ends in "/".
std::string templateFolder(const std::string& programFolder);

}  // namespace vessa
