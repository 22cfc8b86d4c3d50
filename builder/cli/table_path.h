// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace vessa::cli {

// The table file a user means: the path as given, or, when it names no file
// and has no extension, the path followed by ".dbf" (a base path such as
// "rates/vessa", the form in which the builder names its table).
std::string tablePathFor(const std::string& path);

}  // namespace vessa::cli
