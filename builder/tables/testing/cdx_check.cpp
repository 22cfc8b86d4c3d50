// SPDX-License-Identifier: MIT
#include "testing/cdx_check.h"

#include <sys/wait.h>

#include <cstdio>

#include "testing/files.h"

namespace vessa::testing {

// Runs the Python validator as a shell command, gathers what it prints until the pipe closes, and
// turns its wait status into an exit code.
std::filesystem::path formatsDir()
{
    return VESSA_FORMATS_DIR;
}

std::filesystem::path fixture(const std::string& name)
{
    return formatsDir() / "fixtures" / name;
}

CdxCheckResult runCdxCheck(const std::string& dbfPath, const std::string& indexPath)
{
    std::string command = std::string("'") + VESSA_PYTHON + "' '" +
                          (formatsDir() / "cdxcheck.py").string() + "' '" + dbfPath + "'";
    if (!indexPath.empty()) command += " '" + indexPath + "'";
    // Error messages join the same pipe, so a Python traceback also ends up in the output.
    command += " 2>&1";
    CdxCheckResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    const int status = ::pclose(pipe);
    // A process ended by a signal has no exit code, so it counts as -1, not as success.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace vessa::testing
