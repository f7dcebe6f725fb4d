// The delivered UninstallConsole.exe driven from outside: its exit codes, its output, every
// outcome an item can have, its rights, its log and its resources, and a preview compared item
// by item with the run that follows it on a prepared installation.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ConsoleProgram.h"
#include "EngineHarness.h"
#include "RestartQueue.h"
#include "TestSupport.h"

namespace {

using consoletest::ConsoleResult;
using consoletest::RunConsole;
using testsupport::Exists;
using testsupport::ScratchFolder;
using testsupport::WriteFile;

// Joins the path without looking whether the file is there, so it also serves the cases that need
// an absent script, such as console\absent.xml. The result is absolute as far as SourceFolder()
// is, and expected messages are built from the same call so that both sides spell the path alike.
std::string Fixture(const std::string &name)
{
    return testsupport::SourceFolder() + "\\tests\\fixtures\\" + name;
}

// A plain, case-sensitive substring search. An empty part is found in whatever text is given, so a
// table row whose expected text were left empty would pass on its exit code alone.
bool Holds(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// One row of the command line table: what the console is given, and the exit code and the piece of
// text it must answer with.
struct CommandLineCase {
    // Becomes the last part of the test's name, so it must differ from the other rows and hold
    // letters, digits or underscores, as GoogleTest demands of parameter names.
    const char *name;
    std::vector<std::string> arguments;
    // 1639 is the Windows installer's code for an invalid command line. In this table check
    // answers 0, 1 for a script with faults or, under --strict, with warnings, and 2 for a script
    // it could not load, while run and preview answer 1 when the script cannot be loaded.
    DWORD exitCode;
    // Expected in standard output, or in standard error when inError.
    std::string text;
    // Chooses the one stream that is searched. The other stream is not checked, but both are
    // printed when the text is not found.
    bool inError;
};

class ConsoleCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

// Both checks are EXPECTs, so a wrong exit code does not hide a wrong message: one failing run
// reports the two together, with the console's output beside them.
TEST_P(ConsoleCommandLine, EndsWithItsCodeAndSaysWhy)
{
    const CommandLineCase &c = GetParam();
    ConsoleResult result = RunConsole(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
    EXPECT_TRUE(Holds(c.inError ? result.err : result.out, c.text))
        << "out: " << result.out << "\nerr: " << result.err;
}

// Rows that prove an argument is accepted point run at an absent script. The answer is then 1 with
// the loading error, where a rejected argument would have given 1639 with the usage text, and
// nothing can be uninstalled by the attempt.
INSTANTIATE_TEST_SUITE_P(
    Lines, ConsoleCommandLine,
    ::testing::Values(
        CommandLineCase{"Help", {"--help"}, 0, "Usage: UninstallConsole.exe COMMAND", false},
        CommandLineCase{"NoCommand", {}, 1639, "no command given", true},
        CommandLineCase{"UnknownCommand", {"uninstall"}, 1639, "unknown command \"uninstall\"",
                        true},
        CommandLineCase{"UnknownOption", {"run", "--quiet"}, 1639,
                        "unknown option --quiet\nUsage: UninstallConsole.exe COMMAND", true},
        CommandLineCase{"UnknownInstallerSwitch", {"run", "/qr"}, 1639,
                        "unknown option /qr\nUsage: UninstallConsole.exe COMMAND", true},
        // The switches an installer takes are accepted: the run goes on to the missing script.
        CommandLineCase{"InstallerSwitches",
                        {"run", "/quiet", "/qn", "/norestart", Fixture("console\\absent.xml")}, 1,
                        "absent.xml: An error occured while loading", true},
        CommandLineCase{"InstallersHabitualSwitches",
                        {"run", "/S", "/SILENT", "/verysilent", "/SuppressMsgBoxes", "/NORESTART",
                         "/qb", "/qb-", "/qn+", "/passive", "REBOOT=ReallySuppress",
                         Fixture("console\\absent.xml")},
                        1, "absent.xml: An error occured while loading", true},
        CommandLineCase{"CheckClean", {"check", Fixture("console\\clean-views.xml")}, 0,
                        "clean-views.xml: no problems found", false},
        // The documentation's smallest script and the sample pass, --strict too: their notes
        // fail nothing.
        CommandLineCase{"CheckMinimalExample",
                        {"check", "--strict",
                         testsupport::SourceFolder() + "\\docs\\examples\\minimal.xml"},
                        0, "minimal.xml: 0 errors and ", false},
        CommandLineCase{"CheckSampleScript",
                        {"check", "--strict", testsupport::SourceFolder() + "\\config.xml"}, 0,
                        "config.xml: 0 errors and ", false},
        CommandLineCase{"CheckFault", {"check", Fixture("console\\opcode-case.xml")}, 1,
                        "opcode-case.xml:20: error: op_code \"Del_file\"", false},
        CommandLineCase{"CheckNoteOnly", {"check", Fixture("console\\branch-missing.xml")}, 0,
                        "branch-missing.xml:12: note: version version1 has no <win_9x> branch",
                        false},
        CommandLineCase{"CheckNoteStrict",
                        {"check", "--strict", Fixture("console\\branch-missing.xml")}, 0,
                        "branch-missing.xml: 0 errors and 2 notes found", false},
        CommandLineCase{"CheckWarning", {"check", Fixture("console\\shortcut-without-rel-target.xml")},
                        0,
                        "shortcut-without-rel-target.xml:30: warning: item <shortcut> in "
                        "<shortcuts> has no rel_target",
                        false},
        CommandLineCase{"CheckWarningStrict",
                        {"check", "--strict", Fixture("console\\shortcut-without-rel-target.xml")},
                        1, "shortcut-without-rel-target.xml: 0 errors, 1 warning and 1 note found",
                        false},
        CommandLineCase{"CheckUnparsable", {"check", Fixture("script-syntax-error.xml")}, 2,
                        Fixture("script-syntax-error.xml") + ":5:5: error: mismatched tag\n",
                        true},
        CommandLineCase{"CheckMissing", {"check", Fixture("console\\absent.xml")}, 2,
                        Fixture("console\\absent.xml") + ": not found\n", true},
        CommandLineCase{"CheckMissingFolder", {"check", Fixture("absent\\config.xml")}, 2,
                        Fixture("absent\\config.xml") + ": not found\n", true},
        CommandLineCase{"CheckFolder", {"check", Fixture("console")}, 2,
                        Fixture("console") + ": cannot be read: ", true},
        CommandLineCase{"CheckMissingJson", {"check", "--json", Fixture("console\\absent.xml")},
                        2, "\"loaded\": false,\n  \"loadError\": \"not found\",\n  \"strict\"",
                        false},
        CommandLineCase{"CheckUnparsableJson",
                        {"check", "--json", Fixture("script-syntax-error.xml")}, 2,
                        "\"loadError\": \"error: mismatched tag\",\n  \"line\": 5,\n  "
                        "\"column\": 5,",
                        false},
        CommandLineCase{"RunMissing", {"run", Fixture("console\\absent.xml")}, 1,
                        Fixture("console\\absent.xml") +
                            ": An error occured while loading the configuration script\nUnable "
                            "to load file (error #2: Input/Output error)",
                        true},
        CommandLineCase{"PreviewMissing", {"preview", Fixture("console\\absent.xml")}, 1,
                        Fixture("console\\absent.xml") +
                            ": An error occured while loading the configuration script\n",
                        true}),
    [](const ::testing::TestParamInfo<CommandLineCase> &testInfo) {
        // Without this generator GoogleTest would number the rows, and a failure would read
        // Lines/ConsoleCommandLine.EndsWithItsCodeAndSaysWhy/7 instead of ending in the row's
        // name.
        return std::string(testInfo.param.name);
    });

// A script that is there but held open by another program: the check says the system's why,
// never that it is missing.
TEST(ConsoleCheck, AScriptThatCannotBeReadSaysWhyInTheSystemsWords)
{
    ScratchFolder folder("console-check-locked");
    std::string script = folder / "config.xml";
    WriteFile(script, "<product/>");
    // The third argument, the share mode, is 0: while this handle is open, another program's
    // attempt to open the file ends with a sharing violation. The script is there the whole time,
    // which separates this case from "not found".
    HANDLE held = CreateFileA(script.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ConsoleResult result = RunConsole({"check", script});
    // The handle must stay open until the console has ended and be closed before the scratch
    // folder goes, since an open file would keep the folder from being deleted. Closing it ahead
    // of the checks covers both.
    CloseHandle(held);
    EXPECT_EQ(result.exitCode, 2u) << result.err;
    char text[512] = {};
    // Asks the system for its own text for the error instead of spelling it out, so the test holds
    // in whatever language Windows speaks. The buffer starts zeroed, so a failed call leaves an
    // empty text and the comparison below fails.
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   ERROR_SHARING_VIOLATION, 0, text, sizeof text, nullptr);
    std::string expected = script + ": cannot be read: " + text;
    // System messages end in a line break, which the console's single line does not carry in the
    // middle. The loop stops at the latest at the blank after "cannot be read:", so back() is not
    // called on an empty string.
    while (expected.back() == '\n' || expected.back() == '\r')
        expected.pop_back();
    EXPECT_EQ(result.err, expected + "\n");
    EXPECT_EQ(result.out, "");
}

// The sample as it ships, beside the product's own tool it starts: not one finding, notes
// included.
TEST(ConsoleCheck, TheSampleBesideItsToolPassesStrictly)
{
    ScratchFolder folder("console-sample");
    std::string script = folder / "config.xml";
    // The sample is copied because the tool it starts is looked for beside the script. In the
    // source folder that tool may be absent, and the check would then have something to note.
    WriteFile(script, testsupport::ReadFile(testsupport::SourceFolder() + "\\config.xml"));
    // The content is plain text and not a program, so the expected result rests on the file being
    // there under its name, not on its being able to start.
    WriteFile(folder / "CvUnregister.exe", "the product's unregistering tool");
    ConsoleResult result = RunConsole({"check", "--strict", script});
    EXPECT_EQ(result.exitCode, 0u) << result.out << result.err;
    // Compares the whole standard output, not a part of it: a single note more would add a line
    // and change the closing words, even though notes leave the exit code at 0.
    EXPECT_EQ(result.OutLines(), std::vector<std::string>{script + ": no problems found"})
        << result.err;
}

// A one-version script naming the product as the console's rows show it.
std::string ProductScript(const std::string &sections, const std::string &folder = std::string(),
                          const std::string &branch = testsupport::OwnBranch())
{
    // "Product v.1" has to stay the same as the name handed to ExpectedRows(), which builds the
    // rows a run is compared with. An empty folder argument means the script has no element
    // telling the installation folder.
    return testsupport::OneVersionScript(sections, folder, branch, "version1", "Product v.1");
}

// A script in the folder whose one version removes the file; the file is made first.
std::string FileRemovalScript(const ScratchFolder &folder, const std::string &file)
{
    // The file must exist before the console runs, otherwise the item would end as "not found" and
    // not as removed. The caller keeps the ScratchFolder alive as long as it uses the returned
    // path, because the script lies inside it.
    WriteFile(file, "x");
    std::string script = folder / "config.xml";
    WriteFile(script, ProductScript(testsupport::Section("special_files", "del_file",
                                                         testsupport::FileItem(file))));
    return script;
}

// Picks the status rows out of the output by their first field. The tab belongs to the prefix, so
// "Ok\tLoaded configuration file" is taken while a line that merely begins with the letters Ok is
// not. The order of the output is kept.
std::vector<std::string> Rows(const ConsoleResult &result)
{
    std::vector<std::string> rows;
    for (const std::string &line : result.OutLines())
        if (line.compare(0, 3, "Ok\t") == 0 || line.compare(0, 7, "Failed\t") == 0)
            rows.push_back(line);
    return rows;
}

// Builds the rows for a script from FileRemovalScript(): the loading row first, then the engine
// harness's rows for one version. The single 1 among the seven numbers fits that script's single
// del_file item, so a script with other items needs other numbers here.
std::vector<std::string> ExpectedRows(const std::string &name)
{
    std::vector<std::string> rows = {"Ok\tLoaded configuration file"};
    for (const enginetest::StatusRow &row :
         enginetest::VersionRows(name, 0, {0, 0, 1, 0, 0, 0, 0}))
        rows.push_back(std::string(row.ok ? "Ok\t" : "Failed\t") + row.text);
    return rows;
}

// Needs to run with administrator rights: run refuses to work without them, and the log's fifth
// line is expected to confirm them. The test then follows one removed file through the rows, the
// item line, the closing line and the log.
TEST(ConsoleRun, DoneIsZeroWithTheRowsOfTheDialogAndTheLogAskedFor)
{
    ScratchFolder folder("console-run");
    std::string file = folder / "gone.dll";
    std::string script = FileRemovalScript(folder, file);
    std::string log = folder / "run.log";
    ConsoleResult result = RunConsole({"run", script, "--log", log});
    EXPECT_EQ(result.exitCode, 0u) << result.err;
    EXPECT_EQ(Rows(result), ExpectedRows("Product v.1"));
    // A run that succeeds writes nothing to standard error, so a calling program can treat output
    // there as trouble.
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(Exists(file));
    EXPECT_TRUE(Holds(result.out, "\tremoved: file " + file + "\n")) << result.out;
    EXPECT_TRUE(Holds(result.out, "\nNo restart is needed.\n")) << result.out;
    std::string text = testsupport::ReadFile(log);
    EXPECT_TRUE(Holds(text, "DelFile " + file + " returned 0"));
    // The header comes first, then the diagnostic log as it always reads.
    std::vector<std::string> lines = testsupport::SplitLines(text);
    // An ASSERT, because the lines below index lines[0] to lines[5]. With a shorter log they would
    // read past the end of the vector instead of failing.
    ASSERT_GE(lines.size(), 6u) << text;
    EXPECT_EQ(lines[0].compare(0, 26, "---- UninstallConsole run,"), 0) << lines[0];
    EXPECT_EQ(lines[1], "Script: " + script);
    EXPECT_EQ(lines[2].compare(0, 6, "User: "), 0) << lines[2];
    // "User: " is six characters long, so a greater length proves that a name follows it without
    // fixing which account runs the tests.
    EXPECT_GT(lines[2].size(), 6u);
    EXPECT_EQ(lines[3].compare(0, 9, "Windows: "), 0) << lines[3];
    EXPECT_TRUE(Holds(lines[3], "(NT family), 32-bit")) << lines[3];
    EXPECT_EQ(lines[4], "Administrator rights: yes");
    // "hh:mm:ss.mmm [pid] message": the trace follows, as it always reads.
    EXPECT_EQ(lines[5].compare(12, 2, " ["), 0) << lines[5];
}

// The same script as in the run's test, so the item line and the DelFile log line can be expected
// word for word. What tells the two apart is that the file is still there afterwards.
TEST(ConsolePreview, WritesItsLogWhereAskedAndKeepsTheFile)
{
    ScratchFolder folder("console-preview");
    std::string file = folder / "kept.dll";
    std::string script = FileRemovalScript(folder, file);
    std::string log = folder / "preview.log";
    ConsoleResult result = RunConsole({"preview", script, "--log", log});
    EXPECT_EQ(result.exitCode, 0u) << result.err;
    EXPECT_TRUE(Exists(file));
    EXPECT_TRUE(Holds(result.out, "\tremoved: file " + file + "\n")) << result.out;
    // The log shows the run the preview walked, with the result a run would have had.
    EXPECT_TRUE(Holds(testsupport::ReadFile(log), "DelFile " + file + " returned 0"));
}

TEST(ConsoleRun, WithoutLogOptionNoLogIsWritten)
{
    ScratchFolder folder("console-run");
    std::string script = folder / "config.xml";
    // A version without sections is enough: the run ends with 0 and has nothing to remove, so a
    // file ending in .log in the folder could come from logging alone.
    WriteFile(script, ProductScript(""));
    ConsoleResult result = RunConsole({"run", script});
    EXPECT_EQ(result.exitCode, 0u);
    WIN32_FIND_DATAA entry;
    // FindFirstFileA answers INVALID_HANDLE_VALUE when nothing matches the pattern, so the failure
    // value is the wanted result here. A real handle is closed below, because an open search would
    // keep the folder from being deleted.
    HANDLE listing = FindFirstFileA((folder / "*.log").c_str(), &entry);
    EXPECT_EQ(listing, INVALID_HANDLE_VALUE);
    if (listing != INVALID_HANDLE_VALUE)
        FindClose(listing);
}

// The script parses, so the loading row still appears on standard output. The error comes
// afterwards from the empty version list and goes to standard error. The code is 1, as for a
// script that cannot be loaded, and not the 1603 that refused or failed items give.
TEST(ConsoleRun, AScriptLevelErrorIsOneWithItsTextOnStandardError)
{
    ScratchFolder folder("console-run");
    std::string script = folder / "config.xml";
    WriteFile(script, "<product><version_list/></product>");
    ConsoleResult result = RunConsole({"run", script});
    EXPECT_EQ(result.exitCode, 1u);
    EXPECT_EQ(Rows(result), std::vector<std::string>{"Ok\tLoaded configuration file"});
    EXPECT_EQ(result.err, script + ": An error occured while uninstalling the product \nNo "
                                   "versions are supported. Probably a faulty configuration "
                                   "script\n");
}

TEST(ConsoleRun, SomethingLeftForTheRestartIs3010AndNothingRestarts)
{
    ScratchFolder folder("console-run");
    std::string file = folder / "busy.dll";
    std::string script = FileRemovalScript(folder, file);
    // Declared outside the block so that it outlives the held file. The handle is needed while the
    // console runs and is closed right after, which shows that the file is still there because its
    // deletion was put off and not because the test holds it.
    ConsoleResult result;
    {
        restartqueue::CHeldOpen held(file);
        ASSERT_TRUE(held.IsHeld());
        result = RunConsole({"run", script});
    }
    // 3010 is the Windows installer's code for success that needs a restart. The rows are still
    // those of a plain removal: a waiting file counts as Ok there, and the difference shows in the
    // exit code and in the restart list.
    EXPECT_EQ(result.exitCode, 3010u) << result.err;
    EXPECT_EQ(Rows(result), ExpectedRows("Product v.1"));
    EXPECT_TRUE(Holds(result.out, "A restart is needed for:\n\tfile " + file +
                                      " (in use, error 32)\n"))
        << result.out;
    // Queued, not removed: the console never restarts Windows itself.
    EXPECT_TRUE(Exists(file));
    // The whole queue is searched and not compared, since other programs or tests may have put
    // entries of their own into it.
    std::vector<std::string> queued = restartqueue::QueuedDeletes();
    EXPECT_NE(std::find(queued.begin(), queued.end(), file), queued.end());
}

// Returns the output from the line beginning "Summary: " to the end, so the lists of refused,
// failed, kept and waiting items are included. Without such a line the result is empty, and a
// comparison with expected lines fails instead of passing by accident.
std::vector<std::string> SummaryLines(const ConsoleResult &result)
{
    std::vector<std::string> lines = result.OutLines();
    for (size_t index = 0; index < lines.size(); ++index)
        if (lines[index].compare(0, 9, "Summary: ") == 0)
            return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(index),
                                            lines.end());
    return std::vector<std::string>();
}

// One scratch folder and what a case puts in it, alive while the console runs.
struct OutcomeWorld {
    // The case's function fills the world and the test keeps it until the console has ended.
    // Members are destroyed in reverse order, so the held file is let go before the scratch folder
    // is deleted; swapping the two members would leave a locked file in the folder.
    OutcomeWorld() : folder("console-outcome") {}
    ScratchFolder folder;
    std::unique_ptr<restartqueue::CHeldOpen> held;
};

// A case carries a function instead of finished text because the table is built at program start,
// before there is a scratch folder. The function runs inside the test, makes its files there and
// returns sections naming them.
struct OutcomeCase {
    const char *name;
    // The items of the script's sections, made with whatever they need.
    std::function<std::string(OutcomeWorld &)> sections;
    // In this table 0 covers items that were removed, not found or kept, and 1603, the Windows
    // installer's code for a fatal failure, covers an item that was refused or failed. The failure
    // wins when another item also waits for the restart.
    DWORD exitCode;
    // The summary, with $ standing for the scratch folder.
    std::vector<std::string> summary;
};

// GoogleTest calls this when it prints a parameter; without it a failing case would be shown as
// raw bytes. It is found through the argument's type, so it has to stay in the same namespace as
// OutcomeCase.
void PrintTo(const OutcomeCase &each, std::ostream *out)
{
    *out << each.name;
}

// Puts the folder in place of each $ in the text and steps over what it inserted, so a $ inside
// the folder's own path is not replaced again.
std::string Replaced(std::string text, const std::string &folder)
{
    for (size_t at = text.find('$'); at != std::string::npos; at = text.find('$', at + 1)) {
        text.replace(at, 1, folder);
        // With "\tfile $\a" and the folder C:\T, the $ stands at 6 and four characters take its
        // place. Position 6 moves on to 9, the last inserted character, and the loop searches on
        // from 10.
        at += folder.size() - 1;
    }
    return text;
}

// Closes the summary line of each case in the table below. It holds even where a tool was named
// but absent or unable to start, because the second number counts tools that did start.
const char kNoneCarriedOut[] = "(0 processes stopped, 0 tools started)";

const OutcomeCase kOutcomeCases[] = {
    {"NothingThereIsNoFailure",
     [](OutcomeWorld &w) {
         // One item for each of five sections, with nothing behind them, which makes the 5 in the
         // summary. The process and the key get unique names so that something left on the machine
         // cannot match them by chance.
         return testsupport::Section("exec_tools", "exec_tool",
                      "<t tool_name=\"Absent.exe\" cmd_line=\"\" wait=\"yes\"/>") +
                testsupport::Section("kill_processes", "kill_process",
                      "<p target_name=\"" + testsupport::UniqueName("Absent") + ".exe\"/>") +
                testsupport::Section("special_files", "del_file", testsupport::FileItem(w.folder / "absent.dll")) +
                testsupport::Section("special_folders", "del_folder", testsupport::FolderItem(w.folder / "Absent")) +
                testsupport::Section("reg_keys", "del_regkey",
                      "<k name=\"HKCU\\Software\\" + testsupport::UniqueName("Absent") + "\"/>");
     },
     0,
     {std::string("Summary: 0 removed, 0 waiting for the restart, 5 not found, 0 refused, "
                  "0 failed ") + kNoneCarriedOut,
      "No restart is needed."}},
    {"RemovedIsDone",
     [](OutcomeWorld &w) {
         WriteFile(w.folder / "gone.dll", "x");
         return testsupport::Section("special_files", "del_file", testsupport::FileItem(w.folder / "gone.dll"));
     },
     0,
     {std::string("Summary: 1 removed, 0 waiting for the restart, 0 not found, 0 refused, "
                  "0 failed ") + kNoneCarriedOut,
      "No restart is needed."}},
    {"AProtectedFolderIsRefused",
     [](OutcomeWorld &) {
         // An empty name with the windows_folder keyword resolves to the Windows folder itself,
         // hence the trailing backslash in the expected line. The expected text spells C:\windows,
         // so the case relies on Windows being installed there under that spelling.
         return testsupport::Section("special_folders", "del_folder", "<d name=\"\" path=\"windows_folder\"/>");
     },
     1603,
     {std::string("Summary: 0 removed, 0 waiting for the restart, 0 not found, 1 refused, "
                  "0 failed ") + kNoneCarriedOut,
      "Refused:",
      "\tfolder C:\\windows\\ (it is or holds the protected folder; protected: C:\\windows)",
      "No restart is needed."}},
    {"WhatIsThereAndCannotGoFails",
     [](OutcomeWorld &w) {
         // A folder under a name that looks like a file's. The del_file item finds something it
         // cannot delete as a file, which counts as failed and not as "not found".
         testsupport::MakeFolder(w.folder / "Folder.dll");
         return testsupport::Section("special_files", "del_file", testsupport::FileItem(w.folder / "Folder.dll"));
     },
     1603,
     {std::string("Summary: 0 removed, 0 waiting for the restart, 0 not found, 0 refused, "
                  "1 failed ") + kNoneCarriedOut,
      "Failed:", "\tfile $\\Folder.dll (a folder, not a file)", "No restart is needed."}},
    {"AToolThatCannotStartFails",
     [](OutcomeWorld &w) {
         // The file exists, so the tool is not merely absent, but its content is no executable
         // image. Starting it gives error 193, the system's code for an invalid program format,
         // and the item counts as failed with no tool started.
         WriteFile(w.folder / "Broken.exe", "not a program");
         return testsupport::Section("exec_tools", "exec_tool",
                      "<t tool_name=\"Broken.exe\" cmd_line=\"/q\" wait=\"yes\"/>");
     },
     1603,
     {std::string("Summary: 0 removed, 0 waiting for the restart, 0 not found, 0 refused, "
                  "1 failed ") + kNoneCarriedOut,
      "Failed:", "\ttool \"$\\Broken.exe\" /q (error 193)", "No restart is needed."}},
    {"AFailureWinsOverTheRestartAndBothAreTold",
     [](OutcomeWorld &w) {
         WriteFile(w.folder / "busy.dll", "x");
         // Taken after the file is written and kept in the world, so the file is in use when the
         // console reaches it. The item waits for the restart while the refused folder decides the
         // exit code, and the line "No restart is needed." must not appear.
         w.held.reset(new restartqueue::CHeldOpen(w.folder / "busy.dll"));
         return testsupport::Section("special_files", "del_file", testsupport::FileItem(w.folder / "busy.dll")) +
                testsupport::Section("special_folders", "del_folder", "<d name=\"\" path=\"windows_folder\"/>");
     },
     1603,
     {std::string("Summary: 0 removed, 1 waiting for the restart, 0 not found, 1 refused, "
                  "0 failed ") + kNoneCarriedOut,
      "Refused:",
      "\tfolder C:\\windows\\ (it is or holds the protected folder; protected: C:\\windows)",
      "A restart is needed for:", "\tfile $\\busy.dll (in use, error 32)"}},
    {"AFolderKeptForWhatItHoldsIsNoFailure",
     [](OutcomeWorld &w) {
         testsupport::MakeFolder(w.folder / "Vendor");
         // An empty subfolder is enough to make Vendor count as not empty. Vendor's item then
         // falls under none of the five counts of the summary line and is told in the list of kept
         // folders instead.
         testsupport::MakeFolder(w.folder / "Vendor\\Other");
         return testsupport::Section(
             "special_folders", "del_folder",
             testsupport::Element("d", {{"name", w.folder / "Vendor"}, {"path", ""},
                                        {"if_empty", "yes"}}));
     },
     0,
     {std::string("Summary: 0 removed, 0 waiting for the restart, 0 not found, 0 refused, "
                  "0 failed ") + kNoneCarriedOut,
      "Kept, not empty:", "\tfolder $\\Vendor (not empty: it holds Other)",
      "No restart is needed."}},
    {"AFolderKeptAndThenRemovedIsNotListedAsKept",
     [](OutcomeWorld &w) {
         testsupport::MakeFolder(w.folder / "Vendor");
         testsupport::MakeFolder(w.folder / "Vendor\\Product");
         // The same item is used before and after the one for Product. The first time Vendor still
         // holds Product and is kept; then Product goes; the second time Vendor is empty and goes
         // too. That makes two removed, and the list of kept folders tells how things ended, not
         // the passing state.
         std::string vendor = testsupport::Element(
             "d", {{"name", w.folder / "Vendor"}, {"path", ""}, {"if_empty", "yes"}});
         return testsupport::Section(
             "special_folders", "del_folder",
             vendor + testsupport::FolderItem(w.folder / "Vendor\\Product") + vendor);
     },
     0,
     {std::string("Summary: 2 removed, 0 waiting for the restart, 0 not found, 0 refused, "
                  "0 failed ") + kNoneCarriedOut,
      "No restart is needed."}},
};

class ConsoleOutcomes : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(ConsoleOutcomes, TheSummaryCountsAndNamesAndTheExitCodeFollows)
{
    const OutcomeCase &c = GetParam();
    OutcomeWorld world;
    std::string script = world.folder / "config.xml";
    // Calling sections() also creates the files and takes the handles the case needs, so it has to
    // happen before the console starts, with a world that stays alive to the end of the test.
    WriteFile(script, ProductScript(c.sections(world)));
    ConsoleResult result = RunConsole({"run", script});
    EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
    std::vector<std::string> expected;
    for (const std::string &line : c.summary)
        expected.push_back(Replaced(line, world.folder.Path()));
    EXPECT_EQ(SummaryLines(result), expected) << result.out;
    // Refused and failed items are told in the summary on standard output. Standard error stays
    // empty even when the exit code is 1603, since the script itself was carried through.
    EXPECT_EQ(result.err, "");
}

INSTANTIATE_TEST_SUITE_P(Items, ConsoleOutcomes, ::testing::ValuesIn(kOutcomeCases),
                         [](const ::testing::TestParamInfo<OutcomeCase> &testInfo) {
                             return std::string(testInfo.param.name);
                         });

TEST(ConsoleRights, RunWithoutAdministratorRightsIsFiveAndChangesNothing)
{
    ScratchFolder folder("console-rights");
    std::string file = folder / "kept.dll";
    std::string script = FileRemovalScript(folder, file);
    std::string log = folder / "run.log";
    // FileRemovalScript() has made the file, so a run with enough rights would delete it. 5 is the
    // system's code for access denied.
    ConsoleResult run = consoletest::RunConsoleUnelevated({"run", script, "--log", log});
    EXPECT_EQ(run.exitCode, 5u) << run.out << run.err;
    EXPECT_TRUE(Holds(run.err, "run needs administrator rights")) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(Exists(file));
    // Not even the log that was asked for is created: the refusal leaves no trace on disk, and its
    // only word is on standard error.
    EXPECT_FALSE(Exists(log));

    // Reading the script and foretelling the run need no rights.
    ConsoleResult check = consoletest::RunConsoleUnelevated({"check", script});
    // The unelevated check is compared with an elevated one of the same script and not with a
    // fixed text, so the test states just what matters here: rights make no difference to what
    // check finds.
    ConsoleResult elevatedCheck = RunConsole({"check", script});
    EXPECT_EQ(check.exitCode, elevatedCheck.exitCode) << check.err;
    EXPECT_EQ(check.out, elevatedCheck.out);
    EXPECT_TRUE(Holds(check.out, ": 1 error and ")) << check.out;
    ConsoleResult preview = consoletest::RunConsoleUnelevated({"preview", script});
    EXPECT_EQ(preview.exitCode, 0u) << preview.err;
    EXPECT_TRUE(Holds(preview.out, "\tremoved: file " + file + "\n")) << preview.out;
    EXPECT_TRUE(Exists(file));
}

TEST(ConsoleRights, The9xFamilyHasNoRightsToLack)
{
    ScratchFolder folder("console-rights");
    std::string file = folder / "gone.dll";
    WriteFile(file, "x");
    std::string script = folder / "config.xml";
    WriteFile(script, ProductScript(testsupport::Section("special_files", "del_file",
                                                         testsupport::FileItem(file)),
                                    "", "win_9x"));
    // The program runs as a copy in the scratch folder under the 9x family, so the script has a
    // win_9x branch to match. The launch without rights is the one that ends with 5 on the NT
    // family; here it has to end with 0 and the file gone.
    consoletest::CNineXConsole nineX(folder.Path());
    ConsoleResult run = consoletest::RunConsoleUnelevated({"run", script}, nineX.Path());
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_FALSE(Exists(file));
}

// Reads one string from a program's version resource. When it cannot, it returns a text in angle
// brackets instead of failing, so a comparison shows in its message whether the whole resource or
// just the one name was absent.
std::string VersionText(const std::string &program, const char *name)
{
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(program.c_str(), &ignored);
    // The size may be 0 when the program has no version resource. The test for 0 comes first in
    // the condition below, so the empty block is not handed to GetFileVersionInfoA.
    std::vector<char> block(size);
    if (size == 0 || !GetFileVersionInfoA(program.c_str(), 0, size, block.data()))
        return "<no version resource>";
    char *text = nullptr;
    UINT length = 0;
    // The path names one particular language and code page block. Strings stored under another
    // block are not found and end in the "<no ...>" text, so both programs have to keep their
    // strings in this one.
    std::string path = std::string("\\StringFileInfo\\040904E4\\") + name;
    if (!VerQueryValueA(block.data(), path.c_str(), reinterpret_cast<void **>(&text), &length) ||
        text == nullptr)
        return "<no " + std::string(name) + ">";
    // VerQueryValueA points text into block, which ends with this function. Returning a
    // std::string copies the characters before the block goes.
    return text;
}

std::string ManifestOf(const std::string &program)
{
    // Loaded as a data file, the program is mapped for its resources and none of its code runs. A
    // program that cannot be loaded gives an empty manifest, and the searches for a level in it
    // then fail.
    HMODULE module = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr)
        return std::string();
    std::string text;
    // Type 24 is the manifest resource type and 1 the identifier under which a program carries the
    // manifest Windows reads when starting it.
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    // The resource's memory belongs to the loaded module and needs no release of its own. The text
    // has to be copied out before FreeLibrary, after which the pointer would be invalid.
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    if (loaded != nullptr)
        text.assign(static_cast<const char *>(LockResource(loaded)), SizeofResource(module, found));
    FreeLibrary(module);
    return text;
}

TEST(ConsoleResources, ItCarriesTheProductsVersionAndAsksForNoElevation)
{
    std::string console = consoletest::DeliveredConsole();
    // The tool is expected in the same folder as the delivered console, so the version strings
    // compared below come from programs delivered together.
    std::string tool = console.substr(0, console.rfind('\\')) + "\\UninstallTool.exe";
    EXPECT_EQ(VersionText(console, "OriginalFilename"), "UninstallConsole.exe");
    EXPECT_EQ(VersionText(console, "ProductVersion"), VersionText(tool, "ProductVersion"));
    EXPECT_EQ(VersionText(console, "ProductName"), VersionText(tool, "ProductName"));
    EXPECT_EQ(VersionText(console, "CompanyName"), VersionText(tool, "CompanyName"));
    EXPECT_EQ(VersionText(console, "LegalCopyright"), VersionText(tool, "LegalCopyright"));
    std::string manifest = ManifestOf(console);
    EXPECT_TRUE(Holds(manifest, "level=\"asInvoker\"")) << manifest;
    // The console must start without a rights prompt, so that check and preview work for an
    // ordinary user; run looks at its rights itself and ends with 5. The tool's manifest, by
    // contrast, demands the rights before it starts.
    EXPECT_FALSE(Holds(manifest, "requireAdministrator"));
    EXPECT_TRUE(Holds(ManifestOf(tool), "level=\"requireAdministrator\""));
}

// A demo installation of one version: files, a tree, a folder with a file in use, shortcuts,
// registry keys and values, a running process and a tool beside the script.
// The family the console program runs as: the NT family, or the 9x family through a copy
// that Wine runs as Windows 98.
enum Family { kNtFamily, kNineXFamily };

// GoogleTest builds a new object for each test and family, so each gets its own folder, key names
// and agent name. The constructor prepares the installation and writes config.xml, the tests start
// the agent and hold files as they need, and the destructor stops the agent before the members
// clean up.
class PreparedInstallation : public ::testing::TestWithParam<Family> {
protected:
    PreparedInstallation()
        : root_("console-install"),
          unique_(testsupport::UniqueName("CvConsole")),
          product_(root_ / "Product"),
          links_(root_ / "Links"),
          productRoot_(HKEY_CURRENT_USER, "Software\\" + unique_),
          productKey_(HKEY_CURRENT_USER, "Software\\" + unique_ + "\\1.0"),
          settingsKey_(HKEY_CURRENT_USER, "Software\\" + unique_ + "\\Settings"),
          runKey_(HKEY_CURRENT_USER, "Software\\" + unique_ + "Run")
    {
        // Parents are made before what lies in them. The files below are then written into these
        // folders, so the folders have to come first.
        testsupport::MakeFolder(product_);
        testsupport::MakeFolder(product_ + "\\Data");
        testsupport::MakeFolder(product_ + "\\Data\\Sub");
        testsupport::MakeFolder(product_ + "\\Logs");
        testsupport::MakeFolder(links_);
        for (const char *name : {"Product.exe", "Core.dll", "Held.dll", "readme.txt",
                                 "Data\\a.dat", "Data\\b.dat", "Data\\Sub\\c.dat", "Logs\\x.log",
                                 "Logs\\busy.log"})
            WriteFile(product_ + "\\" + name, name);
        // Two shortcuts in the same folder with different targets. The script's item names
        // Product.exe, so Product.lnk has to go and Other.lnk has to stay, which shows that a
        // search for a target does not empty the folder.
        testsupport::MakeShortcut(links_ + "\\Product.lnk", product_ + "\\Product.exe");
        testsupport::MakeShortcut(links_ + "\\Other.lnk", root_ / "Other.exe");
        // The script's app_path element reads this value, so product_ reaches the console through
        // the registry alone. Without it the items with path="app_path" would have no folder to
        // resolve to.
        productKey_.SetString("InstallDir", product_);
        settingsKey_.SetString("Colour", "red");
        runKey_.SetString("ProductTray", "tray.exe");
        // A neighbour of ProductTray in the same key. The main test checks that it is still there
        // after the run, so that removing one value is not confused with removing the key.
        runKey_.SetString("Unrelated", "keep.exe");

        CopyFileA((testsupport::TestBinFolder() + "\\ExecToolProbe.exe").c_str(),
                  (root_ / "CvCleanup.exe").c_str(), FALSE);
        probeRecord_ = root_ / "probe.txt";
        // A child process gets this environment by default, and so does the tool the console
        // starts. The tests take the existence of the record file as the sign that the tool ran:
        // absent after a preview, present after a run. It has to be set before the console is
        // started.
        SetEnvironmentVariableA("EXEC_TOOL_PROBE_RECORD", probeRecord_.c_str());
        // The kill_process item finds its process by name, so the name must be this test's own.
        // With a shared name a run could stop the agent of another test going on at the same time.
        agentName_ = unique_ + "Agent.exe";
        agent_ = root_ / agentName_;
        CopyFileA((testsupport::TestBinFolder() + "\\SleepyProcess.exe").c_str(), agent_.c_str(),
                  FALSE);

        // Made for the 9x family alone. nineX_ stays null otherwise, and Console() reads that as
        // the sign to pass no program path of its own.
        if (GetParam() == kNineXFamily)
            nineX_.reset(new consoletest::CNineXConsole(root_.Path()));
        std::string key = "HKCU\\Software\\" + unique_;
        using testsupport::Element;
        using testsupport::Section;
        // One script that meets many outcomes: a tool, a process, files that go, wait or are not
        // found (Missing.dll is not created), two folders, a shortcut search, a key and a value.
        // readme.txt is named nowhere, so it has to survive the run.
        std::string sections =
            Section("exec_tools", "exec_tool",
                    "<tool tool_name=\"CvCleanup.exe\" cmd_line=\"/quiet\" wait=\"yes\"/>") +
            Section("kill_processes", "kill_process", Element("p", {{"target_name", agentName_}})) +
            Section("special_files", "del_file",
                    "<f name=\"Product.exe\" path=\"app_path\"/>"
                    "<f name=\"Core.dll\" path=\"app_path\"/>"
                    "<f name=\"Held.dll\" path=\"app_path\"/>"
                    "<f name=\"Missing.dll\" path=\"app_path\"/>") +
            Section("special_folders", "del_folder",
                    "<d name=\"Data\" path=\"app_path\"/><d name=\"Logs\" path=\"app_path\"/>") +
            Section("shortcuts", "del_shortcut",
                    Element("s", {{"path", links_},
                                  {"target_name", "Product.exe"},
                                  {"rel_target", "app_path"}})) +
            Section("reg_keys", "del_regkey", Element("k", {{"name", key + "\\Settings"}})) +
            Section("reg_values", "del_regvalue",
                    Element("v", {{"key_path", key + "Run"}, {"name", "ProductTray"}}));
        WriteFile(root_ / "config.xml",
                  ProductScript(sections,
                                testsupport::Element("app_path", {{"key", key + "\\1.0"},
                                                                  {"name", "InstallDir"}}),
                                GetParam() == kNineXFamily ? "win_9x" : "win_nt"));
    }

