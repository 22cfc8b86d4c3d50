// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace vessa::cli {

// `text` as a JSON string, quotes included: quote, backslash and control
// characters escaped; bytes that are not UTF-8 (file names and rate files
// may be in another encoding) become U+FFFD, so the output is always valid.
std::string jsonString(std::string_view text);

}  // namespace vessa::cli
