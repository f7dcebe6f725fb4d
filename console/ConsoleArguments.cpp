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

        if (argument == "--log" || argument.compare(0, 6, "--log=") == 0) {
            if (logGiven) {
                parsed.error = "--log is given twice";
                continue;
            }
            logGiven = true;
            if (argument == "--log") {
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
        if (argument.size() > 1 && argument[0] == '-') {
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
    if (!parsed.error.empty()) {
        parsed.command = kCommandNone;
        parsed.scriptPath.clear();
        parsed.logPath.clear();
    }
    return parsed;
}

const char *ConsoleUsageText()
{
    return "Usage: UninstallConsole.exe COMMAND [SCRIPT] [--log FILE]\n"
           "\n"
           "SCRIPT is the configuration script; without it, config.xml beside this program.\n"
           "Tool programs of exec_tools items are taken from the script's folder.\n"
           "\n"
           "Commands:\n"
           "  check    Reports, with line numbers, what the tool would ignore or get wrong in\n"
           "           the script. Exit code 0 when clean, 1 when problems were found, 2 when\n"
           "           the script cannot be loaded.\n"
           "  preview  Lists what a run would remove on this machine, what it would stop and\n"
           "           start, and what would wait for a restart. Nothing is changed.\n"
           "           Exit code 0, or 1 on a script-level error.\n"
           "  run      Removes the product as the dialog tool does, without asking and without\n"
           "           restarting; prints each status row. Exit code 0 when done, 3010 when\n"
           "           done and a restart is needed, 1 on a script-level error.\n"
           "\n"
           "Options:\n"
           "  --log FILE  Appends the diagnostic log to FILE (preview and run).\n"
           "  --help      Prints this text.\n"
           "\n"
           "A command line that cannot be used ends with exit code 1639.\n";
}
