// SPDX-License-Identifier: MIT
#include "testing/files.h"

namespace vessa::testing {

// Locates the sample files under a folder whose path is set at compile time.
std::filesystem::path fixturesDir()
{
    return VESSA_FIXTURES_DIR;
}

std::filesystem::path fixture(const std::string& name)
{
    return fixturesDir() / name;
}

}  // namespace vessa::testing
