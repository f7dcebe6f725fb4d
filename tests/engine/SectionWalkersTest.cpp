// The seven walkers: which items reach the dispatcher, with which fields, in which order, seen
// through the dispatcher's log lines and through what the real system then lacks.
#include <gtest/gtest.h>

#include <functional>

#include "EngineHarness.h"

using namespace enginetest;
using testsupport::OwnBranch;
using testsupport::Section;
using testsupport::ScratchKey;
using testsupport::KeyExists;
using testsupport::ValueExists;
using testsupport::Exists;
using testsupport::UniqueName;
using testsupport::WriteFile;

namespace {

// Runs small scripts through the whole engine, each holding a single section, and checks the
// version's result rows, the dispatcher's log lines and what is left on disk and in the registry.
// Each test builds its script with OneSectionScript, loads it into a recording engine, starts a
// trace capture and then runs it. DispatchLines cuts the trace down to the lines that stand for
// requests. The fixture lends a scratch folder, which RunCase makes the engine's appPath, and a
// scratch registry key. The order of the names here counts, as OneSectionRows turns it into the
// order of the expected phases.
const char *const kSectionOrder[] = {"exec_tools", "kill_processes", "special_files",
                                     "special_folders", "shortcuts", "reg_keys", "reg_values"};

// A one-version script whose own branch holds only the given section.
std::string OneSectionScript(const std::string &section, const char *opCode,
                             const std::string &items)
{
    // The element v ties the two halves together: its text in version_list, Walked, is the name
    // the rows carry, and the element of the same name under uninstall_information holds the
    // branch.
    return "<corvantis><version_list><v>Walked</v></version_list><uninstall_information><v><" +
           OwnBranch() + ">" + Section(section, opCode, items) + "</" + OwnBranch() +
           "></v></uninstall_information></corvantis>";
}

// Rows of a run in which only that section was there to walk.
std::vector<StatusRow> OneSectionRows(const std::string &section)
{
    // One entry per section in walking order: for special_files the list is 0, 0, 1, 0, 0, 0, 0. A
    // misspelled section would give seven zeros, not an error.
    std::vector<int> phases;
    for (const char *name : kSectionOrder)
        phases.push_back(section == name ? 1 : 0);
    return VersionRows("Walked", 0, phases);
}

// The lines the dispatcher writes for the requests it was handed, in order.
std::vector<std::string> DispatchLines(const testsupport::TraceCapture &trace)
{
    // Lines with any other start are dropped, such as those about skipped items or folders being
    // tried. An op code the dispatcher does not know writes none of these, so such cases expect an
    // empty list.
    static const char *const kPrefixes[] = {"DelFile ",     "DelDir ",      "DelShortcut ",
                                            "DelRegKey ",   "DelRegValue ", "Calling kill process for ",
                                            "CreateProcess(", "Refusing to start "};
    std::vector<std::string> lines;
    // No prefix is the start of another, so a line is taken at most once although the inner loop
    // goes on after a match.
    for (const std::string &line : trace.Lines())
        for (const char *prefix : kPrefixes)
            if (line.compare(0, strlen(prefix), prefix) == 0)
                lines.push_back(line);
    return lines;
}

// One section to run and what must be seen of it. dispatched is the complete list in order, so an
// item that must be skipped is checked by having no line there.
struct WalkCase {
    std::string what;
    std::string section;
    const char *opCode;
    std::string items;
    std::vector<std::string> dispatched;
    // May be null. The lambdas hold the test's locals by reference, so they can be called only
    // while that test is running, as RunCase does.
    std::function<void()> afterwards;
};

// gtest builds a new fixture for each test, so every test has its own folder and key, while the
// cases within one test share them and see what earlier cases removed.
class SectionWalkers : public ::testing::Test {
protected:
    SectionWalkers()
        : folder_("walkers"),
          keyPath_("Software\\" + UniqueName("EngineWalkers")),
          key_(HKEY_CURRENT_USER, keyPath_)
    {
    }

