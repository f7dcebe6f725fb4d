// The script check over a table of faulty scripts: each holds one finding, marked on the line
// the check must name with a comment that gives its severity and a part of the expected text.
#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ElementLines.h"
#include "EngineHarness.h"
#include "NameSuggestion.h"
#include "ScriptCheck.h"
#include "Sha256.h"
#include "TestSupport.h"
#include "UninstallEngine.h"
#include "XmlDocument.h"

namespace {

// The path ends in a backslash, so callers append a file name directly. Check also passes it on as
// the folder in which the tools named by a script are looked for.
std::string FixtureFolder()
{
    return testsupport::SourceFolder() + "\\tests\\fixtures\\console\\";
}

// What a marker comment demands of the check. Lines count from 1, so a line still at 0 means that
// no marker was found.
struct Marked {
    int line = 0;
    FindingSeverity severity = kFindingError;
    std::string fragment;
};

// The line of the fixture's marker comment, "<!-- error: TEXT -->", "<!-- warning: TEXT -->" or
// "<!-- note: TEXT -->", and what it expects.
Marked FindMarker(const std::string &text)
{
    const struct {
        const char *marker;
        FindingSeverity severity;
    } markers[] = {{"<!-- error: ", kFindingError},
                   {"<!-- warning: ", kFindingWarning},
                   {"<!-- note: ", kFindingNote}};
    Marked marked;
    int line = 1;
    // Takes one line per round. A text that ends in a newline finishes through the loop condition,
    // one without through the break, so the last line is read in both cases.
    for (size_t start = 0; start < text.size(); ++line) {
        size_t end = text.find('\n', start);
        std::string current = text.substr(start, end == std::string::npos ? end : end - start);
        for (const auto &kind : markers) {
            size_t at = current.find(kind.marker);
            if (at == std::string::npos)
                continue;
            size_t from = at + strlen(kind.marker);
            marked.line = line;
            marked.severity = kind.severity;
            // The fragment is what stands between the marker and the closing " -->". A later
            // marker overwrites an earlier one, so this function suits fixtures with a single
            // marker; FindMarkers serves the others.
            marked.fragment = current.substr(from, current.find(" -->", from) - from);
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return marked;
}

// Loads the script with an engine of its own, pairs the elements of its tree with their lines, and
// returns the findings. The engine has to live through the check, because the lines refer to
// elements of its document.
std::vector<ScriptFinding> Check(const std::string &path)
{
    CUninstallEngine engine;
    EXPECT_EQ(engine.LoadScript(path.c_str()), 1) << engine.GetErrorText();
    CElementLines lines(path, engine.document);
    return CheckLoadedScript(engine, lines, FixtureFolder());
}

// The findings that make the check fail with --strict; notes never do.
std::vector<ScriptFinding> Errors(const std::vector<ScriptFinding> &findings)
{
    // Warnings are collected along with errors, despite the name; only notes are dropped.
    std::vector<ScriptFinding> errors;
    for (const ScriptFinding &finding : findings)
        if (finding.severity != kFindingNote)
            errors.push_back(finding);
    return errors;
}

// Every fixture grew from clean.xml, whose HKLM\SOFTWARE items name no registry view: the one
// note that gives the whole script is left out, the fixture's own finding stays.
std::vector<ScriptFinding> WithoutViewNote(const std::vector<ScriptFinding> &findings)
{
    std::vector<ScriptFinding> kept;
    // A finding is dropped only if it is a note and also holds this text. An error or a warning
    // with the same words would stay.
    for (const ScriptFinding &finding : findings)
        if (finding.severity != kFindingNote ||
            finding.text.find("HKLM\\SOFTWARE without a view") == std::string::npos)
            kept.push_back(finding);
    return kept;
}

// The parameter is the file name of a fixture in FixtureFolder; the class needs no state of its
// own.
class FaultyScript : public ::testing::TestWithParam<const char *> {};

// The fixture describes its own expected result: the marker's line, severity and text are held
// against the only finding that may remain once the view note is taken out.
TEST_P(FaultyScript, NamesItsOneFaultOnItsLine)
{
    std::string path = FixtureFolder() + GetParam();
    Marked marked = FindMarker(testsupport::ReadFile(path));
    // Without a marker the fragment would be empty, and an empty text is found in every finding,
    // so the last check would prove nothing.
    ASSERT_GT(marked.line, 0) << "the fixture has no marker";
    std::vector<ScriptFinding> findings = WithoutViewNote(Check(path));
    // Exactly one finding is asked for, so a fault that sets off a second message fails here, and
    // findings[0] below is known to exist.
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].line, marked.line) << findings[0].text;
    // The words are compared instead of the enum values so that a failure prints "warning" and not
    // a number.
    EXPECT_EQ(SeverityWord(findings[0].severity), std::string(SeverityWord(marked.severity)))
        << findings[0].text;
    EXPECT_NE(findings[0].text.find(marked.fragment), std::string::npos)
        << findings[0].text << "\nexpected to hold: " << marked.fragment;
}

// A new case is a fixture file with one marker, plus its name in this list. Fixtures with several
// markers belong to MarkedScript further down.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, FaultyScript,
    ::testing::Values("misspelt-section.xml", "opcode-case.xml", "opcode-unknown.xml",
                      "opcode-mismatch.xml", "opcode-missing.xml", "item-without-required.xml",
                      "tool-without-wait.xml", "unknown-keyword.xml",
                      "registry-root-lower-case.xml", "registry-root-unknown.xml",
                      "registry-without-separator.xml", "registry-whole-root.xml",
                      "app-path-root.xml", "app-path-without-name.xml",
                      "version-without-folder-element.xml", "branch-missing.xml",
                      "both-branches-missing.xml", "version-unlisted.xml",
                      "tool-not-beside-script.xml", "section-twice.xml",
                      "common-folder-on-9x.xml", "version-without-name.xml",
                      "version-listed-twice.xml", "shortcut-empty-target.xml",
                      "no-version-list.xml", "version-list-empty.xml",
                      "stray-root-element.xml", "root-information-stray.xml",
                      "value-too-long.xml", "value-not-in-code-page.xml", "app-path-too-long.xml",
                      "install-folder-not-in-code-page.xml", "view-not-32-or-64.xml",
                      "view-misspelt.xml", "keyword-64-misspelt.xml", "absolute-system32.xml",
                      "absolute-program-files.xml", "if-empty-for-older-tools.xml",
                      "if-empty-neither-yes-nor-no.xml", "if-empty-under-del-file.xml",
                      "shortcut-end-names-no-file.xml", "process-core.xml",
                      "process-in-windows-folder.xml", "tool-sha256-not-digest.xml",
                      "tool-sha256-mismatch.xml", "shortcut-without-rel-target.xml",
                      "branding-without-product.xml", "version-name-placeholder.xml"),
    [](const ::testing::TestParamInfo<const char *> &testInfo) {
        // A GoogleTest name may hold letters, digits and underscores, so "opcode-case.xml" becomes
        // "opcode_case". The loop ends at the first dot, which every file name in the list must
        // therefore have, and the parts before the dot must differ from one another.
        std::string name;
        for (const char *c = testInfo.param; *c != '.'; ++c)
            name += *c == '-' ? '_' : *c;
        return name;
    });

