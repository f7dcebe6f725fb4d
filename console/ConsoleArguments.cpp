// Reading the console companion's command line.
#include "ConsoleArguments.h"

#include <cstring>

namespace {

// The diagnostic log keeps its file name in a buffer of the platform's path size.
const size_t kLogPathRoom = 260;
// A backup folder's copies are named below it, within the platform's path size.
const size_t kBackupPathRoom = 260;

struct CommandName {
    const char *name;
    ConsoleCommand command;
};

const CommandName kCommandNames[] = {
    {"check", kCommandCheck},
    {"preview", kCommandPreview},
    {"run", kCommandRun},
    {"restore", kCommandRestore},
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

// The value of "--name VALUE" or "--name=VALUE" at index, which moves past it; false when the
// argument is not that option.
bool OptionValue(const char *name, int count, const char *const *arguments, int &index,
                 std::string &value, bool &missing)
{
    std::string argument = arguments[index] != nullptr ? arguments[index] : "";
    std::string joined = std::string(name) + "=";
    if (argument.compare(0, joined.size(), joined) == 0) {
        value = argument.substr(joined.size());
    } else if (argument == name) {
        if (index + 1 >= count) {
            missing = true;
            return true;
        }
        value = arguments[++index] != nullptr ? arguments[index] : "";
    } else {
        return false;
    }
    missing = value.empty();
    return true;
}

}  // namespace

ConsoleArguments ParseConsoleArguments(int count, const char *const *arguments)
{
    ConsoleArguments parsed;
    bool scriptGiven = false;
    bool logGiven = false;
    bool backupGiven = false;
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
        if (argument == "--json") {
            parsed.json = true;
            continue;
        }
        if (argument == "--strict") {
            parsed.strict = true;
            continue;
        }
        if (argument == "--all-users") {
            if (parsed.allUsers)
                parsed.error = "--all-users is given twice";
            parsed.allUsers = true;
            continue;
        }
        std::string backup;
        bool missing = false;
        if (OptionValue("--backup", count, arguments, index, backup, missing)) {
            if (backupGiven)
                parsed.error = "--backup is given twice";
            else if (missing)
                parsed.error = "--backup needs a folder";
            else if (backup.size() >= kBackupPathRoom)
                parsed.error = "the backup folder's name is longer than 259 characters";
            parsed.backupPath = backup;
            backupGiven = true;
            continue;
        }
        if (argument == "--force") {
            parsed.force = true;
            continue;
        }
        if (argument == "--trust-backup") {
            parsed.trustBackup = true;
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
                parsed.error =
                    "unknown command \"" + argument + "\" (check, preview, run or restore)";
            continue;
        }
        if (parsed.command == kCommandRestore) {
            if (!parsed.backupPath.empty()) {
                parsed.error = "unexpected argument \"" + argument + "\" (one backup folder)";
            } else if (argument.empty()) {
                parsed.error = "the backup folder's name is empty";
            } else if (argument.size() >= kBackupPathRoom) {
                parsed.error = "the backup folder's name is longer than 259 characters";
            } else {
                parsed.backupPath = argument;
            }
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
        parsed.error = "no command given (check, preview, run or restore)";
    if (parsed.error.empty() && logGiven && parsed.command == kCommandCheck)
        parsed.error = "--log belongs to preview and run; check writes no log";
    if (parsed.error.empty() && parsed.allUsers && parsed.command == kCommandCheck)
        parsed.error = "--all-users belongs to preview and run; check reads only the script";
    if (parsed.error.empty() && logGiven && parsed.command == kCommandRestore)
        parsed.error = "--log belongs to preview and run; restore writes no log";
    if (parsed.error.empty() && parsed.allUsers && parsed.command == kCommandRestore)
        parsed.error = "--all-users belongs to preview and run; restore puts back what the "
                       "backup names";
    if (parsed.error.empty() && backupGiven && parsed.command != kCommandRun)
        parsed.error = "--backup belongs to run";
    if (parsed.error.empty() && parsed.force && parsed.command != kCommandRestore)
        parsed.error = "--force belongs to restore";
    if (parsed.error.empty() && parsed.trustBackup && parsed.command != kCommandRestore)
        parsed.error = "--trust-backup belongs to restore";
    if (parsed.error.empty() && parsed.command == kCommandRestore && parsed.backupPath.empty())
        parsed.error = "restore needs the backup folder";
    if (parsed.error.empty() && parsed.strict && parsed.command != kCommandCheck)
        parsed.error = "--strict belongs to check";
    if (parsed.error.empty() && parsed.json && parsed.command == kCommandRestore)
        parsed.error = "--json belongs to check, preview and run";
    if (!parsed.error.empty()) {
        parsed.command = kCommandNone;
        parsed.scriptPath.clear();
        parsed.logPath.clear();
        parsed.allUsers = false;
        parsed.backupPath.clear();
        parsed.force = false;
        parsed.trustBackup = false;
        parsed.json = false;
        parsed.strict = false;
    }
    return parsed;
}

const char *ConsoleUsageLine()
{
    return "Usage: UninstallConsole.exe COMMAND [SCRIPT] [--log FILE] [--backup DIR]\n"
           "       UninstallConsole.exe restore DIR [--force] [--trust-backup]\n";
}

const char *ConsoleUsageText()
{
    return "Usage: UninstallConsole.exe COMMAND [SCRIPT] [--log FILE] [--all-users]\n"
           "                            [--backup DIR] [--json] [--strict]\n"
           "       UninstallConsole.exe restore DIR [--force] [--trust-backup]\n"
           "\n"
           "SCRIPT is the configuration script; without it, config.xml beside this program.\n"
           "Tool programs of exec_tools items are taken from the script's folder.\n"
           "\n"
           "Commands:\n"
           "  check    Reports, with line numbers, what the tool would ignore or get wrong in\n"
           "           the script (errors) and what is worth knowing (notes). Exit code 0\n"
           "           without errors, 1 with errors, 2 when the script cannot be loaded.\n"
           "  preview  Lists what a run would remove on this machine, what it would stop and\n"
           "           start, what it would not find, and what would wait for a restart and\n"
           "           why. Nothing is changed. Exit code 0, or 1 on a script-level error.\n"
           "  run      Removes the product as the dialog tool does, without asking and without\n"
           "           restarting; prints each status row with what became of its items, then\n"
           "           a summary. Needs administrator rights. Exit code 0 when done, 3010 when\n"
           "           done and a restart is needed, 1603 when an item was refused or could be\n"
           "           neither removed nor queued, 1 on a script-level error, 5 without\n"
           "           administrator rights (nothing changed).\n"
           "  restore  Puts back what a run with --backup saved in DIR and is absent now, and\n"
           "           takes the run's restart-time removals of it out of the queue. What\n"
           "           exists is kept and listed (--force puts it back). Exit code 0 when\n"
           "           everything is back, 1603 when something was kept or could not be\n"
           "           restored, 1 when DIR holds no backup.\n"
           "\n"
           "Options:\n"
           "  --log FILE   Appends a header and the diagnostic log to FILE (preview and run);\n"
           "               /log FILE and /l*v FILE are read the same way.\n"
           "  --all-users  The items of a user's own (HKCU keys and values, desktop and start\n"
           "               menu items) act for every user profile of the machine as well as\n"
           "               for the account the program runs as (preview and run).\n"
           "  --backup DIR Saves everything the run removes in DIR, new or empty (run).\n"
           "  --force      Overwrites what exists (restore).\n"
           "  --trust-backup  Dangerous: restores a backup folder, manifest or copy that\n"
           "               someone without administrator rights could have written, and so\n"
           "               could have made restore write anywhere (restore).\n"
           "  --json       Prints one JSON document in place of the text (check, preview\n"
           "               and run; docs/json-output.md gives its shape).\n"
           "  --strict     Notes count as problems too, and make the exit code 1 (check).\n"
           "  /quiet, /qn, /norestart  Accepted and change nothing: the console never asks\n"
           "               and never restarts Windows.\n"
           "  --help       Prints this text.\n"
           "\n"
           "A command line that cannot be used ends with exit code 1639.\n";
}
