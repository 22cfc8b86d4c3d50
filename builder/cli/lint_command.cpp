// SPDX-License-Identifier: MIT
#include "lint_command.h"

#include "build_command.h"
#include "exit_codes.h"
#include "json_text.h"
#include "lint/rate_folder_lint.h"
#include "missing_path.h"
#include "open_options.h"
#include "rates/rate_file_name.h"

namespace vessa::cli {

namespace {

std::string reportJson(const std::string& folder, int exitCode, const LintReport& report)
{
    std::string findings = "[";
    for (size_t i = 0; i < report.findings.size(); ++i) {
        const LintFinding& finding = report.findings[i];
        findings += std::string(i ? ", " : "") + "{\"file\": " + jsonString(finding.file) +
                    ", \"line\": " + std::to_string(finding.line) + ", \"severity\": \"" +
                    severityName(finding.severity) +
                    "\", \"message\": " + jsonString(finding.message) + "}";
    }
    return "{\"folder\": " + jsonString(folder) + ", \"exitCode\": " + std::to_string(exitCode) +
           ", \"filesRead\": " + std::to_string(report.filesRead) +
           ", \"errors\": " + std::to_string(report.count(LintFinding::Severity::Error)) +
           ", \"warnings\": " + std::to_string(report.count(LintFinding::Severity::Warning)) +
           ", \"findings\": " + findings + "]}";
}

}  // namespace

int runLint(const LintOptions& options, std::ostream& out, std::ostream& err)
{
    if (saidMissing("vessa lint", options.path, err)) return kExitUsage;
    const std::string folder = folderPart(inputPathFor(options.path));
    const LintReport report = lintRateFolder(folder, options.appPath, readerOptions(err));

    int exitCode = kExitOk;
    if (report.count(LintFinding::Severity::Error) > 0)
        exitCode = kExitRunFailed;
    else if (!report.findings.empty())
        exitCode = kExitRejected;
    if (options.json) {
        out << reportJson(folder, exitCode, report) << '\n';
        return exitCode;
    }
    for (const LintFinding& finding : report.findings) out << findingLine(finding) << '\n';
    out << summaryLine(report) << '\n';
    return exitCode;
}

}  // namespace vessa::cli