// Every marker of a fixture by its line, "<!-- error: TEXT -->", "<!-- warning: TEXT -->" or
// "<!-- note: TEXT -->": one finding of that severity, holding the text, for each.
std::map<int, std::vector<Marked>> FindMarkers(const std::string &text)
{
    const struct {
        const char *marker;
        FindingSeverity severity;
    } kinds[] = {{"<!-- error: ", kFindingError},
                 {"<!-- warning: ", kFindingWarning},
                 {"<!-- note: ", kFindingNote}};
    // Keyed by line number; a line without a marker has no entry, which the comparison below uses
    // to recognise a finding in the wrong place.
    std::map<int, std::vector<Marked>> markers;
    int line = 1;
    for (size_t start = 0; start < text.size(); ++line) {
        size_t end = text.find('\n', start);
        std::string current = text.substr(start, end == std::string::npos ? end : end - start);
        for (const auto &kind : kinds) {
            // Searches on behind each hit, so two markers of the same kind on one line give two
            // entries. Within a line the entries are grouped by kind, not by position.
            for (size_t at = current.find(kind.marker); at != std::string::npos;
                 at = current.find(kind.marker, at + 1)) {
                size_t from = at + strlen(kind.marker);
                Marked marked;
                marked.line = line;
                marked.severity = kind.severity;
                marked.fragment = current.substr(from, current.find(" -->", from) - from);
                markers[line].push_back(marked);
            }
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return markers;
}

// Every marked line of the fixture holds its findings, and no other line holds any.
void ExpectEveryMarkedLineAndNoOther(const std::string &path)
{
    std::map<int, std::vector<Marked>> markers = FindMarkers(testsupport::ReadFile(path));
    // With no markers the second loop below would demand nothing, so a fixture that has lost its
    // comments must not pass.
    ASSERT_FALSE(markers.empty());
    std::map<int, std::vector<ScriptFinding>> found;
    // The view note is removed before the grouping, as it would otherwise count as a finding on a
    // line that has no marker for it.
    for (const ScriptFinding &finding : WithoutViewNote(Check(path)))
        found[finding.line].push_back(finding);
    // First direction: a line that has findings must be marked.
    for (const auto &line : found)
        EXPECT_EQ(1u, markers.count(line.first))
            << "line " << line.first << " is not marked: " << line.second[0].text;
    for (const auto &line : markers) {
        // Second direction: indexing the map makes an empty list for a marked line without
        // findings, so the size check reports it as 0 instead of skipping it.
        const std::vector<ScriptFinding> &findings = found[line.first];
        // Equal numbers rule out an extra finding on a marked line; the loop after it then looks
        // for each marker's severity and text, in whatever order the findings came.
        EXPECT_EQ(line.second.size(), findings.size()) << "line " << line.first;
        for (const Marked &marked : line.second) {
            bool held = false;
            for (const ScriptFinding &finding : findings)
                held = held || (finding.severity == marked.severity &&
                                finding.text.find(marked.fragment) != std::string::npos);
            // The first finding is quoted only when there is one, since findings[0] of an empty
            // list must not be read.
            EXPECT_TRUE(held) << "line " << line.first << " lacks the "
                              << SeverityWord(marked.severity) << ": " << marked.fragment
                              << (findings.empty() ? std::string()
                                                   : "\nfirst finding: " + findings[0].text);
        }
    }
}

// The parameter is again a fixture's file name, but these fixtures may carry several markers, also
// on one line.
class MarkedScript : public ::testing::TestWithParam<const char *> {};

TEST_P(MarkedScript, NamesEveryMarkedLineAndNoOther)
{
    ExpectEveryMarkedLineAndNoOther(FixtureFolder() + GetParam());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MarkedScript,
                         ::testing::Values("guard-rails.xml", "three-mistakes.xml",
                                           "system-keys.xml", "app-data-keywords.xml",
                                           "author-traps.xml", "attribute-misspelt.xml",
                                           "version-key-misspelt.xml", "branding-faults.xml",
                                           "name-if-empty.xml", "refused-values.xml",
                                           "key-if-empty.xml"),
                         [](const ::testing::TestParamInfo<const char *> &testInfo) {
                             // The same conversion as for FaultyScript: "guard-rails.xml" is shown
                             // as "guard_rails".
                             std::string name;
                             for (const char *c = testInfo.param; *c != '.'; ++c)
                                 name += *c == '-' ? '_' : *c;
                             return name;
                         });

// The running account's profile as another folder: its desktop and start menu then lie outside
// it, in the profiles a run protects, and a run refuses their items for that account.
TEST(MovedProfile, NamesEveryPerUserKeywordARunRefusesForTheRunningAccount)
{
    testsupport::ScratchFolder moved("moved profile");
    char saved[MAX_PATH] = {};
    // The function returns 0 when the variable is not set, and the size it needs when the buffer
    // is too small. The range check therefore shows that the whole value was saved before it is
    // replaced.
    DWORD length = GetEnvironmentVariableA("USERPROFILE", saved, MAX_PATH);
    ASSERT_TRUE(length > 0 && length < MAX_PATH);
    // The variable belongs to the whole test process, so it stays changed for later tests until it
    // is put back.
    ASSERT_TRUE(SetEnvironmentVariableA("USERPROFILE", moved.Path().c_str()));
    ExpectEveryMarkedLineAndNoOther(FixtureFolder() + "moved-profile.xml");
    // An ASSERT inside the helper leaves only the helper, so this line is reached even when the
    // fixture's checks fail.
    SetEnvironmentVariableA("USERPROFILE", saved);
    // With the profile in place, nothing of it is named.
    EXPECT_TRUE(Errors(Check(FixtureFolder() + "moved-profile.xml")).empty());
}

TEST(CleanScript, PassesInBothLayoutsAndWithNamesTheCodePageHolds)
{
    // Errors leaves the notes out, so a script counts as clean here although it may still get one,
    // as clean.xml does for its items without a view.
    for (const char *name : {"clean.xml", "clean-root-information.xml", "clean-beyond-ascii.xml",
                             "clean-views.xml", "clean-branded.xml"}) {
        std::vector<ScriptFinding> findings = Errors(Check(FixtureFolder() + name));
        // The message is built only when the check fails, that is when the list has a first
        // finding to quote.
        EXPECT_TRUE(findings.empty()) << name << ": " << findings[0].text << " at line "
                                      << findings[0].line;
    }
}

TEST(CleanScript, ToolsAreLookedForInTheGivenFolder)
{
    // The same clean script, checked as if it lay in a folder without its tool.
    std::string path = FixtureFolder() + "clean.xml";
    // Check always passes the fixture folder, so this test loads the script itself and can then
    // name another folder for the tools.
    CUninstallEngine engine;
    ASSERT_EQ(engine.LoadScript(path.c_str()), 1);
    CElementLines lines(path, engine.document);
    testsupport::ScratchFolder empty("notools");
    std::vector<ScriptFinding> findings =
        WithoutViewNote(CheckLoadedScript(engine, lines, empty.Path() + "\\"));
    // The script names the tool in its NT branch and in its 9x branch, and each mention gets its
    // own finding.
    ASSERT_EQ(findings.size(), 2u);
    for (const ScriptFinding &finding : findings)
        EXPECT_NE(finding.text.find("\"placeholder-tool.exe\" is not beside the script"),
                  std::string::npos);
    // The two findings come in the order of their lines and are not merged into one.
    EXPECT_LT(findings[0].line, findings[1].line);
    EXPECT_TRUE(Errors(findings).empty()) << "a tool that is not there yet is a note";
}

// Most scripts mean the 32-bit view wherever they say nothing: one note for them all, at the
// first such item, and none once every item names its view.
// A tool that anyone may replace where it lies is refused by a run with administrator rights:
// the check says so and gives the pin that would let it start. Wine keeps an access list that
// lets everyone write as the folder's host mode, and reads it back so.
TEST(CleanScript, AToolOthersCouldPlantGetsANoteWithItsPin)
{
    if (GetPlatformId() != VER_PLATFORM_WIN32_NT)
        GTEST_SKIP() << "the 9x family has no rights to check";
    std::string path = FixtureFolder() + "clean.xml";
    CUninstallEngine engine;
    ASSERT_EQ(engine.LoadScript(path.c_str()), 1);
    CElementLines lines(path, engine.document);
    testsupport::ScratchFolder tools("opentools");
    const std::string tool = tools / "placeholder-tool.exe";
    // A copy is used so that the access list of the fixture folder itself stays untouched.
    ASSERT_TRUE(CopyFileA((FixtureFolder() + "placeholder-tool.exe").c_str(), tool.c_str(), FALSE));
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // The P protects the list from entries inherited from the parent folder, and OICI hands the
    // entries on to files and subfolders. SY is the system account with full access, and WD stands
    // for everyone.
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(
        "D:P(A;OICI;FA;;;SY)(A;OICI;0x1301bf;;;WD)", SDDL_REVISION_1, &descriptor, nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL list = nullptr;
    // The list returned points into the descriptor and is not a copy, so the descriptor may be
    // freed only after SetNamedSecurityInfoA has used it.
    GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted);
    // SetNamedSecurityInfoA takes a pointer to non-const characters, hence the copy of the path.
    std::string folder = tools.Path();
    DWORD set = SetNamedSecurityInfoA(&folder[0], SE_FILE_OBJECT,
                                      DACL_SECURITY_INFORMATION |
                                          PROTECTED_DACL_SECURITY_INFORMATION,
                                      nullptr, nullptr, list, nullptr);
    LocalFree(descriptor);
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), set);
    // The expected digest is worked out from the copied file, so replacing the fixture's tool
    // needs no edit here.
    std::string bytes = testsupport::ReadFile(tool);

    std::vector<ScriptFinding> findings =
        WithoutViewNote(CheckLoadedScript(engine, lines, tools.Path() + "\\"));

    // The NT branch's tool and the 9x branch's, one note each.
    ASSERT_EQ(findings.size(), 2u);
    for (const ScriptFinding &finding : findings) {
        EXPECT_EQ(kFindingNote, finding.severity) << finding.text;
        EXPECT_NE(finding.text.find("could have put it in its folder"), std::string::npos)
            << finding.text;
        // The whole attribute is looked for, quotes included, in the form in which it can be
        // pasted into the script.
        EXPECT_NE(finding.text.find("sha256=\"" + Sha256Hex(bytes.data(), bytes.size()) + "\""),
                  std::string::npos)
            << finding.text;
    }
}