    ConsoleResult Console(const std::vector<std::string> &arguments)
    {
        // Waits up to two minutes for the console. An empty path leaves the choice of program to
        // RunConsole(), while the 9x family passes its own copy.
        return RunConsole(arguments, 120000, nineX_ ? nineX_->Path() : std::string());
    }

    // What waits for the restart where the console program's family keeps it.
    std::vector<std::string> Queued() const
    {
        // The NT family keeps pending deletions in the system's restart list, the 9x family in
        // wininit.ini. Looking in the wrong one would find no waiting file, so the choice follows
        // the family the console ran as, not the one the test itself runs as.
        return GetParam() == kNineXFamily ? restartqueue::WininitDeletes()
                                          : restartqueue::PendingDeletes();
    }

    // Runs before the members are destroyed, which the order needs: the agent's program file lies
    // in root_, and Windows does not delete the file of a running program. Ending the process and
    // waiting up to five seconds for it lets the folder go.
    ~PreparedInstallation() override
    {
        // Null in a test that did not start the agent. If the console has already stopped it, the
        // handle is still valid: TerminateProcess then has no effect, the wait returns at once and
        // the handle is closed as usual.
        if (agentProcess_ != nullptr) {
            TerminateProcess(agentProcess_, 0);
            WaitForSingleObject(agentProcess_, 5000);
            CloseHandle(agentProcess_);
        }
        // A null value deletes the variable, so programs started by later tests in this process do
        // not write to a record in a folder that is gone.
        SetEnvironmentVariableA("EXEC_TOOL_PROBE_RECORD", nullptr);
    }

