// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>
#include <vector>

#include "rates/string_list.h"

namespace vessa {

// Splits one line of a rate file (without its line break) into `fields`, which
// it clears first, and answers the number of fields. Fields are separated by
// commas; a field that starts with a double quote is quoted up to the next
// double quote, which may hide commas. Nothing is trimmed, there is no escape
// character, an empty line gives no field and a comma at the end of the line
// gives no empty last field.
int SplitCsvLine(std::string_view line, StringList& fields);

// The same split for a line without double quotes, as views of the line: no
// copy. Answers false, with `fields` empty, for a line with a quote, which
// only SplitCsvLine() reads.
bool SplitPlainCsvLine(std::string_view line, std::vector<std::string_view>& fields);

}  // namespace vessa
