// SPDX-License-Identifier: MIT
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "contract_record.h"

namespace profiles {

// Extension of every profile file.
inline constexpr std::string_view kProfileExtension = ".profile";
// Longest name taken from record data, extension not counted.
inline constexpr size_t kMaxNameLength = 64;

// Turns record data into a name that cannot leave its folder: letters, digits,
// '-' and '_' are kept, every other byte (separators, dots, blanks, control
// and non-ASCII bytes) becomes '_', runs of '_' fold into one and '_' is
// trimmed from both ends. Empty when nothing usable is left.
std::string safeFileName(std::string_view text);

// Hands out profile file names for the records of one run: the record's first
// character field made safe, or "record_N" when that is empty. A name already
// given in this run (compared without regard to case) gets "_N" appended,
// N being the record number, so no profile overwrites another of the same run.
class ProfileNamer {
public:
    std::string nameFor(const ContractRecord& record);

private:
    std::set<std::string> m_taken;  // lower case
};

}  // namespace profiles