TEST(CleanScript, RegistryItemsWithoutAViewGetOneNoteForTheNtFamily)
{
    std::vector<ScriptFinding> findings = Check(FixtureFolder() + "clean.xml");
    // Check is used without WithoutViewNote, because the note that the other tests filter out is
    // the subject here.
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].severity, kFindingNote);
    // app_path, the key and the value of win_nt; the win_9x items are not counted.
    EXPECT_EQ(findings[0].line, 8);
    // Position 0 means that the text begins with the count, so a different number of items fails.
    EXPECT_EQ(findings[0].text.find("3 registry items name HKLM\\SOFTWARE without a view"), 0u)
        << findings[0].text;
    // Every finding counts in this check, notes included: naming the view on the items leaves
    // nothing to report.
    EXPECT_TRUE(Check(FixtureFolder() + "clean-views.xml").empty());
}

// A Winlogon notification package of one name in both views, a library of the Windows folder in
// the 64-bit one and a product's in the 32-bit one: the check asks each item in its own view, as
// the run does.
TEST(CheckViews, AKeyIsJudgedInTheItemsOwnView)
{
    // IsWow64Process gives TRUE only for a 32-bit process on 64-bit Windows, so in other settings
    // the test is skipped.
    BOOL wow64 = FALSE;
    if (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64)
        GTEST_SKIP() << "one registry view here";
    // The unique name keeps the test away from real packages and later picks its findings out of
    // the list.
    const std::string name = testsupport::UniqueName("CvViews");
    const std::string subKey =
        "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\Notify\\" + name;
    const struct {
        REGSAM view;
        const char *program;
    } entries[] = {{KEY_WOW64_64KEY, "C:\\windows\\system32\\cvnotify.dll"},
                   {KEY_WOW64_32KEY, "C:\\Program Files\\CvViews\\cvnotify.dll"}};
    // The same key path is created twice; the view flag in the access rights decides which of the
    // two separate keys is written.
    for (const auto &entry : entries) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, nullptr, 0,
                                  KEY_WRITE | entry.view, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The size of a REG_SZ value includes the terminating NUL, hence the 1 added to the
        // length.
        RegSetValueExA(key, "DLLName", 0, REG_SZ, reinterpret_cast<const BYTE *>(entry.program),
                       static_cast<DWORD>(strlen(entry.program) + 1));
        RegCloseKey(key);
    }
    testsupport::ScratchFolder folder("check-views");
    const std::string script = folder / "config.xml";
    const std::string keyPath = "HKLM\\" + subKey;
    testsupport::WriteFile(
        script, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<product>\n"
                "<version_list><version1>Product v.1</version1></version_list>\n"
                "<version1><install_folder name=\"CvViews\"/></version1>\n"
                "<uninstall_information><version1><win_nt>\n"
                "<reg_keys op_code=\"del_regkey\">\n"
                "<key name=\"" + keyPath + "\" view=\"64\"/>\n"
                "<key name=\"" + keyPath + "\" view=\"32\"/>\n"
                "</reg_keys>\n"
                "</win_nt></version1></uninstall_information>\n</product>\n");
    std::vector<ScriptFinding> refused;
    // Only findings that name the key are kept, so other remarks about this small script do not
    // disturb the count.
    for (const ScriptFinding &finding : Check(script))
        if (finding.text.find(name) != std::string::npos)
            refused.push_back(finding);
    // The keys are removed before the assertions, because an ASSERT that fails would return and
    // leave them in the registry. RegDeleteKeyExA is told the view, so each of the two keys is
    // deleted.
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY})
        RegDeleteKeyExA(HKEY_LOCAL_MACHINE, subKey.c_str(), view, 0);
    // One finding for two items of the same path: the entry with the system library is refused,
    // the one with the product's library is not.
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].severity, kFindingError);
    EXPECT_EQ(refused[0].line, 7) << refused[0].text;
    EXPECT_NE(refused[0].text.find("a run refuses it"), std::string::npos) << refused[0].text;
}

