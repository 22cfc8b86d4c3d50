// SPDX-License-Identifier: MIT
#include "batch/key_directory.h"

#include "layout/rate_columns.h"

namespace vessa {

bool KeyDirectory::learnAll(uint32_t records,
                            const std::function<bool(uint32_t recno, std::string_view& key)>& keyOf)
{
    startOver(true);
    std::string_view key;
    for (uint32_t recno = 1; recno <= records; ++recno) {
        if (!keyOf(recno, key)) {
            startOver(false);
            return false;
        }
        if (key.empty()) continue;
        // The first record of a key is what a seek finds; later ones are not.
        if (const std::optional<uint32_t> number = shortRateKeyNumber(key)) {
            if (find(*number) == 0) note(*number, recno);
        } else {
            m_long.try_emplace(std::string(key), recno);
        }
    }
    return true;
}

}  // namespace vessa
