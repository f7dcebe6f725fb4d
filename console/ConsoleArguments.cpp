// Reading the console companion's command line, from one table of switches.
#include "ConsoleArguments.h"

#include <cstring>

#include "ConsoleSwitches.h"

namespace {

// Walks the arguments from left to right and gathers one ConsoleArguments inside a LineParse. Each
// argument is first looked up in the switch table: a match goes to TakeSwitch, which may use up
// the next argument as its value, and an operand goes to TakeOperand, where its meaning depends on
// the command met so far. Whether a switch fits the command is settled only after the loop, so
// switches may stand before the command. The caller gets a complete result, a bare help request,
// or a result that holds nothing but the first error.
struct CommandName {
    const char *name;
    ConsoleCommand command;
};

const CommandName kCommandNames[] = {
    {"check", kCommandCheck},
    {"preview", kCommandPreview},
    {"run", kCommandRun},
    {"restore", kCommandRestore},
    {"detect", kCommandDetect},
    {"snapshot", kCommandSnapshot},
    {"draft", kCommandDraft},
};

const char *const kCommandList = "(check, preview, run, restore, detect, snapshot or draft)";

// The state of one parse: what was met so far, and the first refusal.
struct LineParse {
    ConsoleArguments parsed;
    // Indexed by SwitchId, so all spellings of a switch share one entry: /log after --log counts
    // as given twice.
    bool given[kSwitchCount] = {};
    bool scriptGiven = false;
};

bool SetPathValue(const ConsoleSwitch &row, const std::string &value, LineParse &line)
{
    if (value.empty()) {
        line.parsed.error = row.missingValueText;
        return false;
    }
    // 259 characters pass and 260 are refused, so a stored name and its terminating null fit in
    // 260.
    if (value.size() >= kSwitchValueRoom) {
        line.parsed.error = row.longValueText;
        return false;
    }
    // The last branch stands for kSwitchBackup. A new switch with a value needs its own branch
    // here, or its value ends up in backupPath.
    if (row.id == kSwitchLog)
        line.parsed.logPath = value;
    else if (row.id == kSwitchNoise)
        line.parsed.noisePath = value;
    else if (row.id == kSwitchOut)
        line.parsed.outPath = value;
    else
        line.parsed.backupPath = value;
    return true;
}

void SetFlag(SwitchId id, ConsoleArguments &parsed)
{
    switch (id) {
    case kSwitchAllUsers:
        parsed.allUsers = true;
        break;
    case kSwitchForce:
        parsed.force = true;
        break;
    case kSwitchTrustBackup:
        parsed.trustBackup = true;
        break;
    case kSwitchJson:
        parsed.json = true;
        break;
    case kSwitchStrict:
        parsed.strict = true;
        break;
    // The /quiet and /norestart families end here: they are accepted and set nothing.
    default:
        break;
    }
}

// A switch of the table at index, with its value taken from the next argument when it is not
// joined; index moves past what the switch used.
void TakeSwitch(const SwitchMatch &match, int count, const char *const *arguments, int &index,
                LineParse &line)
{
    const ConsoleSwitch &row = *match.row;
    std::string value = match.value;
    bool valueMissing = false;
    if (row.takesValue && !match.joined) {
        // The next argument is taken whatever it looks like, so "--log --json" names a log file
        // "--json". A null one becomes an empty value, which SetPathValue refuses.
        if (index + 1 >= count)
            valueMissing = true;
        else
            value = arguments[++index] != nullptr ? arguments[index] : "";
    }
    // Tested before the missing value, so "--log a --log" is refused as given twice, not as
    // lacking a file name.
    if (line.given[row.id] && !row.repeatable) {
        line.parsed.error = std::string(row.name) + " is given twice";
        return;
    }
    line.given[row.id] = true;
    if (!row.takesValue) {
        SetFlag(row.id, line.parsed);
        return;
    }
    if (valueMissing) {
        line.parsed.error = row.missingValueText;
        return;
    }
    SetPathValue(row, value, line);
}

void TakeOperand(const std::string &argument, LineParse &line)
{
    ConsoleArguments &parsed = line.parsed;
    // The first operand has to be the command, in exactly the table's lower-case spelling.
    if (parsed.command == kCommandNone) {
        for (const CommandName &name : kCommandNames)
            if (argument == name.name)
                parsed.command = name.command;
        if (parsed.command == kCommandNone)
            parsed.error = "unknown command \"" + argument + "\" " + kCommandList;
        return;
    }
    if (parsed.command == kCommandSnapshot || parsed.command == kCommandDraft) {
        size_t room = parsed.command == kCommandSnapshot ? 1 : 2;
        if (argument.empty())
            parsed.error = "a snapshot file's name is empty";
        else if (parsed.snapshotPaths.size() >= room)
            parsed.error = "unexpected argument \"" + argument + "\"";
        else if (argument.size() >= kSwitchValueRoom)
            parsed.error = "a snapshot file's name is longer than 259 characters";
        // Added even when an error was just set; the refusal handed to the caller carries no
        // paths.
        parsed.snapshotPaths.push_back(argument);
        return;
    }
    if (parsed.command == kCommandRestore) {
        if (!parsed.backupPath.empty())
            parsed.error = "unexpected argument \"" + argument + "\" (one backup folder)";
        else if (argument.empty())
            parsed.error = "the backup folder's name is empty";
        else if (argument.size() >= kSwitchValueRoom)
            parsed.error = "the backup folder's name is longer than 259 characters";
        else
            parsed.backupPath = argument;
        return;
    }
    // Only check, preview, run and detect get this far, and their one operand is the script.
    if (line.scriptGiven)
        parsed.error = "unexpected argument \"" + argument + "\" (one script at most)";
    else if (argument.empty())
        parsed.error = "the script name is empty";
    else
        parsed.scriptPath = argument;
    line.scriptGiven = true;
}

// The first switch on the line that its command does not take, in the table's order.
std::string MisplacedSwitch(const LineParse &line)
{
    // The table's order decides, not the line's: "check --backup D --log F" is refused for --log,
    // whose row comes first.
    for (const ConsoleSwitch &row : kConsoleSwitches)
        if (line.given[row.id] && !SwitchBelongsTo(row, line.parsed.command))
            return SwitchRefusal(row, line.parsed.command);
    return std::string();
}

}  // namespace

