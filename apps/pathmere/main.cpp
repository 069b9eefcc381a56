// pathmere: Pathmere's command line. Loads the module (libpathmere.so) as a
// host does and drives its classes without a browser: captures saved pages,
// imports folders of them, steps through the pages that hold some words,
// shows the status report, and manages search terms, settings, the page
// store and the registration.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "apps/pathmere/command.h"
#include "apps/pathmere/shown_text.h"
#include "platform/atomic_file.h"
#include "platform/malloc_arenas.h"

namespace {

std::vector<Command> AllCommands() {
    std::vector<Command> all;
    for (auto group :
         {CaptureCommands, FindCommands, RankedCommands, StatusCommands, TermsCommands,
          SettingsCommands, ClearCommands, CheckCommands, RepairCommands, RegistrationCommands}) {
        std::vector<Command> commands = group();
        all.insert(all.end(), commands.begin(), commands.end());
    }
    return all;
}

void PrintOverview(std::FILE* out, const std::vector<Command>& commands) {
    std::fprintf(out,
                 "Usage: pathmere [--module PATH] COMMAND [ARGUMENTS]\n"
                 "\n"
                 "Pathmere remembers which words occur on which page and finds the pages\n"
                 "that hold some words again. This command drives the Pathmere module\n"
                 "(libpathmere.so) without a browser.\n"
                 "\n"
                 "Commands:\n");
    for (const Command& c : commands) std::fprintf(out, "  %-12s %s\n", c.name, c.summary);
    std::fprintf(out,
                 "\n"
                 "Options:\n"
                 "  --module PATH  the module file (or its folder) to load; default:\n"
                 "                 $PATHMERE_MODULE, else libpathmere.so beside this program.\n"
                 "                 The pages are kept in the data folder data_256_17 beside\n"
                 "                 the module when the module's folder is the user's, else in\n"
                 "                 $XDG_DATA_HOME/pathmere (default ~/.local/share/pathmere).\n"
                 "  -h, --help     this text; 'pathmere COMMAND --help' explains a command\n"
                 "  --version      the version of Pathmere\n"
                 "\n"
                 "Exit status: 0 done, 1 nothing found (or not confirmed), 2 wrong use,\n"
                 "3 the work failed, 4 check found a damaged store.\n");
}

const Command* FindCommand(const std::vector<Command>& commands, const std::string& name) {
    for (const Command& c : commands)
        if (name == c.name) return &c;
    return nullptr;
}

}  // namespace

// The module file to load: a file the user names (with --module or
// $PATHMERE_MODULE) is taken as it is, whatever its name, so that a file that
// is no module is told as such; otherwise as the programs choose.
std::string CommandModulePath(const std::string& given) {
    std::string path = given.empty() ? EnvironmentValue("PATHMERE_MODULE") : given;
    std::error_code ec;
    if (!path.empty() && std::filesystem::is_regular_file(path, ec)) return path;
    return ChooseModulePath(given);
}

int main(int argc, char** argv) {
    platform::UseMallocArenas(1);
    std::vector<Command> commands = AllCommands();
    std::string modulePath;
    int i = 1;
    for (; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--module" && i + 1 < argc) {
            modulePath = argv[++i];
        } else if (arg.compare(0, 9, "--module=") == 0) {
            modulePath = arg.substr(9);
        } else if (arg == "--module") {
            std::fprintf(stderr, "pathmere: option --module needs a value\n");
            return kExitUsage;
        } else if (arg == "-h" || arg == "--help") {
            PrintOverview(stdout, commands);
            return kExitOk;
        } else if (arg == "--version") {
            std::printf("pathmere %s\n", PATHMERE_VERSION);
            return kExitOk;
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "pathmere: unknown option %s (try 'pathmere --help')\n",
                         ShownText(arg).c_str());
            return kExitUsage;
        } else {
            break;
        }
    }
    if (i >= argc) {
        PrintOverview(stderr, commands);
        return kExitUsage;
    }
    std::string name = argv[i++];
    if (name == "help") {
        if (i >= argc) {
            PrintOverview(stdout, commands);
            return kExitOk;
        }
        const Command* c = FindCommand(commands, argv[i]);
        if (!c) {
            std::fprintf(stderr, "pathmere: no command named %s (try 'pathmere --help')\n",
                         ShownText(argv[i]).c_str());
            return kExitUsage;
        }
        std::fputs(c->help, stdout);
        return kExitOk;
    }
    const Command* command = FindCommand(commands, name);
    if (!command) {
        std::fprintf(stderr, "pathmere: no command named %s (try 'pathmere --help')\n",
                     ShownText(name).c_str());
        return kExitUsage;
    }
    Arguments arguments;
    std::string error;
    if (!ParseArguments(argc, argv, i, command->options, &arguments, &error)) {
        std::fprintf(stderr, "pathmere: %s: %s (try 'pathmere %s --help')\n", command->name,
                     ShownText(error).c_str(), command->name);
        return kExitUsage;
    }
    if (arguments.flags.count("help")) {
        std::fputs(command->help, stdout);
        return kExitOk;
    }
    CCommandContext context(command->name, CommandModulePath(modulePath), std::move(arguments));
    try {
        return command->run(context);
    } catch (const std::bad_alloc&) {
        // Nothing a command reads makes it ask for more than the files hold;
        // a machine without that memory ends the command with a message.
        std::fprintf(stderr, "pathmere: %s: out of memory; nothing more was done\n", command->name);
        return kExitFailure;
    }
}
