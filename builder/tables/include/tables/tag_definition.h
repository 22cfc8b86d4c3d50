// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace tables {

// What a tag is made of: name, key expression, optional FOR filter and flags.
struct TagDefinition {
    std::string name;
    std::string expression;
    std::string filter;  // empty: no filter
    bool unique = false;
    bool descending = false;
};

}  // namespace tables