ConsoleArguments ParseConsoleArguments(int count, const char *const *arguments)
{
    LineParse line;
    ConsoleArguments &parsed = line.parsed;
    for (int index = 0; index < count; ++index) {
        // A std::string cannot be built from a null pointer, so a null entry is read as an empty
        // argument.
        std::string argument = arguments[index] != nullptr ? arguments[index] : "";
        SwitchMatch match = FindConsoleSwitch(argument);
        // Help wins over everything else on the line, mistakes included.
        if (match.row != nullptr && match.row->id == kSwitchHelp) {
            ConsoleArguments help;
            help.command = kCommandHelp;
            return help;
        }
        // After the first error the loop goes on only to look for help, and that error is not
        // overwritten.
        if (!parsed.error.empty())
            continue;
        // A lone "-" or "/" is too short to be an option and is taken as an operand.
        if (match.row != nullptr)
            TakeSwitch(match, count, arguments, index, line);
        // A slash starts a switch too, as on the installer's command line.
        else if (argument.size() > 1 && (argument[0] == '-' || argument[0] == '/'))
            parsed.error = "unknown option " + argument;
        else
            TakeOperand(argument, line);
    }

    // Comes before MisplacedSwitch, which needs a real command to compare the switches with.
    if (parsed.error.empty() && parsed.command == kCommandNone)
        parsed.error = std::string("no command given ") + kCommandList;
    if (parsed.error.empty())
        parsed.error = MisplacedSwitch(line);
    // TakeOperand has already refused a second file, so a wrong count here means none was given.
    if (parsed.error.empty() && parsed.command == kCommandSnapshot &&
        parsed.snapshotPaths.size() != 1)
        parsed.error = "snapshot needs the file to write";
    // RunDraftCommand reads both entries without checking the count and relies on this test.
    if (parsed.error.empty() && parsed.command == kCommandDraft && parsed.snapshotPaths.size() != 2)
        parsed.error = "draft needs the BEFORE and AFTER snapshot files";
    if (parsed.error.empty() && parsed.command == kCommandRestore && parsed.backupPath.empty())
        parsed.error = "restore needs the backup folder";
    if (!parsed.error.empty()) {
        // A fresh object leaves the command at kCommandNone, which is how RunConsole recognises a
        // refusal.
        ConsoleArguments refused;
        refused.error = parsed.error;
        return refused;
    }
    return parsed;
}
