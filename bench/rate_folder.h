// SPDX-License-Identifier: MIT
#pragma once

// The benchmarks' folders of generated rate files and the run over them, as
// the builder runs them.

#include <string>
#include <vector>

#include "batch/front_end.h"
#include "batch/rate_builder.h"
#include "tables/xbase.h"
#include "testing/temp_folder.h"

namespace vessa::bench {

constexpr int kServiceGroups = 9;  // header groups 1 to 9
inline const char* const kCountries[] = {"CAN", "USA", "INT"};
inline const char* const kUnits[] = {"LB", "KG"};

// A front end that only answers the input box.
class QuietFrontEnd : public FrontEnd {
public:
    std::string input;
    std::string inputPath() override { return input; }
    void setInputPath(const std::string& path) override { input = path; }
    void ShowStatus(const std::string&) override {}
    void showMessage(const std::string& text) override;
    bool multiPieceChosen() override { return false; }
    void setCommandsEnabled(bool) override {}
};

// Writes the 54 rate files of a folder below into `folder` (ending in '/'):
// 3 countries x 9 services x 2 units, each of `weights` weights by `zones`
// zones of positive rates from one fixed sequence. Answers their paths;
// throws std::runtime_error when a file cannot be written.
std::vector<std::string> writeRateFiles(const std::string& folder, int weights, int zones);

// A folder of 54 rate files (3 countries x 9 services x 2 units), each of
// `weights` weights by `zones` zones of positive rates from one fixed
// sequence; the template is the one beside the benchmark.
struct RateFolder {
    RateFolder(int weights, int zones);
    void removeTable() const;
    long cellsPerFile() const { return long(weights) * zones; }
    double cells() const { return double(cellsPerFile()) * double(files.size()); }

    testing::TempFolder temp;
    std::string path = temp.path();
    std::string appPath;
    int weights;
    int zones;
    std::vector<std::string> files;
};

// The standard folder: 150 weights by 40 zones, 324 000 cells, a 36 000-record table.
const RateFolder& rateFolder();
// The upper end of the key space: 999 weights by 99 zones, 5.3 M cells, a
// table of some 590 000 records.
const RateFolder& keySpaceFolder();

// The builder's batch run over the folder: preparation, then every rate
// file converted, as one change that commits once at the run's end (a new
// table is made under a temporary name and put in place then). Answers
// whether the run completed; an error that ends it is said on standard error.
bool runFolder(RateBuilder& builder, QuietFrontEnd& frontEnd, const RateFolder& folder);

// The largest the process has been in memory so far, in bytes.
double peakResidentBytes();

}  // namespace vessa::bench
