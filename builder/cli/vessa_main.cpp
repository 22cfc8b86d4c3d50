// SPDX-License-Identifier: MIT
// vessa: the rate table builder for scripts, over the same core as MakeVessa.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "batch/template_folder.h"
#include "build_command.h"
#include "check_command.h"
#include "diff_command.h"
#include "dry_run_command.h"
#include "dump_command.h"
#include "escaped_output.h"
#include "exit_codes.h"
#include "lint_command.h"
#include "reindex_command.h"

namespace {

using namespace vessa::cli;

constexpr const char* kExitCodes =
    "Exit codes:\n"
    "  0   done: every rate file converted and every rate stored; the table checks out;\n"
    "      the tables hold the same rates; the build would change no rate; lint found nothing\n"
    "  1   a rate file was rejected, a rate not stored or no rate file found;\n"
    "      the check found problems; the tables differ; the build would change rates;\n"
    "      lint found warnings only\n"
    "  2   the run ended on an error; a table could not be read or written;\n"
    "      lint found a file the build would refuse or end its run on\n"
    "  64  the command line was wrong: an unknown command or option, a bad value,\n"
    "      a path that does not exist\n";

// A whole number of records, said plainly when it is not one.
const CLI::Validator kRecordCount(
    [](std::string& text) -> std::string {
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
            return "expects a whole number of records (0 or more), not '" + text + "'";
        if (text.size() > 9) return "expects at most 999999999 records, not " + text;
        return {};
    },
    "COUNT");

// A bar redrawn in place makes sense only on a terminal that can move back.
bool progressBarWanted(bool quiet)
{
    const char* term = std::getenv("TERM");
    return !quiet && isatty(STDERR_FILENO) != 0 &&
           !(term != nullptr && std::strcmp(term, "dumb") == 0);
}

bool isCommand(const std::string& name)
{
    for (const char* command : {"build", "lint", "check", "reindex", "dump", "diff", "help"})
        if (name == command) return true;
    return false;
}

int unknownCommand(const std::string& name)
{
    std::cerr << "vessa: unknown command '" << name << "'\n"
              << "The commands are build, lint, check, reindex, dump, diff and help; run "
                 "'vessa help'.\n";
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv)
{
    // A file-size limit then fails the write that passes it, which the run
    // reports and rolls back, instead of killing the program half way.
    std::signal(SIGXFSZ, SIG_IGN);
    // Text goes out with its control characters shown, so that a name cannot
    // drive the terminal; the progress bar alone drives it, as it is.
    std::ostream terminal(std::cerr.rdbuf());
    EscapedOutput escapedErr(std::cerr);
    EscapedOutput escapedOut(std::cout);
    CLI::App app{
        "Builds the shipping-rate table vessa.dbf from a folder of rate files, "
        "lints such a folder, and checks, reindexes, lists or compares such tables.",
        "vessa"};
    app.set_version_flag("--version", "vessa " VESSA_VERSION);
    app.footer(kExitCodes);
    app.require_subcommand(1);

    BuildOptions build;
    CLI::App* buildCommand = app.add_subcommand(
        "build", "Convert every *.csv rate file of a folder into the folder's vessa.dbf");
    buildCommand->add_option("PATH", build.path, "The folder, or a file in it")->required();
    buildCommand->add_flag("--single-piece", build.singlePiece, "Skip the multi-piece pass");
    buildCommand->add_flag("-q,--quiet", build.quiet,
                           "No statuses, no progress bar, no summary line: messages alone");
    CLI::Option* json = buildCommand->add_flag(
        "--json", build.json, "Print the run's summary as one JSON object on standard output");
    bool dryRun = false;
    bool dryRunCsv = false;
    CLI::Option* dryRunOption = buildCommand->add_flag(
        "--dry-run", dryRun,
        "Change nothing: print the changes the build would make to the folder's table, as "
        "'vessa diff' prints them; exit 0 when no rate would change, 1 when rates would, 2 "
        "when the build would fail");
    dryRunOption->excludes(json);
    buildCommand->add_flag("--csv", dryRunCsv, "With --dry-run: the changes as CSV")
        ->needs(dryRunOption);

    LintOptions lint;
    CLI::App* lintCommand = app.add_subcommand(
        "lint",
        "Read every rate file of a folder as build would, write nothing, and list "
        "what build would refuse or take silently");
    lintCommand->add_option("PATH", lint.path, "The folder, or a file in it")->required();
    lintCommand->add_flag("--json", lint.json, "Print the findings as one JSON object");

    std::string checkTable;
    CLI::App* checkCommand =
        app.add_subcommand("check", "Verify every tag of a table's index against its records");
    checkCommand->add_option("TABLE", checkTable, "The table (.dbf); its .cdx lies beside it")
        ->required();

    std::string reindexTable;
    CLI::App* reindexCommand = app.add_subcommand(
        "reindex", "Rebuild every tag of a table's index from its records, keeping the tags");
    reindexCommand->add_option("TABLE", reindexTable, "The table (.dbf); its .cdx lies beside it")
        ->required();

    DumpOptions dump;
    CLI::App* dumpCommand = app.add_subcommand("dump", "List the records of a table");
    dumpCommand->add_option("TABLE", dump.table, "The table (.dbf)")->required();
    dumpCommand->add_flag("--csv", dump.csv, "Comma-separated values with a header line");
    dumpCommand->add_option("--limit", dump.limit, "List at most this many records")
        ->check(kRecordCount);

    DiffOptions diff;
    CLI::App* diffCommand = app.add_subcommand(
        "diff",
        "Compare two rate tables on KEY: the records only one holds, every rate that "
        "changed, and a summary by service and rate kind; exit 0 when they hold the "
        "same rates, 1 when they differ");
    diffCommand->add_option("OLD", diff.oldTable, "The old table (.dbf)")->required();
    diffCommand->add_option("NEW", diff.newTable, "The new table (.dbf)")->required();
    diffCommand->add_flag("--csv", diff.csv,
                          "One CSV line a change (change,key,column,old,new) after a header");

    std::string helpTopic;
    CLI::App* helpCommand =
        app.add_subcommand("help", "Show the commands, or what one command takes");
    helpCommand->add_option("COMMAND", helpTopic, "The command");

    // The first word that is not an option names the command; CLI11 would only
    // call an unknown one an unexpected argument.
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') continue;
        if (!isCommand(argv[i])) return unknownCommand(argv[i]);
        break;
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int code = app.exit(error);  // prints the help, the version or the error
        return code == 0 ? kExitOk : kExitUsage;
    }