// Runs the check and the engine on one script and holds both against the same column of the table,
// so the two cannot drift apart without a failure.
TEST(CheckAndRun, SkipTheSameItems)
{
    // Each item names a file of its own on a line of its own: the check calls an item skipped
    // exactly when the run leaves its file.
    testsupport::ScratchFolder folder("check-and-run");
    const struct {
        const char *what;
        const char *format;  // %s: the file
        bool skipped;
    } cases[] = {
        {"complete", "<f name=\"%s\" path=\"\"/>", false},
        {"attribute names in capitals", "<f NAME=\"%s\" Path=\"\"/>", false},
        {"an unknown attribute besides", "<f name=\"%s\" path=\"\" wait=\"yes\"/>", false},
        {"without its path", "<f name=\"%s\"/>", true},
        {"its name misspelt", "<f nmae=\"%s\" path=\"\"/>", true},
    };
    // The number of rows comes from the array, so a new row needs no other edit.
    const size_t count = sizeof cases / sizeof cases[0];
    std::string items;
    std::vector<std::string> files;
    for (size_t index = 0; index < count; ++index) {
        // Every row has its own file, so one item's outcome cannot hide another's.
        files.push_back(folder / ("item" + std::to_string(index) + ".txt"));
        testsupport::WriteFile(files.back(), "x");
        char item[512];
        snprintf(item, sizeof item, cases[index].format, files.back().c_str());
        items += std::string(item) + "\n";
    }
    const std::string branch = testsupport::OwnBranch();
    const std::string header = "<r><version_list><v>V</v></version_list><v><install_folder "
                               "name=\"V\"/></v><uninstall_information><v><" + branch +
                               "><special_files op_code=\"del_file\">\n";
    const std::string script = header + items + "</special_files></" + branch +
                               "></v></uninstall_information></r>\n";
    const std::string path = folder / "config.xml";
    testsupport::WriteFile(path, script);
    // The findings are taken before the run, while all the files are still there.
    std::vector<ScriptFinding> findings = Check(path);

    enginetest::CRecordingEngine run;
    ASSERT_EQ(1, run.Load(script));
    ASSERT_EQ(1, run.RunAndUnload());
    for (size_t index = 0; index < count; ++index) {
        SCOPED_TRACE(cases[index].what);
        int line = static_cast<int>(index) + 2;
        bool calledSkipped = false;
        for (const ScriptFinding &finding : findings)
            if (finding.line == line && finding.text.find("it is skipped") != std::string::npos)
                calledSkipped = true;
        // One flag settles both results. For a complete item the check must not speak of skipping
        // and the file must be gone; for an item without its path the check must say so and the
        // file must remain.
        EXPECT_EQ(cases[index].skipped, calledSkipped);
        EXPECT_EQ(cases[index].skipped, testsupport::Exists(files[index]));
    }
}

