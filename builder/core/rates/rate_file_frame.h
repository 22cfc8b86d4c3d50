// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "rates/rate_row_reader.h"
#include "rates/string_list.h"

namespace vessa {

// What the checks of a rate file's path settle: the message that refuses the
// file, or, when there is none, its country code and unit letter.
struct RateFilePath {
    std::optional<std::string> refusal;
    std::string countryCode;
    char unitLetter = 'T';
};

// The checks a rate file meets before anything is opened, in this order: it
// exists, its name starts with a country code, and its name gives the unit.
RateFilePath checkRateFilePath(const std::string& path);

// A rate file read up to its rows: all of its lines, its header fields and
// what its name and header settle for every row.
struct RateFileFrame {
    std::string text;  // the file's bytes as read, kept for the next file read into the frame
    StringList lines;
    StringList header;
    StringList lastRow;  // the fields of the last line
    RateFileTraits traits;
    // The line being read, counted from 1, where an error was raised; 0 while
    // the file itself is read.
    int line = 0;
};

// Reads the file at `path`, whose path passed checkRateFilePath(), into
// `frame`. Answers the message that refuses the file (too few lines, a header
// that fails its test), or none when its rows are to be read. Raises RunError
// where the conversion ends its run: "Cannot open file ..." and "List index
// out of bounds (N)" for a header or last line that lacks a field it reads.
std::optional<std::string> readRateFileFrame(const std::string& path, const RateFilePath& checked,
                                             RateFileFrame& frame);

}  // namespace vessa
