// The run as a whole: the script-level errors, the ten rows per version in their order, the
// win.ini entries, what a run resets, and the restart flag across two runs.
#include <gtest/gtest.h>

#include <functional>

#include "EngineHarness.h"
#include "ScriptQueries.h"

using namespace enginetest;
using testsupport::OwnBranch;
using testsupport::OtherBranch;
using testsupport::Section;
using testsupport::EmptySections;
using testsupport::ScratchKey;
using testsupport::KeyExists;
using testsupport::ProgramFilesFolder;
using testsupport::UniqueName;

namespace {

// Makes the body's elements direct children of the root. Nothing is escaped, so the body must
// already be well-formed XML.
std::string Script(const std::string &body)
{
    return "<?xml version=\"1.0\"?><corvantis>" + body + "</corvantis>";
}

std::string Branch(const std::string &name, const std::string &sections)
{
    return "<" + name + ">" + sections + "</" + name + ">";
}

// One script that Run must refuse, with the exact error text expected.
struct ErrorCase {
    const char *what;
    const char *xml;  // null: Run without any LoadScript
    bool countOneMore;  // the tree says it holds one version more than it does
    const char *error;
};

// The four scripts without a usable list share one message, whether the list is absent, empty,
// holds only text or is spelled in another case. Below the root the element name must match
// exactly, although a root called Version_List is accepted in RowsCases.
const ErrorCase kErrorCases[] = {
    {"no script loaded", nullptr, false, "No configuration script was loaded..."},
    {"no version_list", "<r><versions><a>A</a></versions></r>", false,
     "No versions are supported. Probably a faulty configuration script"},
    {"an empty version_list", "<r><version_list/></r>", false,
     "No versions are supported. Probably a faulty configuration script"},
    {"a version_list of text only", "<r><version_list>Corvantis 9</version_list></r>", false,
     "No versions are supported. Probably a faulty configuration script"},
    {"a version_list in another case below the root", "<r><Version_List><a>A</a></Version_List></r>",
     false, "No versions are supported. Probably a faulty configuration script"},
    {"a count that does not match the versions met", "<r><version_list><a>A</a></version_list></r>",
     true, "Mismatched number of versions in the configuration script"},
};

// Refusal belongs to Run and not to Load: each of these scripts loads with 1, and only the run
// returns 0 and sets the error text.
TEST(EngineRun, ScriptLevelErrorsStopBeforeAnyRow)
{
    for (const ErrorCase &test : kErrorCases) {
        SCOPED_TRACE(test.what);
        CRecordingEngine run;
        if (test.xml != nullptr) {
            ASSERT_EQ(1, run.Load(test.xml));
            // The mismatch is made in the loaded tree: the list holds one element, a, but its
            // count now says 2. This has to happen between loading and running.
            if (test.countOneMore)
                run.engine.FindTopElement("version_list")->childCount += 1;
        }
        EXPECT_EQ(0, run.engine.Run());
        EXPECT_STREQ(test.error, run.engine.GetErrorText());
        EXPECT_TRUE(run.rows.empty());
        EXPECT_EQ(0, run.engine.restartNeeded);
    }
}

// One script with the tools folder to run it under and the complete list of rows expected,
// compared in order.
struct RowsCase {
    std::string what;
    std::string xml;
    std::string toolsFolder;
    std::vector<StatusRow> rows;
};

// Built at run time because the branch names and the tools folder depend on the system and place
// the tests run in. The cases share one rule: a phase row tells whether its section was found in
// the right branch with an op_code, not whether anything was removed.
std::vector<RowsCase> RowsCases()
{
    const std::string own = OwnBranch();
    const std::string tools = testsupport::TestBinFolder() + "\\";
    const std::string bothVersions = "<version_list><va>Product A</va><vb>Product B</vb></version_list>";
    std::vector<RowsCase> cases;

    // Versions are worked through from the end of the list: va is listed before vb, yet Product
    // B's ten rows come first. The path rows are 0 because neither version names a folder in the
    // registry.
    cases.push_back({"the version listed last comes first",
                     Script(bothVersions + "<uninstall_information><va>" +
                            Branch(own, EmptySections()) + "</va><vb>" +
                            Branch(own, EmptySections()) + "</vb></uninstall_information>"),
                     tools,
                     Concatenate(VersionRows("Product B", 0, AllPhases(1)),
                                 VersionRows("Product A", 0, AllPhases(1)))});

    // Product B has nothing to look up, so its seven phases read 0, but its first, second and last
    // rows are still reported and Product A is processed normally.
    cases.push_back({"a version without its element below uninstall_information",
                     Script(bothVersions + "<uninstall_information><va>" +
                            Branch(own, EmptySections()) + "</va></uninstall_information>"),
                     tools,
                     Concatenate(VersionRows("Product B", 0, AllPhases(0)),
                                 VersionRows("Product A", 0, AllPhases(1)))});

    // A branch for the other family is not used as a substitute: all seven phases fail just as if
    // the version had no branch.
    cases.push_back({"only the branch of the other family",
                     Script("<version_list><va>Product A</va></version_list>"
                            "<uninstall_information><va>" +
                            Branch(OtherBranch(), EmptySections()) +
                            "</va></uninstall_information>"),
                     tools, VersionRows("Product A", 0, AllPhases(0))});

    // Here kill_processes and reg_keys are present without op_code and special_folders is missing
    // altogether. Both kinds read 0, which gives the alternating 1, 0, 1, 0, 1, 0, 1.
    cases.push_back(
        {"sections missing, or present without op_code",
         Script("<version_list><va>Product A</va></version_list><uninstall_information><va>" +
                Branch(own, Section("exec_tools", "exec_tool", "") +
                                Section("kill_processes", nullptr, "") +
                                Section("special_files", "del_file", "") +
                                Section("shortcuts", "del_shortcut", "") +
                                Section("reg_keys", nullptr, "") +
                                Section("reg_values", "del_regvalue", "")) +
                "</va></uninstall_information>"),
         tools, VersionRows("Product A", 0, {1, 0, 1, 0, 1, 0, 1})});

    // Only the presence of op_code counts for the row, not its value. Even the empty one on
    // kill_processes gives 1, and so do the unknown "remove" and the one with a trailing blank.
    cases.push_back(
        {"op codes in another case, empty, or unknown still read Ok",
         Script("<version_list><va>Product A</va></version_list><uninstall_information><va>" +
                Branch(own, Section("exec_tools", "Exec_Tool", "") +
                                Section("kill_processes", "", "") +
                                Section("special_files", "DEL_FILE", "<f name=\"x\" path=\"\"/>") +
                                Section("special_folders", "remove", "") +
                                Section("shortcuts", "del_shortcut ", "") +
                                Section("reg_keys", "Del_RegKey", "") +
                                Section("reg_values", "delregvalue", "")) +
                "</va></uninstall_information>"),
         tools, VersionRows("Product A", 0, AllPhases(1))});

    // Attribute names are matched without regard to case, so OP_CODE and Op_Code both count as
    // op_code and all seven rows read 1.
    cases.push_back({"the op_code attribute name written in capitals",
                     Script("<version_list><va>Product A</va></version_list>"
                            "<uninstall_information><va><" + own +
                            "><exec_tools OP_CODE=\"exec_tool\"/><kill_processes Op_Code=\"kill_process\"/>"
                            "<special_files OP_CODE=\"del_file\"/><special_folders OP_CODE=\"del_folder\"/>"
                            "<shortcuts OP_CODE=\"del_shortcut\"/><reg_keys OP_CODE=\"del_regkey\"/>"
                            "<reg_values OP_CODE=\"del_regvalue\"/></" + own +
                            "></va></uninstall_information>"),
                     tools, VersionRows("Product A", 0, AllPhases(1))});

    // The missing tools folder fails the first phase alone; the six after it still run and read 1.
    cases.push_back({"exec_tools without a tools folder",
                     Script("<version_list><va>Product A</va></version_list>"
                            "<uninstall_information><va>" +
                            Branch(own, EmptySections()) + "</va></uninstall_information>"),
                     "", VersionRows("Product A", 0, {0, 1, 1, 1, 1, 1, 1})});

    // The extra special_files stands before the complete set and has no op_code. The third phase
    // reads 0, so the later, valid section of the same name is not consulted.
    cases.push_back({"a section named twice counts once, the first",
                     Script("<version_list><va>Product A</va></version_list>"
                            "<uninstall_information><va>" +
                            Branch(own, Section("special_files", nullptr, "") + EmptySections()) +
                            "</va></uninstall_information>"),
                     tools, VersionRows("Product A", 0, {1, 1, 0, 1, 1, 1, 1})});

    // Rows are ANSI text: the script's UTF-8 would show "CafÃ©" in code page 1252.
    cases.push_back({"display names beyond ASCII in the code page's own bytes",
                     Script("<version_list><va>Caf\xc3\xa9 f\xc3\xbcr \xc3\x86r\xc3\xb8</va>"
                            "</version_list><uninstall_information><va>" +
                            Branch(own, EmptySections()) + "</va></uninstall_information>"),
                     tools, VersionRows("Caf\xe9 f\xfcr \xc6r\xf8", 0, AllPhases(1))});

    // An empty name does not drop the version. Its last row is then "Uninstalled " with the
    // trailing blank, just as VersionRows builds it.
    cases.push_back({"a version element without text",
                     Script("<version_list><va/></version_list><uninstall_information><va>" +
                            Branch(own, EmptySections()) + "</va></uninstall_information>"),
                     tools, VersionRows("", 0, AllPhases(1))});

    // Every child of the list is a version, the uninstall_information element included.
    cases.push_back({"the root itself named version_list",
                     "<Version_List><v1>  Product One  <install_folder name=\"One\"/></v1>"
                     "<uninstall_information><v1>" +
                         Branch(own, EmptySections()) +
                         "</v1></uninstall_information></Version_List>",
                     tools,
                     Concatenate(VersionRows("", 0, AllPhases(0)),
                                 VersionRows("Product One", 0, AllPhases(1)))});

    // With this root, v1 is a direct child and serves twice: its install_folder is looked up there
    // and so is its branch. The path row is still 0, since a folder from the script does not count
    // as found.
    cases.push_back({"the root itself named uninstall_information",
                     "<uninstall_information><version_list><v1>Product One</v1></version_list>"
                     "<v1><install_folder name=\"One\"/>" +
                         Branch(own, EmptySections()) + "</v1></uninstall_information>",
                     tools, VersionRows("Product One", 0, AllPhases(1))});
    return cases;
}

// Each case gets a new engine, so no rows or folder carry over from the case before.
TEST(EngineRun, RowsOfEachVersionInOrder)
{
    for (const RowsCase &test : RowsCases()) {
        SCOPED_TRACE(test.what);
        CRecordingEngine run;
        // Replaces the folder set by the constructor; the case with an empty string depends on
        // this to take it away again.
        run.engine.SetToolsFolder(test.toolsFolder.c_str());
        ASSERT_EQ(1, run.Load(test.xml)) << run.engine.GetErrorText();
        // The run succeeds even where all phase rows read 0: a failed phase shows in its row and
        // not in the result.
        EXPECT_EQ(1, run.RunAndUnload());
        EXPECT_EQ(test.rows, run.rows);
    }
}

// When the root is the list, the version's entry in the list is also where its install_folder is
// found. The folder is read after UnloadScript, which leaves operations.appPath alone.
TEST(EngineRun, FolderFoundAmongTheRootsChildrenWhenTheRootIsTheList)
{
    CRecordingEngine run;
    ASSERT_EQ(1, run.Load("<version_list><v1>Product One<install_folder name=\"One\"/></v1>"
                          "</version_list>"));
    EXPECT_EQ(1, run.RunAndUnload());
    EXPECT_EQ(ProgramFilesFolder() + "\\One", run.engine.operations.appPath);
}

// Product A is processed last and has both a registry folder and an install_folder. The fields
// checked below were therefore given values during the run, and finding them empty shows that they
// were cleared.
TEST(EngineRun, PerVersionFieldsAreEmptiedAndTheListSurvives)
{
    CRecordingEngine run;
    ScratchKey product(HKEY_CURRENT_USER, "Software\\" + UniqueName("EngineRunReset"));
    product.SetString("InstallDir", "C:\\Somewhere");
    ASSERT_EQ(1, run.Load(Script("<version_list><va>Product A</va><vb>Product B</vb></version_list>"
                                 "<va><app_path key=\"HKCU\\" + product.SubKey() +
                                 "\" name=\"InstallDir\"/><install_folder name=\"A\"/></va>"
                                 "<uninstall_information><va>" +
                                 Branch(OwnBranch(), EmptySections()) +
                                 "</va></uninstall_information>")));
    // Run is called without RunAndUnload because the version list has to be examined before the
    // script is unloaded.
    ASSERT_EQ(1, run.engine.Run());

    EXPECT_EQ("", run.engine.versionKey);
    EXPECT_EQ("", run.engine.versionName);
    EXPECT_EQ("", run.engine.registryAppPath);
    EXPECT_EQ("", run.engine.installFolder);
    EXPECT_EQ("", run.engine.statusText);
    EXPECT_EQ(nullptr, run.engine.currentSection);
    // Kept: the family, the folder of the version processed last, and the list itself.
    EXPECT_EQ(OwnBranch(), run.engine.systemType);
    EXPECT_EQ("C:\\Somewhere", run.engine.operations.appPath);
    ASSERT_EQ(2u, run.engine.versions.size());
    // The list is held in processing order, the reverse of the script: vb is at the front and va
    // at the back.
    EXPECT_EQ("vb", run.engine.versions.front().key);
    EXPECT_EQ("Product A", run.engine.versions.back().displayName);
    // Product B has neither a folder nor a branch, so its path row and phases are 0. Product A's
    // path row is 1 because its folder came from the registry.
    EXPECT_EQ(Concatenate(VersionRows("Product B", 0, AllPhases(0)),
                          VersionRows("Product A", 1, AllPhases(1))),
              run.rows);
    run.engine.UnloadScript();
}

// A removed service key needs a restart without queueing anything.
TEST(EngineRun, RestartNeededOnceStaysNeededForLaterRuns)
{
    // The key lies below the machine's real services, so the name must be unique and the test
    // needs the right to write there.
    const std::string service =
        "System\\CurrentControlSet\\Services\\" + UniqueName("EngineRunService");
    ScratchKey key(HKEY_LOCAL_MACHINE, service);
    const std::string list = "<version_list><va>Product A</va></version_list>";
    const std::string withService =
        Script(list + "<uninstall_information><va>" +
               Branch(OwnBranch(),
                      Section("reg_keys", "del_regkey", "<k name=\"HKLM\\" + service + "\"/>")) +
               "</va></uninstall_information>");
    const std::string withNothing = Script(list + "<uninstall_information><va>" +
                                           Branch(OwnBranch(), EmptySections()) +
                                           "</va></uninstall_information>");

    // The control: a run with the same sections but nothing to delete leaves the flag at 0. The 1
    // seen later can then only come from the service key.
    CRecordingEngine quiet;
    ASSERT_EQ(1, quiet.Load(withNothing));
    ASSERT_EQ(1, quiet.RunAndUnload());
    EXPECT_EQ(0, quiet.engine.restartNeeded);

    CRecordingEngine run;
    ASSERT_EQ(1, run.Load(withService));
    ASSERT_EQ(1, run.RunAndUnload());
    // Checked before the flag, to show that the key was really removed and not just reported.
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, service));
    EXPECT_EQ(1, run.engine.restartNeeded);

    // The harness keeps adding rows across runs. Without this the last comparison would see twenty
    // rows instead of ten.
    run.rows.clear();
    ASSERT_EQ(1, run.Load(withNothing));
    ASSERT_EQ(1, run.RunAndUnload());
    // This script alone gives 0, as the control showed, so the 1 is carried over: neither
    // UnloadScript nor the next Load and Run resets it.
    EXPECT_EQ(1, run.engine.restartNeeded);
    // The second run read the list afresh: one version, ten rows.
    EXPECT_EQ(VersionRows("Product A", 0, AllPhases(1)), run.rows);
}

