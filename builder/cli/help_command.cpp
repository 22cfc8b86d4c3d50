// SPDX-License-Identifier: MIT
// `vessa help [COMMAND]`: the command list, or what one command takes.
#include <CLI/CLI.hpp>

#include "command.h"
#include "exit_codes.h"

namespace vessa::cli {

namespace {

// Prints help from the subcommands registered with the CLI11 application. declare stores the
// application's address, so it has to come before run, and the application must still exist then.
// Without a topic the general help is printed; otherwise the topic must equal a subcommand's name
// exactly, and one that matches none is handed to unknownCommand.
class HelpCommand final : public Command {
public:
    CLI::App* declare(CLI::App& app) override
    {
        m_app = &app;
        CLI::App* command =
            app.add_subcommand("help", "Show the commands, or what one command takes");
        command->add_option("COMMAND", m_topic, "The command");
        return command;
    }
    int run(const CommandStreams& streams) override
    {
        if (m_topic.empty()) {
            // The formatter itself: app.help() would show the help of "help", the command given.
            streams.out << m_app->get_formatter()->make_help(m_app, m_app->get_name(),
                                                             CLI::AppFormatMode::Normal);
            return kExitOk;
        }
        // The empty filter asks for every registered subcommand; a call without an argument would
        // return just those given on the command line.
        for (const CLI::App* command : m_app->get_subcommands({})) {
            if (command->get_name() != m_topic) continue;
            streams.out << command->help();
            return kExitOk;
        }
        return unknownCommand(*m_app, m_topic, streams.err);
    }

private:
    CLI::App* m_app = nullptr;
    std::string m_topic;
};

}  // namespace

std::unique_ptr<Command> makeHelpCommand()
{
    return std::make_unique<HelpCommand>();
}

// Returns the exit code as well as writing the message, so that a caller can return the result
// directly.
int unknownCommand(const CLI::App& app, const std::string& name, std::ostream& err)
{
    std::string names;
    const std::vector<const CLI::App*> commands = app.get_subcommands({});
    for (size_t i = 0; i < commands.size(); ++i) {
        // The separator goes before each name but the first: three names come out as "a, b and c",
        // two as "a and b".
        if (i > 0) names += i + 1 == commands.size() ? " and " : ", ";
        names += commands[i]->get_name();
    }
    err << "vessa: unknown command '" << name << "'\n"
        << "The commands are " << names << "; run 'vessa help'.\n";
    return kExitUsage;
}

}  // namespace vessa::cli