    // A failing ASSERT in here ends only this case: it returns from RunCase, and the caller's loop
    // goes on with the next one.
    void RunCase(const WalkCase &test, const std::string &toolsFolder)
    {
        SCOPED_TRACE(test.what);
        CRecordingEngine run;
        run.engine.SetToolsFolder(toolsFolder.c_str());
        // With neither app_path nor install_folder in the script the folder is kept as it is.
        run.engine.operations.appPath = folder_.Path();
        ASSERT_EQ(1, run.Load(OneSectionScript(test.section, test.opCode, test.items)))
            << run.engine.GetErrorText();
        // Started after loading, so that the lines compared come from the run alone.
        testsupport::TraceCapture trace;
        ASSERT_EQ(1, run.RunAndUnload());
        EXPECT_EQ(OneSectionRows(test.section), run.rows);
        EXPECT_EQ(test.dispatched, DispatchLines(trace));
        if (test.afterwards)
            test.afterwards();
    }

    testsupport::ScratchFolder folder_;
    // Has to stay declared before key_, which is built from it: members are initialized in the
    // order of declaration, not in that of the initializer list.
    std::string keyPath_;
    ScratchKey key_;
};

TEST_F(SectionWalkers, ItemsBecomeRequestsInDocumentOrder)
{
    const std::string dir = folder_.Path();
    for (const char *name : {"one.txt", "two.txt", "three.txt", "four.txt"})
        WriteFile(folder_ / name, name);
    testsupport::MakeFolder(folder_ / "data");
    WriteFile(folder_ / "data\\inside.txt", "x");
    testsupport::MakeFolder(folder_ / "links");
    testsupport::MakeFolder(folder_ / "kept");
    key_.SetString("plain", "1");
    // The value's name is itself a full path, which is what rel_name="app_path" makes of lib.dll.
    key_.SetString(folder_ / "lib.dll", "1");
    key_.SetString("unnamed", "1");
    // Gives Sub a key below it, so the item that removes Sub has to take a whole branch along.
    ScratchKey subKey(HKEY_CURRENT_USER, keyPath_ + "\\Sub\\Deeper");
    const std::string hkcu = "HKCU\\" + keyPath_;
    // A made-up module name, so the request can be seen in the log without any process being
    // ended.
    const std::string killed = UniqueName("NotRunning") + ".exe";

    // The cases run in this order on the same folder and key, and some build on earlier ones: kept
    // must survive the folders case for the next case to remove it. In the first shortcut line the
    // two spaces after DelShortcut enclose the empty shortcut path.
    const std::vector<WalkCase> cases = {
        {"files: the second lacks path and is skipped; element names do not matter, attribute "
         "names ignore case",
         "special_files", "del_file",
         "<file name=\"one.txt\" path=\"app_path\"/><file name=\"two.txt\"/>"
         "<anything NAME=\"" + folder_ / "three.txt" + "\" PATH=\"\"/>",
         {"DelFile " + folder_ / "one.txt" + " returned 0",
          "DelFile " + folder_ / "three.txt" + " returned 0"},
         [&] {
             EXPECT_FALSE(Exists(folder_ / "one.txt"));
             // Its item has no path at all. The item for three.txt has an empty one, which counts
             // as present, and its name is already a full path.
             EXPECT_TRUE(Exists(folder_ / "two.txt"));
             EXPECT_FALSE(Exists(folder_ / "three.txt"));
         }},
        {"files: an op code in another case makes every item a no-operation", "special_files",
         "Del_File", "<file name=\"four.txt\" path=\"app_path\"/>", {},
         [&] { EXPECT_TRUE(Exists(folder_ / "four.txt")); }},
        {"folders: name and path; an item with name only is skipped", "special_folders",
         "del_folder",
         "<folder name=\"kept\"/><folder name=\"data\" path=\"app_path\"/>",
         {"DelDir " + folder_ / "data" + " returned 0"},
         [&] {
             EXPECT_FALSE(Exists(folder_ / "data"));
             EXPECT_TRUE(Exists(folder_ / "kept"));
         }},
        {"folders: a section may carry another op code whose fields line up", "special_files",
         "del_folder", "<file name=\"kept\" path=\"app_path\"/>",
         {"DelDir " + folder_ / "kept" + " returned 0"},
         [&] { EXPECT_FALSE(Exists(folder_ / "kept")); }},
        {"shortcuts: target_name alone is enough, path without target_name is not",
         "shortcuts", "del_shortcut",
         "<link target_name=\"app.exe\"/><link path=\"links\" rel_shortcut=\"app_path\"/>"
         "<link path=\"links\" target_name=\"app.exe\" rel_shortcut=\"app_path\" "
         "rel_target=\"app_path\"/>",
         {"DelShortcut  app.exe 0 returned 1006",
          "DelShortcut " + folder_ / "links" + " " + folder_ / "app.exe" + " 1 returned 0"},
         nullptr},
        {"processes: target_name is the module name", "kill_processes", "kill_process",
         "<process/><process target_name=\"" + killed + "\"/>",
         {"Calling kill process for " + killed}, nullptr},
        {"registry keys: name is the key path", "reg_keys", "del_regkey",
         "<key/><key name=\"" + hkcu + "\\Sub\"/>",
         {"DelRegKey " + hkcu + "\\Sub returned 0"},
         [&] {
             EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, keyPath_ + "\\Sub"));
             // The removal must stop at Sub, and the cases below still need this key for their
             // values.
             EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, keyPath_));
         }},
        {"registry values: key_path is read first and missing skips the item; rel_name puts "
         "the name below a folder",
         "reg_values", "del_regvalue",
         "<value name=\"unnamed\"/><value key_path=\"" + hkcu + "\" name=\"plain\"/>"
         "<value key_path=\"" + hkcu + "\" name=\"lib.dll\" rel_name=\"app_path\"/>",
         {"DelRegValue " + hkcu + " plain returned 0",
          "DelRegValue " + hkcu + " " + folder_ / "lib.dll" + " returned 0"},
         [&] {
             EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, keyPath_, "plain"));
             EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, keyPath_, folder_ / "lib.dll"));
             // Its item gives a name but no key_path. The value must also be there for the next
             // case, which names it under an empty op code.
             EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, keyPath_, "unnamed"));
         }},
        {"an op code present but empty reaches the dispatcher, which does nothing with it",
         "reg_values", "", "<value key_path=\"" + hkcu + "\" name=\"unnamed\"/>", {},
         [&] { EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, keyPath_, "unnamed")); }},
        {"a section with an op code and no items", "special_files", "del_file", "", {},
         nullptr},
    };
    for (const WalkCase &test : cases)
        RunCase(test, testsupport::TestBinFolder() + "\\");
}

