// SPDX-License-Identifier: MIT
// vessa: the rate table builder for scripts, over the same core as MakeVessa.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <iostream>

#include "cli/build_command.h"
#include "cli/check_command.h"
#include "cli/dump_command.h"
#include "cli/exit_codes.h"
#include "cli/program_folder.h"
#include "cli/reindex_command.h"

int main(int argc, char** argv)
{
    using namespace vessa::cli;
    CLI::App app{
        "Builds the shipping-rate table vessa.dbf from a folder of rate files, "
        "and checks, reindexes or lists such a table.",
        "vessa"};
    app.require_subcommand(1);

    BuildOptions build;
    CLI::App* buildCommand = app.add_subcommand(
        "build", "Convert every *.csv rate file of a folder into the folder's vessa.dbf");
    buildCommand->add_option("PATH", build.path, "The folder, or a file in it")->required();
    buildCommand->add_flag("--single-piece", build.singlePiece, "Skip the multi-piece pass");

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
        ->check(CLI::NonNegativeNumber);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int code = app.exit(error);  // prints the help or the error
        return code == 0 ? kExitOk : kExitUsage;
    }

    if (*buildCommand) {
        build.progressBar = isatty(STDOUT_FILENO) != 0;
        build.appPath = programFolder();
        return runBuild(build, std::cout, std::cerr);
    }
    if (*checkCommand) return runCheck(checkTable, std::cout, std::cerr);
    if (*reindexCommand) return runReindex(reindexTable, std::cout, std::cerr);
    return runDump(dump, std::cout, std::cerr);
}
