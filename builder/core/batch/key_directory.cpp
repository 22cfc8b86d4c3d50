// SPDX-License-Identifier: MIT
#include "batch/key_directory.h"

namespace vessa {

// Files a key under its number or else its text; the first call wins, so record order matters.
void KeyDirectory::learn(std::string_view key, std::optional<uint32_t> number, uint32_t recno)
{
    if (number) {
        if (find(*number) == 0) note(*number, recno);
    } else if (!key.empty()) {
        m_long.try_emplace(std::string(key), recno);
    }
}

}  // namespace vessa