    // An ASSERT in here leaves this function but not the calling test. Callers that depend on the
    // agent therefore assert AgentRunning() next: a failed start leaves the handle null, for which
    // the wait reports a failure and AgentRunning() gives false.
    void StartAgent()
    {
        PROCESS_INFORMATION process = {};
        ASSERT_TRUE(testsupport::StartProcess("\"" + agent_ + "\"", process));
        CloseHandle(process.hThread);
        agentProcess_ = process.hProcess;
        // Gives the process half a second to come up before the console looks for it by name.
        Sleep(500);
    }

    bool AgentRunning() const
    {
        // A timeout of 0 only asks and does not wait. A running process answers WAIT_TIMEOUT; one
        // that has ended is signalled and gives another value.
        return WaitForSingleObject(agentProcess_, 0) == WAIT_TIMEOUT;
    }

    // Everything the test prepared that a run could remove.
    std::vector<std::string> PreparedPaths() const
    {
        // Lists folders as well as the files in them, so the main test can tell a folder that went
        // from one that merely lost its content. Paths the script does not name, such as
        // readme.txt and Other.lnk, are included to catch a removal nobody asked for.
        std::vector<std::string> paths;
        for (const char *name : {"Product.exe", "Core.dll", "Held.dll", "readme.txt", "Data",
                                 "Data\\a.dat", "Data\\b.dat", "Data\\Sub", "Data\\Sub\\c.dat",
                                 "Logs", "Logs\\x.log", "Logs\\busy.log"})
            paths.push_back(product_ + "\\" + name);
        paths.push_back(links_ + "\\Product.lnk");
        paths.push_back(links_ + "\\Other.lnk");
        return paths;
    }