// Every run in the prefix deletes the real entries, so the test gives its own process a Windows
// folder of its own: the folder keyword reads it from the environment.
class CWindowsFolderOfOurOwn {
public:
    // Saves both variables before replacing them. The change holds for the whole process, so the
    // object must exist before an engine runs and must live until the last check on the file.
    CWindowsFolderOfOurOwn() : folder_("windows")
    {
        for (const char *name : kVariables) {
            char value[MAX_PATH] = "";
            DWORD length = GetEnvironmentVariableA(name, value, MAX_PATH);
            // On success the length excludes the NUL; when the buffer is too small, the size
            // needed comes back instead. Anything from MAX_PATH upwards is thus a failure, and it
            // is stored as empty just like a variable that is not set.
            saved_.push_back(length > 0 && length < MAX_PATH ? value : "");
            SetEnvironmentVariableA(name, folder_.Path().c_str());
        }
    }
    // Also runs when an ASSERT leaves the test early, so later tests get the old values back. The
    // variables are restored before folder_ is destroyed, since members go after the destructor's
    // body.
    ~CWindowsFolderOfOurOwn()
    {
        // saved_ has the same order as kVariables, so the index pairs each value with its name. An
        // empty value passes null, which removes the variable.
        for (size_t i = 0; i < saved_.size(); ++i)
            SetEnvironmentVariableA(kVariables[i], saved_[i].empty() ? nullptr : saved_[i].c_str());
    }
    // A copy would restore the variables a second time, possibly while the original is still in
    // use.
    CWindowsFolderOfOurOwn(const CWindowsFolderOfOurOwn &) = delete;
    CWindowsFolderOfOurOwn &operator=(const CWindowsFolderOfOurOwn &) = delete;
    std::string WinIni() const { return folder_ / "win.ini"; }

private:
    // Both names are pointed at the same scratch folder, so the test does not depend on which of
    // the two is read.
    static constexpr const char *kVariables[2] = {"systemroot", "windir"};
    testsupport::ScratchFolder folder_;
    std::vector<std::string> saved_;
};

