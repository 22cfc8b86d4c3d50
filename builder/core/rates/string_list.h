// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/run_error.h"

namespace vessa {

// The list of texts a conversion keeps its lines and fields in. Reading past
// its end is not a crash but the error that ends the conversion and its run:
// RunError "List index out of bounds (N)" with the zero-based index asked for.
// Cleared lists keep their storage, so a list reused for every line of a file
// allocates only while its fields grow.
class StringList {
public:
    void clear() { m_count = 0; }
    int count() const { return static_cast<int>(m_count); }

    // Appends a text, reusing the storage of an entry cleared before.
    void add(std::string_view text);
    // The entry at a zero-based index; RunError when there is none.
    const std::string& at(int index) const;

private:
    std::vector<std::string> m_items;
    size_t m_count = 0;
};

}  // namespace vessa
