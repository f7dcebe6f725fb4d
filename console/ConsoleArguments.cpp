// Reading the console companion's command line.
#include "ConsoleArguments.h"

#include <cstring>

namespace {

// The diagnostic log keeps its file name in a buffer of the platform's path size.
const size_t kLogPathRoom = 260;

struct CommandName {
    const char *name;
    ConsoleCommand command;
};

const CommandName kCommandNames[] = {
    {"check", kCommandCheck},
    {"preview", kCommandPreview},
    {"run", kCommandRun},
};

bool IsHelpOption(const std::string &argument)
{
    return argument == "--help" || argument == "-h" || argument == "/?" || argument == "-?";
}

// The installer's switches, any case, as administrators type them out of habit: those that
// ask for what the console always does (never asks anything, never restarts), and its two
// spellings of --log.
const char *const kHabitualSwitches[] = {"/quiet", "/qn", "/norestart"};
const char *const kHabitualLogSwitches[] = {"/log", "/l*v"};

std::string Lowered(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool IsOneOf(const std::string &argument, const char *const *words, size_t count)
{
    std::string lowered = Lowered(argument);
    for (size_t index = 0; index < count; ++index)
        if (lowered == words[index])
            return true;
    return false;
}

bool SetLogPath(ConsoleArguments &parsed, const std::string &path)
{
    if (path.empty()) {
        parsed.error = "--log needs a file name";
        return false;
    }
    if (path.size() >= kLogPathRoom) {
        parsed.error = "the log file name is longer than 259 characters";
        return false;
    }
    parsed.logPath = path;
    return true;
}

}  // namespace

ConsoleArguments ParseConsoleArguments(int count, const char *const *arguments)
{
    ConsoleArguments parsed;
    bool scriptGiven = false;
    bool logGiven = false;
    for (int index = 0; index < count; ++index) {
        std::string argument = arguments[index] != nullptr ? arguments[index] : "";
        // Help wins over everything else on the line, mistakes included.
        if (IsHelpOption(argument)) {
            ConsoleArguments help;
            help.command = kCommandHelp;
            return help;
        }
        if (!parsed.error.empty())
            continue;

        if (IsOneOf(argument, kHabitualSwitches,
                    sizeof kHabitualSwitches / sizeof kHabitualSwitches[0]))
            continue;
        bool logSwitch = IsOneOf(argument, kHabitualLogSwitches,
                                 sizeof kHabitualLogSwitches / sizeof kHabitualLogSwitches[0]);
        if (argument == "--log" || logSwitch || argument.compare(0, 6, "--log=") == 0) {
            if (logGiven) {
                parsed.error = "--log is given twice";
                continue;
            }
            logGiven = true;
            if (argument == "--log" || logSwitch) {
                if (index + 1 >= count) {
                    parsed.error = "--log needs a file name";
                    continue;
                }
                SetLogPath(parsed, arguments[++index] != nullptr ? arguments[index] : "");
            } else {
                SetLogPath(parsed, argument.substr(6));
            }
            continue;
        }
        if (argument == "--all-users") {
            if (parsed.allUsers)
                parsed.error = "--all-users is given twice";
            parsed.allUsers = true;
            continue;
        }
        // A slash starts a switch too, as on the installer's command line.
        if (argument.size() > 1 && (argument[0] == '-' || argument[0] == '/')) {
            parsed.error = "unknown option " + argument;
            continue;
        }
        if (parsed.command == kCommandNone) {
            for (const CommandName &name : kCommandNames)
                if (argument == name.name)
                    parsed.command = name.command;
            if (parsed.command == kCommandNone)
                parsed.error = "unknown command \"" + argument + "\" (check, preview or run)";
            continue;
        }
        if (scriptGiven) {
            parsed.error = "unexpected argument \"" + argument + "\" (one script at most)";
            continue;
        }
        if (argument.empty()) {
            parsed.error = "the script name is empty";
            continue;
        }
        parsed.scriptPath = argument;
        scriptGiven = true;
    }

    if (parsed.error.empty() && parsed.command == kCommandNone)
        parsed.error = "no command given (check, preview or run)";
    if (parsed.error.empty() && logGiven && parsed.command == kCommandCheck)
        parsed.error = "--log belongs to preview and run; check writes no log";
    if (parsed.error.empty() && parsed.allUsers && parsed.command == kCommandCheck)
        parsed.error = "--all-users belongs to preview and run; check reads only the script";
    if (!parsed.error.empty()) {
        parsed.command = kCommandNone;
        parsed.scriptPath.clear();
        parsed.logPath.clear();
        parsed.allUsers = false;
    }
    return parsed;
}

const char *ConsoleUsageLine()
{
    return "Usage: UninstallConsole.exe COMMAND [SCRIPT] [--log FILE]\n";
}

const char *ConsoleUsageText()
{
    return "Usage: UninstallConsole.exe COMMAND [SCRIPT] [--log FILE] [--all-users]\n"
           "\n"
           "SCRIPT is the configuration script; without it, config.xml beside this program.\n"
           "Tool programs of exec_tools items are taken from the script's folder.\n"
           "\n"
           "Commands:\n"
           "  check    Reports, with line numbers, what the tool would ignore or get wrong in\n"
           "           the script. Exit code 0 when clean, 1 when problems were found, 2 when\n"
           "           the script cannot be loaded.\n"
           "  preview  Lists what a run would remove on this machine, what it would stop and\n"
           "           start, what it would not find, and what would wait for a restart and\n"
           "           why. Nothing is changed. Exit code 0, or 1 on a script-level error.\n"
           "  run      Removes the product as the dialog tool does, without asking and without\n"
           "           restarting; prints each status row with what became of its items, then\n"
           "           a summary. Needs administrator rights. Exit code 0 when done, 3010 when\n"
           "           done and a restart is needed, 1603 when an item was refused or could be\n"
           "           neither removed nor queued, 1 on a script-level error, 5 without\n"
           "           administrator rights (nothing changed).\n"
           "\n"
           "Options:\n"
           "  --log FILE   Appends a header and the diagnostic log to FILE (preview and run);\n"
           "               /log FILE and /l*v FILE are read the same way.\n"
           "  --all-users  The items of a user's own (HKCU keys and values, desktop and start\n"
           "               menu items) act for every user profile of the machine as well as\n"
           "               for the account the program runs as (preview and run).\n"
           "  /quiet, /qn, /norestart  Accepted and change nothing: the console never asks\n"
           "               and never restarts Windows.\n"
           "  --help       Prints this text.\n"
           "\n"
           "A command line that cannot be used ends with exit code 1639.\n";
}