TEST(ElementLines, PairsEveryElementWithItsStartTag)
{
    testsupport::ScratchFolder folder("lines");
    std::string path = folder / "lines.xml";
    // Start tags spread over lines, one spanning two, and text long enough for several blocks.
    std::string text = "<?xml version=\"1.0\"?>\n<root>\n  <a/>\n\n  <b\n   x=\"1\">" +
                       std::string(12000, 'y') + "\n  <c/></b>\n</root>\n";
    testsupport::WriteFile(path, text);
    CUninstallEngine engine;
    ASSERT_EQ(engine.LoadScript(path.c_str()), 1);
    CElementLines lines(path, engine.document);
    CXmlElement *root = engine.document->Root();
    CXmlElement *a = root->FindChild("a");
    CXmlElement *b = root->FindChild("b");
    EXPECT_EQ(lines.LineOf(root), 2);
    EXPECT_EQ(lines.LineOf(a), 3);
    // The line is the one where the start tag opens, not the one where it ends.
    EXPECT_EQ(lines.LineOf(b), 5);
    EXPECT_EQ(lines.LineOf(b->FindChild("c")), 7);
    // No element has no line: 0 is the answer, which is not a valid line number.
    EXPECT_EQ(lines.LineOf(nullptr), 0);
}

TEST(ElementLines, TheLoaderKeepsTheLinesOfItsOneParse)
{
    testsupport::ScratchFolder folder("lines");
    std::string path = folder / "lines.xml";
    std::string text = "<?xml version=\"1.0\"?>\n<root>\n  <a/>\n\n  <b\n   x=\"1\">" +
                       std::string(12000, 'y') + "\n  <c/></b>\n</root>\n";
    testsupport::WriteFile(path, text);
    CUninstallEngine engine;
    std::vector<int> kept;
    // The optional second argument receives the line of each start tag from the parse that builds
    // the tree.
    ASSERT_EQ(engine.LoadScript(path.c_str(), &kept), 1);
    // The lines stand in document order: root, a, b, and then c inside b.
    EXPECT_EQ(kept, std::vector<int>({2, 3, 5, 7}));
    // Reading the tags separately from the file must give the same list, so either source can be
    // handed to CElementLines.
    EXPECT_EQ(kept, ReadStartTagLines(path));
    CElementLines lines(engine.document, kept);
    CXmlElement *root = engine.document->Root();
    CXmlElement *b = root->FindChild("b");
    EXPECT_EQ(lines.LineOf(root), 2);
    EXPECT_EQ(lines.LineOf(root->FindChild("a")), 3);
    EXPECT_EQ(lines.LineOf(b), 5);
    EXPECT_EQ(lines.LineOf(b->FindChild("c")), 7);
    EXPECT_EQ(lines.LineOf(nullptr), 0);
    // Lines that do not match the tree name none of its elements.
    CElementLines unmatched(engine.document, std::vector<int>({2, 3}));
    // Two lines cannot be paired with four elements, so even root, whose line is in the list, gets
    // 0 instead of a number that might be wrong.
    EXPECT_EQ(unmatched.LineOf(root), 0);
}