    // The order of these members counts. They are initialised from top to bottom, and product_,
    // links_ and the keys are built from root_ and unique_; they are destroyed from bottom to top,
    // so the keys below productRoot_ go before it and the folder goes after them.
    ScratchFolder root_;
    std::string unique_;
    std::string product_;
    std::string links_;
    // Goes last, with whatever the run left below it.
    testsupport::ScratchKey productRoot_;
    testsupport::ScratchKey productKey_;
    testsupport::ScratchKey settingsKey_;
    testsupport::ScratchKey runKey_;
    std::string probeRecord_;
    std::string agentName_;
    std::string agent_;
    // The handle of the agent StartAgent() started, owned by this object. It stays open after the
    // process has ended, which lets AgentRunning() tell that it was stopped.
    HANDLE agentProcess_ = nullptr;
    restartqueue::CWininitBackup wininit_;
    std::unique_ptr<consoletest::CNineXConsole> nineX_;
};

// The item lines under the rows, up to the summary, without the preview's notes on folder
// keywords and installation folders, which a run does not print.
std::vector<std::string> ItemLines(const ConsoleResult &result)
{
    // Makes the item lines of a preview and a run comparable. Reading stops at the summary of
    // either kind because the lists below it are indented too and would repeat items that were
    // already taken.
    std::vector<std::string> lines;
    for (const std::string &line : result.OutLines()) {
        if (line.compare(0, 9, "Summary: ") == 0 || line.compare(0, 21, "A run would come to: ") == 0)
            break;
        // One tab is cut off and deeper ones stay, so "\t\tat restart: file X" becomes "\tat
        // restart: file X" and still shows that it belongs inside an item. The notes are known by
        // their words anywhere in the line, so a prepared path must not contain "installation
        // folder" or "win.ini entry".
        if (!line.empty() && line[0] == '\t' && !Holds(line, "win.ini entry") &&
            !Holds(line, "installation folder") && line.compare(0, 16, "\tfolder keyword ") != 0)
            lines.push_back(line.substr(1));
    }
    return lines;
}

// Each rule's refusal, as the preview foretells it and the run then tells it, with the
// protected folder or key it met; the run ends with 1603, and nothing was touched. The console
// runs as a copy of a name of its own: an item naming the delivered program's name would stop
// whichever other test's console came first in the process list.
TEST(ConsoleRefusals, APreviewNamesEachRefusalAsTheRunDoes)
{
    ScratchFolder folder("console-refusals");
    std::string script = folder / "config.xml";
    const std::string consoleName = testsupport::UniqueName("RefusingConsole") + ".exe";
    const std::string console = folder / consoleName;
    // An ASSERT, since without the copy there would be no program to start under the name the
    // script gives to its kill_process item.
    ASSERT_TRUE(CopyFileA(consoletest::DeliveredConsole().c_str(), console.c_str(), FALSE));
    WriteFile(script, ProductScript(
        testsupport::Section("exec_tools", "exec_tool",
                             "<t tool_name=\"..\\Outside.exe\" cmd_line=\"\" wait=\"yes\"/>") +
        testsupport::Section("kill_processes", "kill_process",
                             "<p target_name=\"" + consoleName + "\"/>") +
        testsupport::Section("special_folders", "del_folder",
                             "<d name=\"\" path=\"windows_folder\"/>"
                             "<d name=\"\\\\?\\C:\\windows\" path=\"\"/>"
                             "<d name=\".\" path=\"\"/>") +
        testsupport::Section("reg_keys", "del_regkey", "<k name=\"HKCU\\Software\"/>")));
    char windowsFolder[MAX_PATH] = {};
    GetWindowsDirectoryA(windowsFolder, MAX_PATH);
    const std::string windows = windowsFolder;
    const std::string tools = folder.Path() + "\\";
    // The lines come in the order of the items. Two details follow from empty attributes: the tool
    // has two blanks before its bracket because an empty command line stands between them, and the
    // Windows folder ends in a backslash because an empty name was joined to it.
    const std::vector<std::string> expected = {
        "refused: tool \"" + tools + "..\\Outside.exe\"  (it lies outside the tools folder " +
            tools + ")",
        "refused: process " + consoleName + " (it is this tool's own process)",
        "refused: folder " + windows + "\\ (it is or holds the protected folder; "
            "protected: " + windows + ")",
        std::string("refused: folder \\\\?\\C:\\windows (it is or holds the protected folder; ") +
            "protected: " + windows + ")",
        "refused: folder . (a relative path, which would depend on the current folder)",
        "refused: key HKCU\\Software (it is or holds the protected key; protected: HKCU\\Software)",
    };

    ConsoleResult preview = RunConsole({"preview", script}, 120000, console);
    // A preview that foretells refusals still ends with 0, because it did its own work. The run
    // with the same six lines ends with 1603. Both use the same copied program, so the process
    // item means the program itself in either.
    EXPECT_EQ(preview.exitCode, 0u) << preview.err;
    EXPECT_EQ(ItemLines(preview), expected) << preview.out;
    ConsoleResult run = RunConsole({"run", script}, 120000, console);
    EXPECT_EQ(run.exitCode, 1603u) << run.err;
    EXPECT_EQ(ItemLines(run), expected) << run.out;
    // The key HKCU\Software and the Windows folder were both named for removal. One well-known
    // entry inside each is looked up to show that the refusal came before anything in them was
    // deleted.
    EXPECT_TRUE(testsupport::KeyExists(HKEY_CURRENT_USER, "Software\\Microsoft"));
    EXPECT_TRUE(Exists(windows + "\\win.ini"));
}

// The preview's words on a tool it does not start.
const char kPreviewStartsNoTool[] =
    "a preview starts no tool: what it would change, the lines after it cannot show";

// What the run's lines read where the preview's would: a tool's exit is known only once it ran,
// and the preview's line says it cannot know what the tool changes.
std::vector<std::string> AsTheRunTellsIt(const std::vector<std::string> &previewLines,
                                         const std::string &toolEnd)
{
    // The text to be replaced includes its leading blank and both brackets, so toolEnd has to
    // bring its own blank, as " (exit code 0)" does.
    const std::string unknown = std::string(" (") + kPreviewStartsNoTool + ")";
    std::vector<std::string> lines;
    for (std::string line : previewLines) {
        // Turns 'started: tool "X" /quiet (a preview starts no tool...)' into 'started: tool "X"
        // /quiet (exit code 0)'. Lines of other kinds pass unchanged, so a difference in one of
        // them still fails the comparison with the run.
        if (line.compare(0, 14, "started: tool ") == 0) {
            EXPECT_EQ(line.substr(line.size() - unknown.size()), unknown) << line;
            line = line.substr(0, line.size() - unknown.size()) + toolEnd;
        }
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> SummaryAsTheRunTellsIt(const ConsoleResult &preview)
{
    // Translates the preview's closing lines into the run's words. Lines before the summary are
    // dropped, the headings are exchanged, and the rest, such as the items under a heading, is
    // taken as it stands. Without a summary line the result is empty.
    std::vector<std::string> lines;
    bool inSummary = false;
    for (std::string line : preview.OutLines()) {
        if (line.compare(0, 21, "A run would come to: ") == 0) {
            inSummary = true;
            // The 21 characters of "A run would come to: " are replaced and the counts kept: "A
            // run would come to: 4 removed, ..." reads "Summary: 4 removed, ..." afterwards.
            line = "Summary: " + line.substr(21);
        } else if (line == "A run would need a restart for:") {
            line = "A restart is needed for:";
        } else if (line == "Would be kept, not empty:") {
            line = "Kept, not empty:";
        } else if (line == "A run would not need a restart.") {
            line = "No restart is needed.";
        }
        if (inSummary)
            lines.push_back(line);
    }
    return lines;
}

// Lower case, without a trailing "\": how the restart queue and a listing compare.
std::string Normalized(std::string path)
{
    while (!path.empty() && path[path.size() - 1] == '\\')
        path.erase(path.size() - 1);
    CharLowerBuffA(&path[0], static_cast<DWORD>(path.size()));
    return path;
}

// The 9x family's wininit.ini holds short forms.
bool IsQueued(const std::vector<std::string> &queue, const std::string &path)
{
    // The path is tried as given and in its short form, so one function serves both families. The
    // whole entry has to match; an entry for a file inside the path does not count as the path
    // itself.
    for (const std::string &entry : queue)
        if (Normalized(entry) == Normalized(path) ||
            Normalized(entry) == Normalized(restartqueue::ShortPath(path)))
            return true;
    return false;
}

bool InsideAny(const std::set<std::string> &folders, const std::string &path)
{
    // The backslash is part of the comparison, so C:\P\Data does not contain C:\P\Database, and a
    // folder does not count as lying inside itself. Upper and lower case count as different here,
    // which suits paths built from the same strings.
    for (const std::string &folder : folders)
        if (path.compare(0, folder.size() + 1, folder + "\\") == 0)
            return true;
    return false;
}

// One line read back: "OUTCOME: KIND PATH (DETAIL)", one step further in for what lies inside
// an item; a search's own line names no path.
struct ForetoldLine {
    // The words before the first ": ", such as "removed" or "at restart". Empty when the line has
    // no such separator.
    std::string outcome;
    std::string kind;
    std::string path;
    // For a folder that waits: the files its line says went at once.
    int filesNow = -1;
};

// Takes "at restart: folder C:\P\Logs (1 file and 0 folders removed now; ...)" apart into the
// outcome "at restart", the kind "folder", the path C:\P\Logs and filesNow 1. Parts it cannot find
// stay at their defaults, and callers skip a line with an empty path.
ForetoldLine ReadLine(std::string line)
{
    ForetoldLine read;
    line.erase(0, line.find_first_not_of('\t'));
    // The blank after the colon is part of the search, so the colon of a drive, as in C:\P, does
    // not end the outcome.
    size_t colon = line.find(": ");
    if (colon == std::string::npos)
        return read;
    read.outcome = line.substr(0, colon);
    std::string rest = line.substr(colon + 2);
    size_t blank = rest.find(' ');
    read.kind = rest.substr(0, blank);
    if (read.kind == "shortcuts" || blank == std::string::npos)
        return read;
    std::string path = rest.substr(blank + 1);
    // The path ends at the first " (". A prepared path must therefore not contain a blank followed
    // by a bracket, or it would be cut short and not be found on disk.
    size_t detail = path.find(" (");
    // atoi reads the digits right after the bracket and stops at the blank, giving 3 for "(3 files
    // and 1 folder". For other lines filesNow stays -1, which keeps "no count told" apart from a
    // count of 0.
    if (detail != std::string::npos && read.kind == "folder" && read.outcome == "at restart")
        read.filesNow = atoi(path.c_str() + detail + 2);
    read.path = path.substr(0, detail);
    return read;
}

// The preview and the run have to meet the same machine. The agent, the loaded library and the
// open files are therefore set up first and stay as they are until the run has ended; the
// preview's lines are then checked against fixed text, against the run's lines and against what is
// left on disk.
TEST_P(PreparedInstallation, APreviewChangesNothingAndAgreesItemByItemWithTheRunThatFollows)
{
    StartAgent();
    ASSERT_TRUE(AgentRunning());
    // A library of the product loaded by a program the script does not stop.
    consoletest::CRunningProgram host(root_.Path(), product_ + "\\Data");
    // The library lies in the product's Data folder and is loaded, not merely open. The expected
    // lines therefore carry error 5, access denied, where the open files give error 32, a sharing
    // violation.
    ASSERT_TRUE(host.Started());
    restartqueue::CHeldOpen heldFile(product_ + "\\Held.dll");
    restartqueue::CHeldOpen heldLog(product_ + "\\Logs\\busy.log");
    // Held by programs that share reading and writing: without deletion the file waits, with it
    // the file goes now, on either family.
    restartqueue::CHeldOpen sharedCore(product_ + "\\Core.dll",
                                       FILE_SHARE_READ | FILE_SHARE_WRITE);
    restartqueue::CHeldOpen sharedLog(product_ + "\\Logs\\x.log",
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    // If one of the four files were not held, its item would be removed at once instead of
    // waiting, and the long comparison below would fail without saying why.
    ASSERT_TRUE(heldFile.IsHeld() && heldLog.IsHeld() && sharedCore.IsHeld() &&
                sharedLog.IsHeld());
    // The queue may already hold entries of other programs, so the preview is judged by whether
    // the queue changed and not by whether it is empty.
    std::vector<std::string> queuedBefore = Queued();

    ConsoleResult preview = Console({"preview", root_ / "config.xml"});
    ASSERT_EQ(preview.exitCode, 0u) << preview.err;
    EXPECT_EQ(preview.err, "");

    // Nothing changed.
    for (const std::string &path : PreparedPaths())
        EXPECT_TRUE(Exists(path)) << path;
    EXPECT_TRUE(AgentRunning());
    EXPECT_FALSE(Exists(probeRecord_));
    EXPECT_TRUE(testsupport::KeyExists(HKEY_CURRENT_USER, "Software\\" + unique_ + "\\Settings"));
    EXPECT_TRUE(testsupport::ValueExists(HKEY_CURRENT_USER, "Software\\" + unique_ + "Run",
                                        "ProductTray"));
    EXPECT_EQ(Queued(), queuedBefore);

    // The counts follow from the prepared files. In Data, a.dat, b.dat and Sub\c.dat can go, and
    // Sub with them, which makes 3 files and 1 folder while the library waits. In Logs, x.log can
    // go because its holder shares deletion, and busy.log waits.
    std::vector<std::string> expected = {
        "started: tool \"" + root_.Path() + "\\CvCleanup.exe\" /quiet (" + kPreviewStartsNoTool + ")",
        "stopped: process " + agentName_,
        "removed: file " + product_ + "\\Product.exe",
        "at restart: file " + product_ + "\\Core.dll (in use, error 32)",
        "at restart: file " + product_ + "\\Held.dll (in use, error 32)",
        "not found: file " + product_ + "\\Missing.dll",
        "at restart: folder " + product_ + "\\Data (3 files and 1 folder removed now; " +
            host.Library() + ": in use, error 5)",
        "\tat restart: file " + host.Library() + " (in use, error 5)",
        "at restart: folder " + product_ + "\\Logs (1 file and 0 folders removed now; " +
            product_ + "\\Logs\\busy.log: in use, error 32)",
        "\tat restart: file " + product_ + "\\Logs\\busy.log (in use, error 32)",
        "removed: shortcuts to " + product_ + "\\Product.exe in " + links_,
        "\tremoved: shortcut " + links_ + "\\Product.lnk (to " + product_ + "\\Product.exe)",
        "removed: key HKCU\\Software\\" + unique_ + "\\Settings",
        "removed: value \"ProductTray\" of HKCU\\Software\\" + unique_ + "Run",
    };
    EXPECT_EQ(ItemLines(preview), expected) << preview.out;
    EXPECT_TRUE(Holds(preview.out, "installation folder (from the registry): " + product_));
    // Items are counted, not the indented lines under them. Removed are Product.exe, the shortcut,
    // the key and the value; waiting are Core.dll, Held.dll, Data and Logs; Missing.dll is the one
    // not found. The process and the tool have counts of their own.
    EXPECT_TRUE(Holds(preview.out, "A run would come to: 4 removed, 4 waiting for the restart, "
                                   "1 not found, 0 refused, 0 failed (1 process stopped, 1 tool "
                                   "started)\nA run would need a restart for:\n"))
        << preview.out;

    // The same script under the same conditions, this time for real. 3010 follows from the four
    // waiting items, with no refused or failed item to turn it into 1603.
    ConsoleResult run = Console({"run", root_ / "config.xml"});
    EXPECT_EQ(run.exitCode, 3010u) << run.err;
    EXPECT_EQ(Rows(run), Rows(preview));
    // Item by item, the run did what the preview foretold, and ends as it said it would.
    EXPECT_EQ(ItemLines(run), AsTheRunTellsIt(ItemLines(preview), " (exit code 0)")) << run.out;
    EXPECT_EQ(SummaryLines(run), SummaryAsTheRunTellsIt(preview)) << run.out;
    // A file deleted beside a holder that shares deletion goes as that holder closes it.
    sharedLog.Release();

    // What the preview said would go is gone, what it said would wait is queued, and nothing
    // else the installation holds went.
    std::set<std::string> foretoldGone;
    // Folders and files with an "at restart" line of their own, including the indented ones. They
    // must still exist and be in the queue, and the check of the prepared paths below leaves them
    // out of what a waiting folder has already lost.
    std::set<std::string> foretoldWaiting;
    std::map<std::string, int> removedInWaiting;
    std::vector<std::string> queued = Queued();
    for (const std::string &line : ItemLines(preview)) {
        ForetoldLine read = ReadLine(line);
        // Only what has a place on disk is sorted here. Tools, processes, keys and values are
        // checked separately at the end, and a "shortcuts" line has no path because it stands for
        // the search and not for one file.
        if (read.path.empty() || (read.kind != "file" && read.kind != "folder" &&
                                  read.kind != "shortcut"))
            continue;
        if (read.outcome == "removed")
            foretoldGone.insert(read.path);
        if (read.outcome != "at restart")
            continue;
        EXPECT_TRUE(IsQueued(queued, read.path)) << read.path;
        EXPECT_TRUE(Exists(read.path)) << read.path;
        foretoldWaiting.insert(read.path);
        if (read.filesNow >= 0)
            removedInWaiting[read.path] = read.filesNow;
    }
    // A folder that waits for the restart has had the rest of its files removed now.
    std::map<std::string, int> goneInWaiting;
    // Each prepared path has to be gone exactly when the preview said so. It counts as foretold
    // when it is listed as removed, lies inside something removed, or lies inside a waiting folder
    // without waiting itself. readme.txt and Other.lnk meet none of these and must exist.
    for (const std::string &path : PreparedPaths()) {
        bool foretold = foretoldGone.count(path) != 0 || InsideAny(foretoldGone, path);
        for (const auto &folder : removedInWaiting)
            if (InsideAny({folder.first}, path) && foretoldWaiting.count(path) == 0) {
                // For Data this holds for a.dat, b.dat, Sub and Sub\c.dat. Three of the names have
                // a dot after the last backslash, so three are counted as files, which is the
                // number read from the folder's line; Sub has none and is not counted.
                foretold = true;
                // The line counts the files; the folders inside went with them.
                if (path.find('.', path.rfind('\\')) != std::string::npos)
                    ++goneInWaiting[folder.first];
            }
        EXPECT_EQ(Exists(path), !foretold) << path;
    }
    for (const auto &folder : removedInWaiting)
        EXPECT_EQ(goneInWaiting[folder.first], folder.second) << folder.first;
    EXPECT_FALSE(AgentRunning());
    EXPECT_TRUE(Exists(probeRecord_));
    EXPECT_FALSE(testsupport::KeyExists(HKEY_CURRENT_USER, "Software\\" + unique_ + "\\Settings"));
    EXPECT_FALSE(testsupport::ValueExists(HKEY_CURRENT_USER, "Software\\" + unique_ + "Run",
                                         "ProductTray"));
    EXPECT_TRUE(testsupport::ValueExists(HKEY_CURRENT_USER, "Software\\" + unique_ + "Run",
                                        "Unrelated"));
}

// The product's agent started twice: an item stops the first process of its name, so the
// preview counts the one the run stops, and its lines and summary are the run's, line by line.
TEST_P(PreparedInstallation, APreviewCountsAProcessStartedTwiceAsTheRunStopsIt)
{
    // StartAgent() keeps the handle of the first process. The second is started and closed by the
    // test itself, as the fixture cleans up just one.
    StartAgent();
    PROCESS_INFORMATION second = {};
    ASSERT_TRUE(testsupport::StartProcess("\"" + agent_ + "\"", second));
    CloseHandle(second.hThread);
    Sleep(500);
    ASSERT_TRUE(AgentRunning());
    ASSERT_EQ(WaitForSingleObject(second.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));

    ConsoleResult preview = Console({"preview", root_ / "config.xml"});
    ASSERT_EQ(preview.exitCode, 0u) << preview.err;
    // The preview counts a process as stopped, yet both must still be running, otherwise the run
    // that follows would meet another machine than the one foretold.
    EXPECT_EQ(WaitForSingleObject(second.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    ConsoleResult run = Console({"run", root_ / "config.xml"});
    EXPECT_EQ(Rows(run), Rows(preview));
    EXPECT_EQ(ItemLines(run), AsTheRunTellsIt(ItemLines(preview), " (exit code 0)")) << run.out;
    EXPECT_EQ(SummaryLines(run), SummaryAsTheRunTellsIt(preview)) << preview.out << run.out;
    EXPECT_TRUE(Holds(preview.out, "(1 process stopped, 1 tool started)")) << preview.out;
    Sleep(500);
    bool secondRunning = WaitForSingleObject(second.hProcess, 0) == WAIT_TIMEOUT;
    // Exactly one of the two must have ended. Which one depends on the order of the system's
    // process list, so the test compares the two states with each other and does not name the
    // survivor.
    EXPECT_NE(AgentRunning(), secondRunning) << "one of the two stopped, the other runs on";
    // The second process may be the survivor, and its program lies in the scratch folder, so it is
    // ended here. If the first survived, the destructor ends it.
    if (secondRunning)
        TerminateProcess(second.hProcess, 0);
    CloseHandle(second.hProcess);
}

// Every trap of a shared machine at once: the agent started twice, a vendor folder and key
// holding a sibling product beside this one, named as the documentation advises, and a shortcut
// and a value in the vendor's places that later sections take. The preview's lines, counts, kept list and backup are the run's, and the kept list says
// what holds each place once the run is over.
TEST_P(PreparedInstallation, APreviewAgreesWithTheRunOnAMachineSharedWithASibling)
{
    using testsupport::Element;
    using testsupport::Section;
    StartAgent();
    PROCESS_INFORMATION second = {};
    ASSERT_TRUE(testsupport::StartProcess("\"" + agent_ + "\"", second));
    CloseHandle(second.hThread);
    Sleep(500);
    const std::string vendor = root_ / "Vendor";
    // The empty name comes first and makes the vendor folder itself, in which the other two are
    // then made.
    for (const char *name : {"", "\\Product", "\\Sibling"})
        testsupport::MakeFolder(vendor + name);
    WriteFile(vendor + "\\Product\\shared.dll", "product");
    WriteFile(vendor + "\\Sibling\\sibling.dll", "sibling");
    const std::string vendorKey = "Software\\" + unique_ + "Vendor";
    // Declared before the two keys below it and so destroyed after them: the parent key goes last.
    testsupport::ScratchKey vendorRoot(HKEY_CURRENT_USER, vendorKey);
    testsupport::ScratchKey productKey(HKEY_CURRENT_USER, vendorKey + "\\Product");
    testsupport::ScratchKey siblingKey(HKEY_CURRENT_USER, vendorKey + "\\Sibling");
    productKey.SetString("Path", vendor + "\\Product");
    siblingKey.SetString("Path", vendor + "\\Sibling");
    // This value is still in the vendor key when the key's item is reached, so the key's line
    // tells of 1 subkey and 1 value. The reg_values item takes it later, which is why the closing
    // list speaks of 0 values. The shortcut made next plays the same part for the vendor folder.
    vendorRoot.SetString("ProductShortcut", vendor + "\\Product.lnk");
    testsupport::MakeShortcut(vendor + "\\Product.lnk", product_ + "\\Product.exe");
    const std::string key = "HKCU\\Software\\" + unique_;
    // The script writes reg_keys before shortcuts, while the expected lines below tell of the
    // shortcuts first. The order of work is thus not the order in the script, and the expected
    // lines must not be rearranged to follow it.
    const std::string sections =
        Section("exec_tools", "exec_tool",
                "<tool tool_name=\"CvCleanup.exe\" cmd_line=\"/quiet\" wait=\"yes\"/>") +
        Section("kill_processes", "kill_process", Element("p", {{"target_name", agentName_}})) +
        Section("special_files", "del_file",
                "<f name=\"Product.exe\" path=\"app_path\"/>"
                "<f name=\"Core.dll\" path=\"app_path\"/>") +
        Section("special_folders", "del_folder",
                Element("d", {{"name", vendor + "\\Product"}, {"path", ""}}) +
                    Element("d", {{"name_if_empty", vendor}, {"path", ""}})) +
        Section("reg_keys", "del_regkey",
                Element("k", {{"name", "HKCU\\" + vendorKey + "\\Product"}}) +
                    Element("k", {{"name_if_empty", "HKCU\\" + vendorKey}})) +
        Section("shortcuts", "del_shortcut",
                Element("s", {{"path", vendor},
                              {"target_name", "Product.exe"},
                              {"rel_target", "app_path"}})) +
        Section("reg_values", "del_regvalue",
                Element("v", {{"key_path", key + "Run"}, {"name", "ProductTray"}}) +
                    Element("v", {{"key_path", "HKCU\\" + vendorKey},
                                  {"name", "ProductShortcut"}}));
    WriteFile(root_ / "shared.xml",
              ProductScript(sections,
                            Element("app_path", {{"key", key + "\\1.0"}, {"name", "InstallDir"}}),
                            GetParam() == kNineXFamily ? "win_9x" : "win_nt"));

    ConsoleResult preview = Console({"preview", root_ / "shared.xml"});
    ASSERT_EQ(preview.exitCode, 0u) << preview.err;
    // When its item comes the vendor folder holds the shortcut and the sibling, listed in the
    // order the file system keeps.
    std::string keptFolder = "kept: folder " + vendor + " (not empty: it holds ";
    // keptFolder begins as the start of the line that is sought and is replaced by the whole line
    // when one is found. If none is, it stays unfinished and matches neither of the two wordings
    // allowed below.
    for (const std::string &line : ItemLines(preview))
        if (line.compare(0, keptFolder.size(), keptFolder) == 0)
            keptFolder = line;
    // The line names one entry and counts the rest. Which of the two comes first is up to the file
    // system, so both answers are allowed here, and the one that was found goes into the expected
    // lines.
    EXPECT_TRUE(keptFolder == "kept: folder " + vendor +
                                  " (not empty: it holds Product.lnk and 1 more entry)" ||
                keptFolder == "kept: folder " + vendor +
                                  " (not empty: it holds Sibling and 1 more entry)")
        << keptFolder;
    const std::vector<std::string> expected = {
        "started: tool \"" + root_.Path() + "\\CvCleanup.exe\" /quiet (" +
            kPreviewStartsNoTool + ")",
        "stopped: process " + agentName_,
        "removed: file " + product_ + "\\Product.exe",
        "removed: file " + product_ + "\\Core.dll",
        "removed: folder " + vendor + "\\Product (1 file, 0 folders)",
        keptFolder,
        "removed: shortcuts to " + product_ + "\\Product.exe in " + vendor,
        "\tremoved: shortcut " + vendor + "\\Product.lnk (to " + product_ + "\\Product.exe)",
        "removed: key HKCU\\" + vendorKey + "\\Product",
        "kept: key HKCU\\" + vendorKey + " (not empty: it holds 1 subkey and 1 value)",
        "removed: value \"ProductTray\" of " + key + "Run",
        "removed: value \"ProductShortcut\" of HKCU\\" + vendorKey,
    };
    EXPECT_EQ(ItemLines(preview), expected) << preview.out;
    // What holds each kept place once the run is over: the sibling's.
    const std::vector<std::string> kept = {
        "Would be kept, not empty:",
        "\tfolder " + vendor + " (not empty: it holds Sibling)",
        "\tkey HKCU\\" + vendorKey + " (not empty: it holds 1 subkey and 0 values)",
    };
    std::vector<std::string> foretold = SummaryAsTheRunTellsIt(preview);
    // An ASSERT, because foretold[0] is read next. The 7 removed there are Product.exe, Core.dll,
    // the Product folder, the shortcut, the Product key and the two values; the kept folder and
    // key are in none of the counts.
    ASSERT_FALSE(foretold.empty()) << preview.out;
    EXPECT_EQ(foretold[0], "Summary: 7 removed, 0 waiting for the restart, 0 not found, "
                           "0 refused, 0 failed (1 process stopped, 1 tool started)");
    // The kept list describes the end of the run and not the moment of each item. The shortcut and
    // the value are gone by then, so the folder holds just Sibling and the key just its one
    // subkey.
    EXPECT_TRUE(Holds(preview.out, kept[0] + "\n" + kept[1] + "\n" + kept[2] + "\n"))
        << preview.out;
    const std::string wouldHold = "A backup of this run (run --backup) would hold ";
    std::string content;
    // Cuts away the words before the content and the last character of the line, leaving the bare
    // description of what a backup would hold. The run's own backup line is then expected to begin
    // its description with the same words.
    for (const std::string &line : preview.OutLines())
        if (line.compare(0, wouldHold.size(), wouldHold) == 0)
            content = line.substr(wouldHold.size(), line.size() - wouldHold.size() - 1);
    ASSERT_FALSE(content.empty()) << preview.out;

    const std::string backup = root_ / "backup";
    ConsoleResult run = Console({"run", root_ / "shared.xml", "--backup", backup});
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_EQ(Rows(run), Rows(preview));
    EXPECT_EQ(ItemLines(run), AsTheRunTellsIt(ItemLines(preview), " (exit code 0)")) << run.out;
    std::vector<std::string> told = SummaryLines(run);
    ASSERT_FALSE(told.empty()) << run.out;
    // "Backup in " and ": " together have 12 characters, so the description starts at the length
    // of the path plus 12. The next check looks there for the preview's content followed by ", ";
    // what the run adds after that is not compared.
    EXPECT_EQ(told.back().compare(0, backup.size() + 12, "Backup in " + backup + ": "), 0)
        << run.out;
    EXPECT_EQ(told.back().compare(backup.size() + 12, content.size() + 2, content + ", "), 0)
        << preview.out << run.out;
    // The backup line belongs to a run with --backup and has just been checked on its own. Without
    // it the rest of the closing lines must equal the translated lines of the preview, kept list
    // included.
    told.pop_back();
    EXPECT_EQ(told, foretold) << preview.out << run.out;

    // The sibling's folder, file and key are where they were; the product's are not.
    EXPECT_TRUE(Exists(vendor + "\\Sibling\\sibling.dll"));
    EXPECT_FALSE(Exists(vendor + "\\Product.lnk"));
    EXPECT_FALSE(Exists(vendor + "\\Product\\shared.dll"));
    EXPECT_FALSE(Exists(vendor + "\\Product"));
    // The sibling's key lies under the same vendor key as the product's. The one has to be there
    // and the other gone, as with the two folders above.
    EXPECT_TRUE(siblingKey.Exists());
    EXPECT_FALSE(productKey.Exists());
    Sleep(500);
    bool secondRunning = WaitForSingleObject(second.hProcess, 0) == WAIT_TIMEOUT;
    EXPECT_NE(AgentRunning(), secondRunning) << "one of the two stopped, the other runs on";
    if (secondRunning)
        TerminateProcess(second.hProcess, 0);
    CloseHandle(second.hProcess);
}

// Only previews, with items that reach as far as they can: the whole scratch folder with the
// script and the tool in it, and the whole product key. A preview that carried out just one of its
// items would show in the checks that follow.
TEST_P(PreparedInstallation, APreviewOfAScriptNamingEverythingLeavesEverything)
{
    StartAgent();
    restartqueue::CHeldOpen heldFile(product_ + "\\Held.dll");
    // Taken before the preview, for the comparison at the end. With Held.dll in use a real run
    // would have to queue something, so an unchanged queue says that the preview put nothing off
    // until the restart.
    std::vector<std::string> queuedBefore = Queued();
    std::string branch = GetParam() == kNineXFamily ? "win_9x" : "win_nt";
    std::string key = "HKCU\\Software\\" + unique_;
    using testsupport::Element;
    using testsupport::Section;
    std::string sections =
        Section("exec_tools", "exec_tool",
                "<t tool_name=\"CvCleanup.exe\" cmd_line=\"\" wait=\"no\"/>") +
        Section("kill_processes", "kill_process", Element("p", {{"target_name", agentName_}})) +
        Section("special_files", "del_folder", "<f name=\"\" path=\"app_path\"/>") +
        Section("special_folders", "del_folder", testsupport::FolderItem(root_.Path())) +
        Section("shortcuts", "del_shortcut",
                Element("s", {{"path", links_}, {"target_name", ".exe"}})) +
        Section("reg_keys", "del_regkey", Element("k", {{"name", key}})) +
        Section("reg_values", "del_regvalue",
                Element("v", {{"key_path", key + "Run"}, {"name", "Unrelated"}}));
    WriteFile(root_ / "everything.xml",
              testsupport::OneVersionScript(
                  sections, Element("app_path", {{"key", key + "\\1.0"}, {"name", "InstallDir"}}),
                  branch, "version1", "Everything"));

    ConsoleResult preview = Console({"preview", root_ / "everything.xml"});
    EXPECT_EQ(preview.exitCode, 0u) << preview.err;
    // The held file keeps the whole tree for the restart; the rest would go now.
    EXPECT_TRUE(Holds(preview.out, "\tat restart: folder " + root_.Path() + " (")) << preview.out;
    // The item names the product's top key, which holds 1.0 and Settings. The line foretells its
    // removal, and the InstallDir value below it is looked up afterwards to show that it was not
    // touched.
    EXPECT_TRUE(Holds(preview.out, "\tremoved: key " + key + "\n")) << preview.out;
    for (const std::string &path : PreparedPaths())
        EXPECT_TRUE(Exists(path)) << path;
    // The script lies in the folder it asks to remove, so the preview foretells the loss of the
    // very file it was read from and has to leave that one too.
    EXPECT_TRUE(Exists(root_ / "everything.xml"));
    EXPECT_TRUE(AgentRunning());
    EXPECT_FALSE(Exists(probeRecord_));
    EXPECT_TRUE(testsupport::ValueExists(HKEY_CURRENT_USER, "Software\\" + unique_ + "\\1.0",
                                        "InstallDir"));
    EXPECT_TRUE(testsupport::ValueExists(HKEY_CURRENT_USER, "Software\\" + unique_ + "Run",
                                        "Unrelated"));
    EXPECT_EQ(Queued(), queuedBefore);
}

INSTANTIATE_TEST_SUITE_P(Families, PreparedInstallation,
                         ::testing::Values(kNtFamily, kNineXFamily),
                         [](const ::testing::TestParamInfo<Family> &testInfo) {
                             // Gives the tests names ending in NT and NineX, so a failure shows at
                             // once which family the console ran as.
                             return std::string(testInfo.param == kNtFamily ? "NT" : "NineX");
                         });

}  // namespace
