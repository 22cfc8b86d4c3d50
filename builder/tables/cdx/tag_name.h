// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "cdx/cdx_format.h"

namespace tables::cdx {

// A tag's name as the tag directory holds it: 1 to 10 ASCII letters, digits
// or '_', not starting with a digit. The index refuses to make any other and
// the verifier reports any other it finds.
constexpr bool isTagName(std::string_view name)
{
    if (name.empty() || name.size() > kDirectoryKeyLength) return false;
    if (name[0] >= '0' && name[0] <= '9') return false;
    for (const char c : name) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letter && !(c >= '0' && c <= '9') && c != '_') return false;
    }
    return true;
}

}  // namespace tables::cdx