// The tools folder goes straight in front of the tool's name: it is expected to end with "\".
TEST_F(SectionWalkers, ExecToolsRunFromTheToolsFolder)
{
    const std::string record = folder_ / "record.txt";
    // Set in this process so that the probe, started by the engine from here, inherits it and
    // knows where to write its record.
    SetEnvironmentVariableA("EXEC_TOOL_PROBE_RECORD", record.c_str());
    const std::string bin = testsupport::TestBinFolder() + "\\";
    const std::vector<WalkCase> cases = {
        {"waited for; an item without wait is not run", "exec_tools", "exec_tool",
         "<tool tool_name=\"ExecToolProbe.exe\" cmd_line=\"/second\"/>"
         "<tool tool_name=\"ExecToolProbe.exe\" cmd_line=\"/first\" wait=\"YES\"/>",
         {"CreateProcess(\"" + bin + "ExecToolProbe.exe\" /first) Succedeed"},
         [&] {
             std::string lines = testsupport::ReadFile(record);
             // The first line of the record is the command line as the probe received it: the
             // program's path in quotes, a space, then cmd_line.
             EXPECT_EQ("\"" + bin + "ExecToolProbe.exe\" /first\n",
                       lines.substr(0, lines.find('\n') + 1));
             // Looked for right after the run with no waiting here, so it relies on the engine
             // having waited until the tool was done.
             EXPECT_TRUE(Exists(record + ".done"));
         }},
    };
    for (const WalkCase &test : cases)
        RunCase(test, bin);
    // The environment belongs to the whole process, so the setting would otherwise outlast this
    // test and reach the next ones.
    SetEnvironmentVariableA("EXEC_TOOL_PROBE_RECORD", nullptr);
}