// Enough elements for the tree to take several blocks of its arena, which need not lie in
// rising addresses: every element still finds its own line.
TEST(ElementLines, EveryElementOfATreeOfManyBlocksHasItsLine)
{
    testsupport::ScratchFolder folder("lines");
    std::string path = folder / "many.xml";
    const int count = 40000;
    std::string text = "<?xml version=\"1.0\"?>\n<root>\n";
    // Every third element stands on the line after its predecessor; the other two have a blank
    // line before them. The uneven steps make a lookup that is off by one element show up.
    for (int index = 0; index < count; ++index)
        text += index % 3 == 0 ? "<i a=\"" + std::to_string(index) + "\"/>\n" : "\n<j/>\n";
    text += "</root>\n";
    testsupport::WriteFile(path, text);
    CUninstallEngine engine;
    std::vector<int> kept;
    ASSERT_EQ(engine.LoadScript(path.c_str(), &kept), 1);
    // Checks the test's own premise: if the blocks grew larger, the tree might fit into a few and
    // the case would no longer be covered.
    ASSERT_GT(engine.document->arena.BlockCount(), 2);
    CElementLines lines(engine.document, kept);
    CXmlElement *root = engine.document->Root();
    EXPECT_EQ(2, lines.LineOf(root));
    int line = 3;
    int index = 0;
    for (CXmlElement *child = root->NextChild(nullptr); child != nullptr;
         child = root->NextChild(child), ++index) {
        // The expected line is carried along: index 0 is on 3, index 1 on 5 after a blank line,
        // index 2 on 7, and index 3 on 8 again without one.
        line += index % 3 == 0 ? 0 : 1;
        // An ASSERT stops at the first wrong line, where an EXPECT could print a message for each
        // of the 40000 elements.
        ASSERT_EQ(line, lines.LineOf(child)) << "element " << index;
        ++line;
    }
    // Shows that the walk reached all the children; a list that ended early would otherwise pass.
    EXPECT_EQ(count, index);
    // An element of another tree is none of this one's.
    CUninstallEngine other;
    ASSERT_EQ(other.LoadScript(path.c_str()), 1);
    // Both trees come from the same file, so the element matches in name and place, yet it gets 0:
    // the lookup goes by the element itself.
    EXPECT_EQ(0, lines.LineOf(other.document->Root()->NextChild(nullptr)));
}

