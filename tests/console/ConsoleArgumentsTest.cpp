// The console companion's command line: commands, the script, --log, the installer's switches,
// help and every refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleArguments.h"

namespace {

// One row of the table: a command line and what the parser must make of it. Rows are filled by
// position, so a new field belongs at the end, with a default; put anywhere else it shifts the
// values of the rows below. The RestoreTrusted row shows the cost of a late field: it writes
// false, the folder and three more false values only to reach trustBackup.
struct ArgumentCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores.
    const char *name;
    // The arguments without the program's name in front: the first element is already a command or
    // an option. An empty list is the line on which nothing was typed.
    std::vector<const char *> line;
    // A refused line gives kCommandNone, even when the command itself was spelled correctly, as in
    // run --frob.
    ConsoleCommand command;
    // Empty when the line names no script. It is also empty for restore, whose one plain argument
    // is a folder and is expected in backup.
    const char *script;
    const char *log;
    // A part of the refusal's text; null when the line is accepted.
    const char *error;
    // From here on the fields have defaults, so a row can end as soon as the rest of its
    // expectations are the plain ones.
    bool allUsers = false;
    // The folder from either of two places: the value of --backup for run, or the plain argument
    // of restore. Both end up in the same parsed field.
    const char *backup = "";
    bool force = false;
    // Accepted with check, preview, run and detect; restore refuses it.
    bool json = false;
    bool strict = false;
    bool trustBackup = false;
};

// Holds no state, as each test needs only its row. The underscore at the end keeps the name apart
// from the parsed type ConsoleArguments, which a fixture of the same name would hide inside this
// namespace.
class ConsoleArguments_ : public ::testing::TestWithParam<ArgumentCase> {};

// All fields are compared for refused lines too, so a refusal has to hand back nothing it had read
// before the mistake. For check --json a.xml b.xml the parser meets --json first and the second
// script later, and json must still come back false.
TEST_P(ConsoleArguments_, ParsesTheLine)
{
    const ArgumentCase &c = GetParam();
    // The count and the pointer describe the arguments alone. A caller that passes main's argv as
    // it stands would have its program name taken for the command.
    ConsoleArguments parsed =
        ParseConsoleArguments(static_cast<int>(c.line.size()), c.line.data());
    EXPECT_EQ(parsed.command, c.command);
    EXPECT_EQ(parsed.scriptPath, c.script);
    EXPECT_EQ(parsed.logPath, c.log);
    EXPECT_EQ(parsed.allUsers, c.allUsers);
    EXPECT_EQ(parsed.backupPath, c.backup);
    EXPECT_EQ(parsed.force, c.force);
    EXPECT_EQ(parsed.json, c.json);
    EXPECT_EQ(parsed.strict, c.strict);
    EXPECT_EQ(parsed.trustBackup, c.trustBackup);
    // Null asks for an exactly empty error. Otherwise a part of the text is enough, so the wording
    // around it can change without touching the table. An empty string in a row would match
    // whatever the parser said, so a refusal needs a real part.
    if (c.error == nullptr)
        EXPECT_EQ(parsed.error, "");
    else
        EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
}

// One character more than the 259 that the refusal names. The rows keep only the pointer from
// c_str(), so the string has to live at namespace scope and outlast the tests; a temporary would
// leave them with a dangling pointer.
const std::string kLongName(260, 'x');

