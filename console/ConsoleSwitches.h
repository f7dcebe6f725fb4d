// The console's switches as one table: each switch's spellings, whether it takes a value, and
// which commands take it.
#pragma once

#include <string>

#include "ConsoleArguments.h"

enum SwitchId {
    kSwitchHelp,
    kSwitchLog,
    kSwitchAllUsers,
    kSwitchBackup,
    kSwitchForce,
    kSwitchTrustBackup,
    kSwitchStrict,
    kSwitchJson,
    kSwitchNoise,
    kSwitchOut,
    // The installer's switches that ask for no window: what the console always does, and what
    // makes the dialog program run without its dialog.
    kSwitchSilent,
    // The installer's other habitual switches, which ask for nothing the console does.
    kSwitchHabit,
    kSwitchCount
};

// A value's file or folder name is kept within the platform's path size.
const size_t kSwitchValueRoom = 260;

struct ConsoleSwitch {
    SwitchId id;
    // As refusals name the switch.
    const char *name;
    // Every spelling, ending with a null. One that starts with "-" matches exactly; any other
    // (the installer's "/" switches and properties) in any case.
    const char *const *forms;
    // A value follows as the next argument, or joined with "=".
    bool takesValue;
    // Given twice is no mistake.
    bool repeatable;
    // Bit (1 << command) for each command that takes the switch.
    unsigned commands;
    // Said when another command is given the switch.
    const char *refusal;
    const char *missingValueText;
    const char *longValueText;
};

extern const ConsoleSwitch kConsoleSwitches[kSwitchCount];

// The row an argument is a spelling of; with a joined value, the text after "=".
struct SwitchMatch {
    const ConsoleSwitch *row = nullptr;
    bool joined = false;
    std::string value;
};
SwitchMatch FindConsoleSwitch(const std::string &argument);

bool SwitchBelongsTo(const ConsoleSwitch &row, ConsoleCommand command);
// The refusal of the switch on a command that does not take it, with that command's reason.
std::string SwitchRefusal(const ConsoleSwitch &row, ConsoleCommand command);
