// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace profiles {

// One field of a contract record as text, trailing blanks removed.
struct ContractField {
    std::string name;
    std::string value;
};

// One record of the contract table, its fields in table order.
struct ContractRecord {
    uint32_t recno = 0;  // from 1
    std::vector<ContractField> fields;
    std::vector<char> types;  // field types, parallel to `fields` ('C', 'N', ...)
};

}  // namespace profiles
