// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace vessa::cli {

// Where a command writes: its output, its messages, and the terminal behind
// the messages, which a progress bar reaches with its own control characters.
struct CommandStreams {
    std::ostream& out;
    std::ostream& err;
    std::ostream& terminal;
};

// One command of vessa. It declares itself and its options on the command
// line, and runs once they are parsed.
class Command {
public:
    virtual ~Command() = default;
    // Declares the command and its options as a subcommand of `app`, which it
    // answers.
    virtual CLI::App* declare(CLI::App& app) = 0;
    // Whether its standard output, as the options now ask, is data (CSV) to
    // pass on byte for byte rather than text for a terminal.
    virtual bool writesData() const { return false; }
    virtual int run(const CommandStreams& streams) = 0;
};

// Each command, in the order `vessa help` lists them.
std::unique_ptr<Command> makeBuildCommand();
std::unique_ptr<Command> makeLintCommand();
std::unique_ptr<Command> makeCheckCommand();
std::unique_ptr<Command> makeReindexCommand();
std::unique_ptr<Command> makeDumpCommand();
std::unique_ptr<Command> makeDiffCommand();
// `vessa help [COMMAND]`, over the commands declared on the same app.
std::unique_ptr<Command> makeHelpCommand();

// Says that `name` is no command of `app`, and which are; answers the exit code.
int unknownCommand(const CLI::App& app, const std::string& name, std::ostream& err);

}  // namespace vessa::cli
