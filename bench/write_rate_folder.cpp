// SPDX-License-Identifier: MIT
// Writes a benchmark folder of generated rate files where a script can run
// the programs over it: write_rate_folder FOLDER [WEIGHTS ZONES] (150 by 40,
// the standard folder, by default; 999 by 99 is the key space's upper end).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "rate_folder.h"

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: write_rate_folder FOLDER [WEIGHTS ZONES]\n");
        return 64;
    }
    const int weights = argc == 4 ? std::atoi(argv[2]) : 150;
    const int zones = argc == 4 ? std::atoi(argv[3]) : 40;
    if (weights < 1 || weights > 999 || zones < 1 || zones > 99) {
        std::fprintf(stderr, "write_rate_folder: weights 1 to 999, zones 1 to 99\n");
        return 64;
    }
    std::string folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "write_rate_folder: %s: %s\n", folder.c_str(),
                     error.message().c_str());
        return 1;
    }
    if (folder.back() != '/') folder += '/';
    std::vector<std::string> files;
    try {
        files = vessa::bench::writeRateFiles(folder, weights, zones);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "write_rate_folder: %s\n", failure.what());
        return 1;
    }
    std::printf("%zu rate files of %d weights by %d zones in %s\n", files.size(), weights, zones,
                folder.c_str());
    return 0;
}
