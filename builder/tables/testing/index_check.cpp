// SPDX-License-Identifier: MIT
#include "testing/index_check.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "tables/index_verifier.h"
#include "testing/files.h"

namespace fs = std::filesystem;

namespace vessa::testing {

namespace {

// A folder name from the running test's name, unique within the process.
std::string caseName()
{
    // Shared by all calls, so a test that keeps several tables gets a folder for each.
    static std::atomic<int> counter{0};
    std::string name = "outside-tests";
    // Null while no test is running, for instance during suite set-up; the default name then
    // stands.
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised tests have slashes in their names, which would turn one folder into nested
    // ones.
    for (char& c : name)
        if (c == '/') c = '_';
    return name + "." + std::to_string(counter++);
}

// The index beside a table: same base name, either case of extension.
fs::path indexBeside(const fs::path& dbf)
{
    for (const char* ext : {".cdx", ".CDX"}) {
        fs::path index = dbf;
        index.replace_extension(ext);
        if (fs::exists(index)) return index;
    }
    return {};
}

}  // namespace

// Runs the engine's verifier with the table file check and the key seeks switched on, then keeps a
// copy together with the verdict, whether or not problems were found.
tables::IndexReport verifyWrittenTable(const std::string& dbfPath)
{
    tables::VerifyOptions options;
    options.checkTableFile = true;
    options.seekEveryKey = true;
    auto verified = tables::verifyTableIndex(dbfPath, options);
    tables::IndexReport report;
    if (verified.ok()) {
        report = verified.value();
    } else {
        // A verifier that could not run at all is reported as one problem, so the reason reaches
        // the test's output.
        report.problems.push_back({"", "cannot verify: " + verified.status().message(), false});
        report.problemCount = 1;
    }
    keepForCrossCheck(dbfPath, !report.ok());
    return report;
}

void keepForCrossCheck(const std::string& dbfPath, bool oursFoundProblems, const std::string& group)
{
    const fs::path folder = fs::path(VESSA_CROSS_CHECK_DIR) / "tables" / caseName();
    // With an error code passed in, a failed folder or copy step does not throw.
    std::error_code error;
    fs::create_directories(folder, error);
    fs::copy_file(dbfPath, folder / "t.dbf", fs::copy_options::overwrite_existing, error);
    const fs::path index = indexBeside(dbfPath);
    if (!index.empty())
        fs::copy_file(index, folder / "t.cdx", fs::copy_options::overwrite_existing, error);
    // One line with the verdict and the group, such as "sound tables".
    writeFile(folder / "verdict",
              std::string(oursFoundProblems ? "problems" : "sound") + " " + group + "\n");
}

// Writes the number to a file named after the group; a second call for the same group replaces the
// first number.
void expectValidatorToFlagAtLeast(const std::string& group, int count)
{
    const fs::path folder = fs::path(VESSA_CROSS_CHECK_DIR) / "least-flagged";
    std::error_code error;
    fs::create_directories(folder, error);
    writeFile(folder / group, std::to_string(count) + "\n");
}

}  // namespace vessa::testing
