// SPDX-License-Identifier: MIT
#include "rates/rate_file_search.h"

#include <algorithm>
#include <filesystem>

#include "tables/record_layout.h"

namespace vessa {

// Lists one folder without descending into it, keeps the entry names that end in .csv and sorts
// them. Errors are taken as codes, not exceptions: a failure part way through ends the loop, and
// the names found so far are still returned.
std::vector<std::string> findRateFiles(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::string name = it->path().filename().string();
        const std::string upper = tables::upperAscii(name);
        // The length test comes first because size() - 4 would wrap around for a shorter name.
        if (upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".CSV") == 0) {
            names.push_back(std::move(name));
        }
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string ua = tables::upperAscii(a);
        const std::string ub = tables::upperAscii(b);
        // Names that differ only in case, such as a.csv and A.CSV, tie in upper case; comparing
        // them as they are then fixes their order.
        return ua != ub ? ua < ub : a < b;
    });
    return names;
}

}  // namespace vessa