TEST(ElementLines, ReadsNothingFromAFileThatDoesNotParse)
{
    testsupport::ScratchFolder folder("lines");
    std::string path = folder / "broken.xml";
    // The element a is never closed, so the parse fails after two start tags have been seen. Their
    // lines must not be returned, and a file that does not exist gives the same empty list.
    testsupport::WriteFile(path, "<root><a></root>");
    EXPECT_TRUE(ReadStartTagLines(path).empty());
    EXPECT_TRUE(ReadStartTagLines(folder / "missing.xml").empty());
}

// LikelyMeant returns the bare name, or an empty string when nothing is close enough; Suggestion
// puts it into the words of a message.
TEST(NameSuggestion, OffersTheClosestNameWithinTwoEdits)
{
    const std::vector<std::string> sections = {"special_files", "special_folders", "reg_keys"};
    // "Special_Folder" lacks one letter and differs in two capitals; that would be three edits, so
    // the match holds only because case is ignored. "registry_keys" has five letters too many for
    // reg_keys and gets no suggestion.
    const struct {
        const char *text;
        const char *meant;
    } cases[] = {
        {"special_file", "special_files"},  {"Special_Folder", "special_folders"},
        {"regkeys", "reg_keys"},            {"reg_kys", "reg_keys"},
        {"registry_keys", ""},              {"files", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LikelyMeant(c.text, sections), c.meant) << c.text;
    // The result begins with a space, so it can be appended to a message as it is, and it is empty
    // when there is nothing to suggest.
    EXPECT_EQ(Suggestion("regkeys", sections), " (did you mean reg_keys?)");
    EXPECT_EQ(Suggestion("zzz", sections), "");
}

}  // namespace