// The default "(none)" tells a deleted key from one with an empty value. The file must be given by
// its full path: Windows looks for a bare file name in its own folder.
std::string Entry(const std::string &file, const char *key)
{
    char value[64] = "";
    GetPrivateProfileStringA("Internal", key, "(none)", value, sizeof value, file.c_str());
    return value;
}

// The entries belong to the run itself and not to a script, so they must go even when Run stops
// with an error.
TEST(EngineRun, WinIniEntriesGoOnEveryRunWithOrWithoutAScript)
{
    // Without uninstall_information the version's phases fail, but the run still counts as
    // successful, which gives the 1 expected below.
    const std::string script = Script("<version_list><va>Product A</va></version_list>");
    for (bool loaded : {false, true}) {
        SCOPED_TRACE(loaded ? "script loaded" : "no script");
        // Made inside the loop so that each pass has its own folder and a file with all its
        // entries, and ahead of the engine so that the real win.ini is out of reach.
        CWindowsFolderOfOurOwn windows;
        const std::string ini = windows.WinIni();
        testsupport::WriteFile(ini, "[Internal]\r\nDevice=CorvantisPrinter\r\n"
                                    "Network=CorvantisShare\r\nKept=stays\r\n"
                                    "[Other]\r\nDevice=stays too\r\n");
        // Shows that the file was written and can be read. Otherwise "(none)" after the run would
        // prove nothing.
        ASSERT_EQ("CorvantisPrinter", Entry(ini, "Device"));

        CRecordingEngine run;
        if (loaded) {
            ASSERT_EQ(1, run.Load(script));
        }
        // The result is 0 without a script, yet the next two checks are the same for both passes.
        EXPECT_EQ(loaded ? 1 : 0, run.engine.Run());
        EXPECT_EQ("(none)", Entry(ini, "Device"));
        EXPECT_EQ("(none)", Entry(ini, "Network"));
        // Only Device and Network of [Internal] are removed. Another key in that section stays,
        // and so does a Device in another section.
        EXPECT_EQ("stays", Entry(ini, "Kept"));
        char other[64] = "";
        GetPrivateProfileStringA("Other", "Device", "", other, sizeof other, ini.c_str());
        EXPECT_STREQ("stays too", other);
        run.engine.UnloadScript();
    }
}

}  // namespace
