// SPDX-License-Identifier: MIT
// vessa: the rate table builder for scripts, over the same core as MakeVessa.
#include <CLI/CLI.hpp>
#include <csignal>
#include <iostream>

#include "command.h"
#include "escaped_output.h"
#include "exit_codes.h"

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

// The first word that is not an option names the command; CLI11 would only
// call an unknown one an unexpected argument.
const char* unknownCommandIn(const CLI::App& app, int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') continue;
        for (const CLI::App* command : app.get_subcommands({}))
            if (command->get_name() == argv[i]) return nullptr;
        return argv[i];
    }
    return nullptr;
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

    std::unique_ptr<Command> commands[] = {
        makeBuildCommand(), makeLintCommand(), makeCheckCommand(), makeReindexCommand(),
        makeDumpCommand(),  makeDiffCommand(), makeHelpCommand()};
    std::vector<std::pair<CLI::App*, Command*>> declared;
    for (const std::unique_ptr<Command>& command : commands)
        declared.emplace_back(command->declare(app), command.get());

    if (const char* unknown = unknownCommandIn(app, argc, argv))
        return unknownCommand(app, unknown, std::cerr);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int code = app.exit(error);  // prints the help, the version or the error
        return code == 0 ? kExitOk : kExitUsage;
    }

    for (const auto& [parsed, command] : declared) {
        if (!*parsed) continue;
        // CSV carries a table's bytes as they are: data for a program, not text for a terminal.
        if (command->writesData()) escapedOut.release();
        return command->run({std::cout, std::cerr, terminal});
    }
    return kExitUsage;  // require_subcommand(1) lets no other way through
}
