// SPDX-License-Identifier: MIT
#include "progress_bar.h"

#include <algorithm>

namespace vessa::cli {

// Draws the bar from counts clamped to 0..total; a total of zero or less gives a full bar.
std::string renderProgressBar(int done, int total, int width)
{
    const int shown = std::clamp(done, 0, std::max(total, 0));
    // 3 of 8 at width 30 gives 90 / 8 = 11 '=', then '>' and 18 spaces.
    const int filled = total > 0 ? shown * width / total : width;
    std::string bar = "[";
    bar.append(static_cast<size_t>(filled), '=');
    if (filled < width) {
        bar += '>';
        bar.append(static_cast<size_t>(width - filled - 1), ' ');
    }
    bar += "] " + std::to_string(shown) + "/" + std::to_string(std::max(total, 0)) + " files";
    return bar;
}

}  // namespace vessa::cli
