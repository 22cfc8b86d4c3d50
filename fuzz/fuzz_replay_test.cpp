// SPDX-License-Identifier: MIT
// Replays every kept fuzz input, the seeds and the regression cases of each
// target, through the same functions the fuzzers call. A finding aborts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/journal_input.h"
#include "fuzz/key_expression_input.h"
#include "fuzz/rate_file_input.h"
#include "fuzz/table_input.h"

namespace vessa::fuzz {
namespace {

namespace fs = std::filesystem;

using Entry = void (*)(const uint8_t*, size_t);

struct Target {
    const char* name;
    Entry entry;
};

const Target kTargets[] = {
    {"rate_file", fuzzRateFile},
    {"table", fuzzTable},
    {"key_expression", fuzzKeyExpression},
    {"journal", fuzzJournal},
};

std::vector<fs::path> keptInputs(const std::string& target)
{
    std::vector<fs::path> inputs;
    for (const char* kind : {"seeds", "regressions"}) {
        const fs::path folder = fs::path(VESSA_FUZZ_DIR) / kind / target;
        if (!fs::is_directory(folder)) continue;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file()) inputs.push_back(entry.path());
        }
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

class FuzzReplay : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzReplay, EveryKeptInputRunsClean)
{
    const std::vector<fs::path> inputs = keptInputs(GetParam().name);
    // Every target keeps seeds; an empty list would mean a broken folder path.
    ASSERT_FALSE(inputs.empty()) << "no inputs kept for " << GetParam().name;
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.string());
        std::ifstream in(input, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        GetParam().entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace vessa::fuzz