// The rows fix a few rules that are easy to break. Options may stand before or after the command.
// Commands are matched by case, so Run is unknown, while the installer's switches are not: /QN and
// /qn both pass. Help wins over mistakes made earlier on the line. REBOOT=ReallySuppress is
// skipped as a switch, but REBOOT=Force is an ordinary argument: it takes the script's place, and
// the refusal then names s.xml as the unexpected one. /log and /l*v share the value of --log, so
// giving one of them together with --log counts as giving it twice.
INSTANTIATE_TEST_SUITE_P(
    Lines, ConsoleArguments_,
    ::testing::Values(
        ArgumentCase{"CheckAlone", {"check"}, kCommandCheck, "", "", nullptr},
        ArgumentCase{"CheckWithScript", {"check", "C:\\a b\\x.xml"}, kCommandCheck,
                     "C:\\a b\\x.xml", "", nullptr},
        ArgumentCase{"PreviewWithLog", {"preview", "x.xml", "--log", "p.log"}, kCommandPreview,
                     "x.xml", "p.log", nullptr},
        ArgumentCase{"RunLogFirst", {"--log", "r.log", "run"}, kCommandRun, "", "r.log", nullptr},
        ArgumentCase{"RunLogJoined", {"run", "--log=r.log", "s.xml"}, kCommandRun, "s.xml",
                     "r.log", nullptr},
        ArgumentCase{"HelpAlone", {"--help"}, kCommandHelp, "", "", nullptr},
        ArgumentCase{"HelpShort", {"-h"}, kCommandHelp, "", "", nullptr},
        ArgumentCase{"HelpWindowsStyle", {"/?"}, kCommandHelp, "", "", nullptr},
        ArgumentCase{"HelpWinsOverMistakes", {"frob", "--nope", "--help"}, kCommandHelp, "", "",
                     nullptr},
        ArgumentCase{"Nothing", {}, kCommandNone, "", "", "no command given"},
        ArgumentCase{"UnknownCommand", {"remove"}, kCommandNone, "", "",
                     "unknown command \"remove\""},
        ArgumentCase{"CommandCaseMatters", {"Run"}, kCommandNone, "", "", "unknown command"},
        ArgumentCase{"UnknownOption", {"run", "--frob"}, kCommandNone, "", "",
                     "unknown option --frob"},
        ArgumentCase{"RunWithBackup", {"run", "s.xml", "--backup", "D:\\b"}, kCommandRun,
                     "s.xml", "", nullptr, false, "D:\\b"},
        ArgumentCase{"RunWithBackupJoined", {"--backup=D:\\b", "run"}, kCommandRun, "", "",
                     nullptr, false, "D:\\b"},
        ArgumentCase{"BackupWithoutFolder", {"run", "--backup"}, kCommandNone, "", "",
                     "--backup needs a folder"},
        ArgumentCase{"BackupEmptyJoined", {"run", "--backup="}, kCommandNone, "", "",
                     "--backup needs a folder"},
        ArgumentCase{"BackupTwice", {"run", "--backup", "a", "--backup", "b"}, kCommandNone, "",
                     "", "--backup is given twice"},
        ArgumentCase{"BackupTooLong", {"run", "--backup", kLongName.c_str()}, kCommandNone, "",
                     "", "longer than 259"},
        ArgumentCase{"BackupWithPreview", {"preview", "--backup", "b"}, kCommandNone, "", "",
                     "--backup belongs to run"},
        ArgumentCase{"Restore", {"restore", "D:\\b"}, kCommandRestore, "", "", nullptr, false,
                     "D:\\b"},
        ArgumentCase{"RestoreForced", {"--force", "restore", "D:\\b"}, kCommandRestore, "", "",
                     nullptr, false, "D:\\b", true},
        ArgumentCase{"RestoreWithoutFolder", {"restore"}, kCommandNone, "", "",
                     "restore needs the backup folder"},
        ArgumentCase{"RestoreTwoFolders", {"restore", "a", "b"}, kCommandNone, "", "",
                     "unexpected argument \"b\" (one backup folder)"},
        ArgumentCase{"RestoreWithLog", {"restore", "a", "--log", "r.log"}, kCommandNone, "", "",
                     "restore writes no log"},
        ArgumentCase{"RestoreForAllUsers", {"restore", "a", "--all-users"}, kCommandNone, "", "",
                     "--all-users belongs to preview and run"},
        ArgumentCase{"RestoreWithBackup", {"restore", "--backup", "a"}, kCommandNone, "", "",
                     "--backup belongs to run"},
        ArgumentCase{"ForceWithRun", {"run", "--force"}, kCommandNone, "", "",
                     "--force belongs to restore"},
        ArgumentCase{"RestoreTrusted", {"restore", "D:\\b", "--trust-backup"}, kCommandRestore,
                     "", "", nullptr, false, "D:\\b", false, false, false, true},
        ArgumentCase{"TrustWithRun", {"run", "--trust-backup"}, kCommandNone, "", "",
                     "--trust-backup belongs to restore"},
        ArgumentCase{"TwoScripts", {"run", "a.xml", "b.xml"}, kCommandNone, "", "",
                     "unexpected argument \"b.xml\""},
        ArgumentCase{"LogWithoutFile", {"run", "--log"}, kCommandNone, "", "",
                     "--log needs a file name"},
        ArgumentCase{"LogEmptyJoined", {"run", "--log="}, kCommandNone, "", "",
                     "--log needs a file name"},
        ArgumentCase{"LogTwice", {"run", "--log", "a", "--log", "b"}, kCommandNone, "", "",
                     "--log is given twice"},
        ArgumentCase{"LogTooLong", {"run", "--log", kLongName.c_str()}, kCommandNone, "", "",
                     "longer than 259"},
        ArgumentCase{"LogWithCheck", {"check", "--log", "c.log"}, kCommandNone, "", "",
                     "check writes no log"},
        ArgumentCase{"EmptyScript", {"check", ""}, kCommandNone, "", "",
                     "the script name is empty"},
        // The installer's switches: those the console always obeys change nothing, the log
        // ones are --log.
        ArgumentCase{"InstallerQuiet", {"run", "/quiet", "s.xml", "/QN", "/NoRestart"},
                     kCommandRun, "s.xml", "", nullptr},
        ArgumentCase{"InstallerQuietWithCheck", {"/qn", "check"}, kCommandCheck, "", "",
                     nullptr},
        ArgumentCase{"InstallerLog", {"run", "/log", "C:\r.log"}, kCommandRun, "", "C:\r.log",
                     nullptr},
        ArgumentCase{"InstallerVerboseLog", {"preview", "/L*V", "p.log", "s.xml"},
                     kCommandPreview, "s.xml", "p.log", nullptr},
        ArgumentCase{"InstallerLogWithoutFile", {"run", "/l*v"}, kCommandNone, "", "",
                     "--log needs a file name"},
        ArgumentCase{"InstallerLogAndLog", {"run", "/log", "a", "--log", "b"}, kCommandNone, "",
                     "", "--log is given twice"},
        ArgumentCase{"InstallerOtherSwitch", {"run", "/qr"}, kCommandNone, "", "",
                     "unknown option /qr"},
        ArgumentCase{"InstallersSilentSwitches",
                     {"/S", "run", "/SILENT", "/VerySilent", "/SUPPRESSMSGBOXES", "/qb", "/QB-",
                      "/qn+", "/Passive", "REBOOT=ReallySuppress", "s.xml"},
                     kCommandRun, "s.xml", "", nullptr},
        ArgumentCase{"InstallerSwitchesWithRestore", {"restore", "/verysilent", "D:\\b"},
                     kCommandRestore, "", "", nullptr, false, "D:\\b"},
        ArgumentCase{"InnoLogJoined", {"run", "/LOG=C:\\r.log"}, kCommandRun, "", "C:\\r.log",
                     nullptr},
        ArgumentCase{"InnoLogJoinedEmpty", {"run", "/log="}, kCommandNone, "", "",
                     "--log needs a file name"},
        ArgumentCase{"OtherRebootProperty", {"run", "REBOOT=Force", "s.xml"}, kCommandNone, "",
                     "", "unexpected argument \"s.xml\""},
        ArgumentCase{"DetectAlone", {"detect"}, kCommandDetect, "", "", nullptr},
        ArgumentCase{"DetectForAllUsersJson", {"detect", "s.xml", "--all-users", "--json"},
                     kCommandDetect, "s.xml", "", nullptr, true, "", false, true},
        ArgumentCase{"DetectWithLog", {"detect", "--log", "d.log"}, kCommandNone, "", "",
                     "--log belongs to preview and run"},
        ArgumentCase{"DetectWithBackup", {"detect", "--backup", "b"}, kCommandNone, "", "",
                     "--backup belongs to run"},
        ArgumentCase{"DetectTwoScripts", {"detect", "a.xml", "b.xml"}, kCommandNone, "", "",
                     "one script at most"},
        ArgumentCase{"InstallerOtherLogForm", {"run", "/l*", "a.log"}, kCommandNone, "", "",
                     "unknown option /l*"},
        ArgumentCase{"RunForAllUsers", {"run", "--all-users", "s.xml"}, kCommandRun, "s.xml", "",
                     nullptr, true},
        ArgumentCase{"PreviewForAllUsers", {"--all-users", "preview", "--log", "p.log"},
                     kCommandPreview, "", "p.log", nullptr, true},
        ArgumentCase{"AllUsersTwice", {"run", "--all-users", "--all-users"}, kCommandNone, "", "",
                     "--all-users is given twice"},
        ArgumentCase{"AllUsersWithCheck", {"check", "--all-users"}, kCommandNone, "", "",
                     "check reads only the script"},
        ArgumentCase{"CheckJsonStrict", {"check", "--strict", "x.xml", "--json"}, kCommandCheck,
                     "x.xml", "", nullptr, false, "", false, true, true},
        ArgumentCase{"RunJson", {"--json", "run", "--log", "r.log"}, kCommandRun, "", "r.log",
                     nullptr, false, "", false, true, false},
        ArgumentCase{"StrictWithRun", {"run", "--strict"}, kCommandNone, "", "",
                     "--strict belongs to check"},
        ArgumentCase{"RefusedLineKeepsNoSwitch", {"check", "--json", "a.xml", "b.xml"},
                     kCommandNone, "", "", "unexpected argument"},
        ArgumentCase{"JsonWithRestore", {"restore", "C:\\b", "--json"}, kCommandNone, "", "",
                     "--json belongs to check, preview and run"}),
    [](const ::testing::TestParamInfo<ArgumentCase> &testInfo) {
        // Without this function the tests would be numbered, and a failure would not say which
        // line it was about. GoogleTest refuses repeated names, which also catches a row copied
        // without being renamed.
        return std::string(testInfo.param.name);
    });

// Ties the help text to what the parser and the run offer: an option or exit code listed here
// cannot drop out of the help unnoticed. A new one is covered only once it is added to the list.
TEST(ConsoleUsage, NamesEveryCommandAndOption)
{
    std::string usage = ConsoleUsageText();
    // The search respects case and spacing, so /log FILE and /log=FILE are two separate forms and
    // the help has to show both. The numbers are exit codes, among them 3010 when a restart is
    // needed, 1618 when another run is in progress and 1602 for a cancelled run.
    for (const char *word : {"check", "preview", "run", "restore", "--log FILE", "/log FILE",
                             "/l*v FILE", "--all-users", "/quiet", "/qn", "/norestart",
                             "--backup DIR", "--force", "--trust-backup", "--json", "--strict",
                             "--help", "3010", "1603", "1639", "detect", "/SILENT",
                             "/VERYSILENT", "/passive", "REBOOT=ReallySuppress", "/log=FILE",
                             "1618", "1602"})
        EXPECT_NE(usage.find(word), std::string::npos) << word;
}

}  // namespace
