// SPDX-License-Identifier: MIT
#include "batch/key_directory.h"

#include "layout/rate_columns.h"

namespace vessa {

// The first record of a key is what a seek finds; later ones are not.
void KeyDirectory::learn(std::string_view key, uint32_t recno)
{
    if (key.empty()) return;
    if (const std::optional<uint32_t> number = shortRateKeyNumber(key)) {
        if (find(*number) == 0) note(*number, recno);
    } else {
        m_long.try_emplace(std::string(key), recno);
    }
}

}  // namespace vessa
