// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "contract_record.h"
#include "tables/status.h"

namespace profiles {

// File name of the contract table; matched without regard to case.
inline constexpr std::string_view kContractTableName = "tcontract.dbf";

// The contract table inside `folder`, or nullopt when it holds none. Should
// several names match (possible where case matters), the exact lower-case
// name wins, else the first in byte order.
std::optional<std::string> findContractTable(const std::string& folder);

// Every live record of the table, opened read-only, fields as text with
// trailing blanks removed (numbers lose their leading blanks too). Deleted
// records are left out. A table that cannot be read whole is an error.
tables::Result<std::vector<ContractRecord>> readContracts(const std::string& tablePath);

}  // namespace profiles