// Joined as text, a tools folder without its separator puts the program beside the folder,
// outside it, where no tool may come from.
TEST_F(SectionWalkers, ToolsFolderAndNameAreJoinedWithoutASeparator)
{
    struct Case {
        const char *toolsFolder;
        // Only the beginning is compared, because what follows "Failed with" depends on the
        // system.
        const char *expectedStart;
    } const cases[] = {
        {"C:\\NoSuchTools\\", "CreateProcess(\"C:\\NoSuchTools\\fix.exe\" /x) Failed with "},
        {"C:\\NoSuchTools", "Refusing to start C:\\NoSuchToolsfix.exe: it lies outside the tools "
                            "folder C:\\NoSuchTools"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.toolsFolder);
        CRecordingEngine run;
        run.engine.SetToolsFolder(test.toolsFolder);
        ASSERT_EQ(1, run.Load(OneSectionScript(
                         "exec_tools", "exec_tool",
                         "<tool tool_name=\"fix.exe\" cmd_line=\"/x\" wait=\"no\"/>")));
        testsupport::TraceCapture trace;
        ASSERT_EQ(1, run.RunAndUnload());
        std::vector<std::string> lines = DispatchLines(trace);
        // Must stop the test when there is no line, as lines[0] is read next.
        ASSERT_EQ(1u, lines.size());
        EXPECT_EQ(0u, lines[0].find(test.expectedStart)) << lines[0];
    }
}

TEST_F(SectionWalkers, NoToolsFolderRunsNothingAndFails)
{
    const std::string record = folder_ / "never.txt";
    SetEnvironmentVariableA("EXEC_TOOL_PROBE_RECORD", record.c_str());
    // Used only to hold the values. RunCase does not fit here, since it expects a 1 for the
    // section present.
    WalkCase test = {"empty tools folder", "exec_tools", "exec_tool",
                     "<tool tool_name=\"ExecToolProbe.exe\" cmd_line=\"\" wait=\"yes\"/>", {},
                     nullptr};
    CRecordingEngine run;
    run.engine.SetToolsFolder("");
    ASSERT_EQ(1, run.Load(OneSectionScript(test.section, test.opCode, test.items)));
    testsupport::TraceCapture trace;
    ASSERT_EQ(1, run.RunAndUnload());
    // The run as a whole still returns 1, but even the exec_tools phase is 0, unlike an item that
    // is merely skipped, which leaves its section at 1.
    EXPECT_EQ(VersionRows("Walked", 0, AllPhases(0)), run.rows);
    EXPECT_TRUE(DispatchLines(trace).empty());
    // Would show a tool that was started without leaving any of the lines DispatchLines looks for.
    EXPECT_FALSE(Exists(record));
    SetEnvironmentVariableA("EXEC_TOOL_PROBE_RECORD", nullptr);
}

}  // namespace

// A value past the 1023 bytes a value may use would be cut: a path cut short can name one of
// its own ancestors. Such an item is skipped; a value of exactly 1023 bytes is used whole.
TEST_F(SectionWalkers, AnItemWhoseValueWouldBeCutIsSkipped)
{
    const std::string ancestor = folder_ / "ancestor";
    testsupport::MakeFolder(ancestor);
    WriteFile(ancestor + "\\precious.txt", "keep me");
    // Cut at 1023 bytes, this names the ancestor itself (runs of backslashes count as one).
    const std::string tooLong = ancestor + std::string(1023 - ancestor.size(), '\\') + "child";
    // Counted with the same 40 bytes: 40 + 1 + 982 makes 1023, the longest value that is used. No
    // such folder is made, as only the attempt matters.
    const std::string exactly = ancestor + "\\" + std::string(1022 - ancestor.size(), 'n');
    ASSERT_EQ(1023u, exactly.size());

    CRecordingEngine run;
    ASSERT_EQ(1, run.Load(OneSectionScript("special_folders", "del_folder",
                                          "<folder name=\"" + tooLong + "\" path=\"\"/>"
                                          "<folder name=\"" + exactly + "\" path=\"\"/>")))
        << run.engine.GetErrorText();
    testsupport::TraceCapture trace;
    ASSERT_EQ(1, run.RunAndUnload());

    EXPECT_EQ(OneSectionRows("special_folders"), run.rows);
    EXPECT_TRUE(trace.Contains("Skipping a special_folders item: its name is longer than 1023 bytes"));
    // The folder removal's first line, itself cut by the log's own 1023-byte limit.
    const std::string tried = ("Trying dir " + exactly).substr(0, 1023);
    int attempts = 0;
    for (const std::string &line : trace.Lines())
        attempts += line.compare(0, tried.size(), tried) == 0 ? 1 : 0;
    // A count of 0 would mean that the value of exactly 1023 bytes was skipped too. The other item
    // could not be counted here, as its path goes on with backslashes and not with n.
    EXPECT_EQ(1, attempts);
    // This file would be lost if the long name were cut and the ancestor removed in place of its
    // child.
    EXPECT_TRUE(Exists(ancestor + "\\precious.txt"));
}
