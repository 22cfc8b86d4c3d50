// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "rates/string_list.h"

namespace vessa {

// Splits a text into lines, as a rate file is read: a line ends at CR LF, at a
// lone LF or at a lone CR; a NUL byte ends the text; a line break at the very
// end adds no empty line, any other break does.
void splitTextLines(std::string_view text, StringList& lines);

// Reads the file at `path` whole and splits it into `lines`. A file that
// cannot be opened or read raises RunError "Cannot open file <path>".
// `text` receives the bytes read: a caller reading file after file keeps it,
// so that its memory is asked of the system once, not for every file.
void loadTextLines(const std::string& path, StringList& lines, std::string& text);

}  // namespace vessa