    // CSV carries a table's bytes as they are: data for a program, not text for a terminal.
    if ((*dumpCommand && dump.csv) || (*diffCommand && diff.csv) || (*buildCommand && dryRunCsv))
        escapedOut.release();

    if (*helpCommand) {
        if (helpTopic.empty()) {
            // The formatter itself: app.help() would show the help of "help", the command given.
            std::cout << app.get_formatter()->make_help(&app, app.get_name(),
                                                        CLI::AppFormatMode::Normal);
            return kExitOk;
        }
        if (!isCommand(helpTopic)) return unknownCommand(helpTopic);
        std::cout << app.get_subcommand(helpTopic)->help();
        return kExitOk;
    }
    if (*buildCommand) {
        build.progressBar = progressBarWanted(build.quiet);
        build.terminal = &terminal;
        build.appPath = vessa::templateFolder(vessa::programFolder());
        if (dryRun) return runDryRun(build, dryRunCsv, std::cout, std::cerr);
        return runBuild(build, std::cout, std::cerr);
    }
    if (*lintCommand) {
        lint.appPath = vessa::templateFolder(vessa::programFolder());
        return runLint(lint, std::cout, std::cerr);
    }
    if (*checkCommand) return runCheck(checkTable, std::cout, std::cerr);
    if (*reindexCommand) return runReindex(reindexTable, std::cout, std::cerr);
    if (*diffCommand) return runDiff(diff, std::cout, std::cerr);
    return runDump(dump, std::cout, std::cerr);
}
