// The subcommands of the command line: their table, the context each runs
// in, and the exit statuses. One subcommand group per source file; each
// registers its commands in the table of main.cpp through a Command record.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "apps/common/module.h"
#include "apps/pathmere/arguments.h"

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitNotFound = 1;       // no page found, or a question answered no
constexpr int kExitUsage = 2;          // wrong use of the command line
constexpr int kExitFailure = 3;        // the work could not be done (see the message)
constexpr int kExitDamaged = 4;        // check: the store has damaged files
constexpr int kExitInterrupted = 130;  // stopped by Ctrl-C at a clean point (128 + SIGINT)

// What a command runs with: its arguments and the module, loaded on first
// use from the path the global options chose.
class CCommandContext {
  public:
    CCommandContext(std::string commandName, std::string modulePath, Arguments arguments)
        : m_name(std::move(commandName)),
          m_modulePath(std::move(modulePath)),
          m_arguments(std::move(arguments)) {}

    const std::string& Name() const { return m_name; }
    const Arguments& Args() const { return m_arguments; }

    // The loaded module, or null after printing why it could not be loaded.
    CModule* Module();

    // Prints "pathmere: <command>: <message>" on standard error and returns
    // status, for "return context.Fail(...)".
    int Fail(int status, const std::string& message) const;
    // The same line, as a warning that does not end the command.
    void Warn(const std::string& message) const;

    // Prints, as warnings, the messages the module logged since the last
    // call (or since it was loaded); returns how many there were.
    int ReportModuleLog();
    // The messages the module logged since the last call (or since it was
    // loaded), in order, without printing them.
    std::vector<std::string> TakeModuleLog();
    // The first message taken from the module's log (by ReportModuleLog or
    // TakeModuleLog) that says a bucket of the store could not be read at
    // all (its lock or its file), or "".
    std::string StoreUnreadable() const;
    // Work the module could not carry out: reports what it logged, then
    // fails with "<notDone>: <the first message logged>", status 3.
    int FailedWork(const std::string& notDone);

  private:
    std::string m_name;
    std::string m_modulePath;
    Arguments m_arguments;
    std::unique_ptr<CModule> m_module;
    size_t m_logSeen = 0;
    std::vector<std::string> m_lastLogged;  // distinct messages last taken
};

struct Command {
    const char* name;
    const char* summary;  // one line for the command list
    const char* help;     // the whole --help text
    std::vector<OptionDef> options;
    int (*run)(CCommandContext& context);
};

// The commands of each group (defined in the group's file).
std::vector<Command> CaptureCommands();
std::vector<Command> FindCommands();
std::vector<Command> RankedCommands();
std::vector<Command> StatusCommands();
std::vector<Command> TermsCommands();
std::vector<Command> SettingsCommands();
std::vector<Command> ClearCommands();
std::vector<Command> RepairCommands();
std::vector<Command> CheckCommands();
std::vector<Command> RegistrationCommands();
