// SPDX-License-Identifier: MIT
#include "lint_command.h"

#include <CLI/CLI.hpp>

#include "batch/template_folder.h"
#include "build_command.h"
#include "command.h"
#include "exit_codes.h"
#include "json_text.h"
#include "lint/rate_folder_lint.h"
#include "missing_path.h"
#include "open_options.h"
#include "rates/rate_file_name.h"

namespace vessa::cli {

namespace {

// Lints a rate folder and reports the findings as text or as one JSON object. The command object
// binds the command line to its options, adds the template folder when it runs, and hands them to
// runLint. That checks that the path exists, lints the folder, derives the exit code from the
// findings, and prints. The JSON carries the same exit code that the process returns, so the code
// is settled before anything is printed.
std::string reportJson(const std::string& folder, int exitCode, const LintReport& report)
{
    std::string findings = "[";
    for (size_t i = 0; i < report.findings.size(); ++i) {
        const LintFinding& finding = report.findings[i];
        // The separator goes before every finding but the first, so an empty report gives "[]".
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

    // The worst finding decides: one error among five warnings gives kExitRunFailed, and warnings
    // alone give kExitRejected.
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

namespace {

// CLI11 writes the parsed values into m_options by reference, so this object must outlive the
// parsing and stay where it is.
class LintCommand final : public Command {
public:
    CLI::App* declare(CLI::App& app) override
    {
        CLI::App* command = app.add_subcommand(
            "lint",
            "Read every rate file of a folder as build would, write nothing, and list "
            "what build would refuse or take silently");
        command->add_option("PATH", m_options.path, "The folder, or a file in it")->required();
        command->add_flag("--json", m_options.json, "Print the findings as one JSON object");
        return command;
    }
    int run(const CommandStreams& streams) override
    {
        // No command-line option sets appPath, so it is filled in here, before runLint passes it
        // to the lint.
        m_options.appPath = templateFolder(programFolder());
        return runLint(m_options, streams.out, streams.err);
    }

private:
    LintOptions m_options;
};

}  // namespace

std::unique_ptr<Command> makeLintCommand()
{
    return std::make_unique<LintCommand>();
}

}  // namespace vessa::cli
