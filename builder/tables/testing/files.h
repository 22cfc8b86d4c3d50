// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vessa::testing {

// A whole file's bytes; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the file's bytes, making it when it is not there.
inline void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The sample tables another xBase engine made, with their dumps and tag
// lists (testing/fixtures/, described in its README.md).
std::filesystem::path fixturesDir();
std::filesystem::path fixture(const std::string& name);

}  // namespace vessa::testing
