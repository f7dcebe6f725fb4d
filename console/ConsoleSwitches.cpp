// The table of the console's switches and the matching of an argument against it.
#include "ConsoleSwitches.h"

#include "AsciiCase.h"

namespace {

// Keeps what is known of each switch in one table row and answers the parser's questions from it.
// FindConsoleSwitch turns an argument into a row, with the joined value if there is one. Once the
// command is known, SwitchBelongsTo tests it against the row's mask and SwitchRefusal words the
// refusal. The masks are built from the enumerators' values: kCommandCheck is 2, so its bit is 1u
// << 2, or 4. The parser indexes its own array by a row's id, so each row needs an id of its own
// below kSwitchCount.
constexpr unsigned Bit(ConsoleCommand command)
{
    return 1u << command;
}

const unsigned kEveryCommand = Bit(kCommandCheck) | Bit(kCommandPreview) | Bit(kCommandRun) |
                               Bit(kCommandRestore) | Bit(kCommandDetect);

// The null at the end is what stops the loop in FindConsoleSwitch; a list without it would be read
// past its end.
const char *const kHelpForms[] = {"--help", "-h", "/?", "-?", nullptr};
// The installer's two spellings of a log file are read as --log.
const char *const kLogForms[] = {"--log", "/log", "/l*v", nullptr};
const char *const kAllUsersForms[] = {"--all-users", nullptr};
const char *const kBackupForms[] = {"--backup", nullptr};
const char *const kForceForms[] = {"--force", nullptr};
const char *const kTrustBackupForms[] = {"--trust-backup", nullptr};
const char *const kStrictForms[] = {"--strict", nullptr};
const char *const kJsonForms[] = {"--json", nullptr};
const char *const kNoiseForms[] = {"--noise", nullptr};
const char *const kOutForms[] = {"--out", nullptr};
// msiexec's, NSIS's and Inno Setup's, as administrators type them out of habit.
const char *const kSilentForms[] = {"/quiet", "/qn", "/s", "/silent", "/verysilent", nullptr};
// The last entry starts with neither "-" nor "/", so it is compared in any case and
// REBOOT=ReallySuppress is accepted. The "=" in it is part of the spelling and not the start of a
// value.
const char *const kHabitForms[] = {"/norestart", "/suppressmsgboxes", "/qb", "/qb-", "/qn+",
                                   "/passive", "reboot=reallysuppress", nullptr};

// Why a command does not take a switch, where its refusal alone does not say it.
struct RefusalReason {
    SwitchId id;
    ConsoleCommand command;
    const char *reason;
};

// A pair that is not listed gets the row's refusal alone, as --json on restore does.
const RefusalReason kRefusalReasons[] = {
    {kSwitchLog, kCommandCheck, "check writes no log"},
    {kSwitchLog, kCommandRestore, "restore writes no log"},
    {kSwitchAllUsers, kCommandCheck, "check reads only the script"},
    {kSwitchAllUsers, kCommandRestore, "restore puts back what the backup names"},
};

// Only the argument is lowered, so a form that does not start with "-" has to be stored in lower
// case to match at all. "/L*V" is lowered and matches "/l*v", while "--LOG" matches nothing.
bool Matches(const std::string &argument, const char *form)
{
    return form[0] == '-' ? argument == form : AsciiLowered(argument) == form;
}

}  // namespace

// In the order their refusals are checked when a line has more than one misplaced switch.
const ConsoleSwitch kConsoleSwitches[kSwitchCount] = {
    {kSwitchHelp, "--help", kHelpForms, false, true, kEveryCommand, "", "", ""},
    {kSwitchLog, "--log", kLogForms, true, false, Bit(kCommandPreview) | Bit(kCommandRun),
     "--log belongs to preview and run", "--log needs a file name",
     "the log file name is longer than 259 characters"},
    {kSwitchAllUsers, "--all-users", kAllUsersForms, false, false,
     Bit(kCommandPreview) | Bit(kCommandRun) | Bit(kCommandDetect) | Bit(kCommandSnapshot),
     "--all-users belongs to preview and run, and to detect and snapshot", "", ""},
    {kSwitchBackup, "--backup", kBackupForms, true, false, Bit(kCommandRun),
     "--backup belongs to run", "--backup needs a folder",
     "the backup folder's name is longer than 259 characters"},
    {kSwitchForce, "--force", kForceForms, false, true, Bit(kCommandRestore),
     "--force belongs to restore", "", ""},
    {kSwitchTrustBackup, "--trust-backup", kTrustBackupForms, false, true, Bit(kCommandRestore),
     "--trust-backup belongs to restore", "", ""},
    {kSwitchStrict, "--strict", kStrictForms, false, true, Bit(kCommandCheck),
     "--strict belongs to check", "", ""},
    {kSwitchJson, "--json", kJsonForms, false, true,
     Bit(kCommandCheck) | Bit(kCommandPreview) | Bit(kCommandRun) | Bit(kCommandDetect) |
         Bit(kCommandDraft),
     "--json belongs to check, preview and run, and to detect and draft", "", ""},
    {kSwitchNoise, "--noise", kNoiseForms, true, false, Bit(kCommandDraft),
     "--noise belongs to draft", "--noise needs a file name",
     "the noise snapshot's name is longer than 259 characters"},
    {kSwitchOut, "--out", kOutForms, true, false, Bit(kCommandDraft), "--out belongs to draft",
     "--out needs a file name", "the output file's name is longer than 259 characters"},
    {kSwitchSilent, "/quiet", kSilentForms, false, true, kEveryCommand, "", "", ""},
    {kSwitchHabit, "/norestart", kHabitForms, false, true, kEveryCommand, "", "", ""},
};

static_assert(sizeof kConsoleSwitches / sizeof kConsoleSwitches[0] == kSwitchCount,
              "one row for each switch");

SwitchMatch FindConsoleSwitch(const std::string &argument)
{
    SwitchMatch match;
    for (const ConsoleSwitch &row : kConsoleSwitches) {
        for (const char *const *form = row.forms; *form != nullptr; ++form) {
            // The bare spelling leaves joined false, which tells TakeSwitch to fetch the value
            // from the next argument.
            if (Matches(argument, *form)) {
                match.row = &row;
                return match;
            }
            // The "=" belongs to the comparison, so "--logfile=x" is not taken for --log. Only
            // this prefix is compared, and the value is cut from the argument itself:
            // "/LOG=C:\Out.txt" matches and keeps the capitals of its path. "--log=" matches with
            // an empty value, which the parser then refuses. A switch without a value has no
            // joined form, so "--json=1" matches no row.
            std::string joined = std::string(*form) + "=";
            if (row.takesValue && argument.size() >= joined.size() &&
                Matches(argument.substr(0, joined.size()), joined.c_str())) {
                match.row = &row;
                match.joined = true;
                match.value = argument.substr(joined.size());
                return match;
            }
        }
    }
    // The row is still null here, and the parser goes on to treat the argument as an unknown
    // option or an operand.
    return match;
}

bool SwitchBelongsTo(const ConsoleSwitch &row, ConsoleCommand command)
{
    // For --backup the mask is 1u << 4, or 16; preview's bit is 8, the two share nothing, and the
    // switch is refused.
    return (row.commands & Bit(command)) != 0;
}

std::string SwitchRefusal(const ConsoleSwitch &row, ConsoleCommand command)
{
    // For --log on check this gives "--log belongs to preview and run; check writes no log".
    std::string text = row.refusal;
    for (const RefusalReason &reason : kRefusalReasons)
        if (reason.id == row.id && reason.command == command)
            text += std::string("; ") + reason.reason;
    return text;
}
