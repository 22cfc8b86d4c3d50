// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "contract_record.h"

namespace profiles {

// The text of one profile file. Layout: see doc/profile_format.md, "Content".
std::string formatProfile(const ContractRecord& record);

}  // namespace profiles
