// SPDX-License-Identifier: MIT
#include "rate_folder.h"

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace vessa::bench {

namespace fs = std::filesystem;

// Generates CSV rate files in a temporary folder and runs the builder's batch over them, reporting
// messages and run errors on standard error. Each folder is built on first request and then shared
// by the benchmarks in the process, so its table has to be removed before a run that should start
// fresh.
void QuietFrontEnd::showMessage(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
}

std::vector<std::string> writeRateFiles(const std::string& folder, int weights, int zones)
{
    std::vector<std::string> files;
    unsigned seed = 12345;
    for (const char* country : kCountries) {
        for (int group = 1; group <= kServiceGroups; ++group) {
            for (const char* unit : kUnits) {
                const std::string name =
                    std::string(country) + "_S" + std::to_string(group) + "_" + unit + ".CSV";
                std::string text = "FROM,TO,M,TIER";
                // Zone numbers stay within their group's hundred only up to 99 zones: group 1
                // spans 101 to 199, and a 100th would be 200, in group 2's range.
                for (int zone = 1; zone <= zones; ++zone)
                    text += "," + std::to_string(group * 100 + zone);
                text += "\r\n";
                char cell[16];
                for (int weight = 1; weight <= weights; ++weight) {
                    // Weight 1 gives "0,1,,"; the comma leading each cell then closes the empty
                    // TIER, so rates start at the fifth field, under the zones.
                    text += std::to_string(weight - 1) + "," + std::to_string(weight) + ",,";
                    for (int zone = 1; zone <= zones; ++zone) {
                        // Unsigned wraparound keeps the sequence repeatable. Rates run from 1.00
                        // to 900.99; the first is 237.38.
                        seed = seed * 1103515245u + 12345u;
                        std::snprintf(cell, sizeof cell, ",%u.%02u", 1 + (seed >> 16) % 900,
                                      (seed >> 8) % 100);
                        text += cell;
                    }
                    text += "\r\n";
                }
                std::ofstream out(folder + name, std::ios::binary);
                // Flushing here brings out write errors that the stream's destructor would
                // swallow.
                if (!(out << text).flush())
                    throw std::runtime_error("cannot write " + folder + name);
                files.push_back(folder + name);
            }
        }
    }
    return files;
}

// Members initialize in declaration order, so path is ready before files is written from it.
RateFolder::RateFolder(int weightCount, int zoneCount)
    : weights(weightCount), zones(zoneCount), files(writeRateFiles(path, weightCount, zoneCount))
{
    appPath = fs::canonical("/proc/self/exe").parent_path().string() + "/";
}

void RateFolder::removeTable() const
{
    // A file that isn't there is no error to remove.
    fs::remove(path + "vessa.dbf");
    fs::remove(path + "vessa.cdx");
}

const RateFolder& rateFolder()
{
    static const RateFolder folder(150, 40);
    return folder;
}

const RateFolder& keySpaceFolder()
{
    static const RateFolder folder(999, 99);
    return folder;
}

bool runFolder(RateBuilder& builder, QuietFrontEnd& frontEnd, const RateFolder& folder)
{
    frontEnd.input = folder.path;
    try {
        return builder.runBatch().completed;
    } catch (const RunError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return false;
    }
}

double peakResidentBytes()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB. The peak never falls, so earlier benchmarks in the process
    // count too.
    return double(usage.ru_maxrss) * 1024;
}

}  // namespace vessa::bench
