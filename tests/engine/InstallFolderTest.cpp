// Where a version was installed: the registry value as text, the folder below Program Files,
// and which folder the app_path keyword stands for as the versions go by.
#include <gtest/gtest.h>

#include "EngineHarness.h"

using namespace enginetest;
using testsupport::OwnBranch;
using testsupport::Section;
using testsupport::ScratchKey;
using testsupport::ProgramFilesFolder;
using testsupport::Exists;
using testsupport::UniqueName;
using testsupport::WriteFile;

namespace {

// The bytes go into the registry exactly as given, with the stated type. They may hold NULs or
// lack a final one, so literals with a NUL inside need an explicit length: "C:\X" and its NUL make
// 5.
struct ValueCase {
    const char *what;
    DWORD type;
    std::string bytes;
    std::string expected;
};

TEST(ReadRegistryString, TheValueAsTextUpToItsFirstNul)
{
    const std::string subKey = "Software\\" + UniqueName("EngineRegistryString");
    ScratchKey key(HKEY_CURRENT_USER, subKey);
    // With its NUL this makes 999 bytes, the largest value that is still read. The table adds one
    // more character to reach 1000.
    const std::string longest(998, 'x');
    char programFilesVariable[MAX_PATH] = {};
    // Expansion inserts the variable of this process, so the expected text is taken from the same
    // place and not from ProgramFilesFolder.
    ASSERT_NE(0u, GetEnvironmentVariableA("ProgramFiles", programFilesVariable, MAX_PATH));
    const std::string programFiles = programFilesVariable;
    // A variable of 511 bytes, named so that it is set nowhere else.
    const std::string half = UniqueName("HalfOfTheRoom");
    // Used twice, the variable gives 1022 bytes. One "y" makes 1023, which fits; "yy" makes 1024,
    // which does not.
    ASSERT_TRUE(SetEnvironmentVariableA(half.c_str(), std::string(511, 'h').c_str()));
    // Two limits are tested: 999 bytes as stored and 1023 characters after expansion. Past either
    // one the result is empty and not a shortened path, which could name another folder. Only
    // REG_EXPAND_SZ is expanded, and the other types are read as text up to the first NUL.
    const std::vector<ValueCase> cases = {
        {"a string", REG_SZ, std::string("C:\\X\0", 5), "C:\\X"},
        {"an expandable string is expanded", REG_EXPAND_SZ,
         std::string("%ProgramFiles%\\X\0", 17), programFiles + "\\X"},
        {"a plain string holding % is not", REG_SZ, std::string("%ProgramFiles%\\X\0", 17),
         "%ProgramFiles%\\X"},
        {"an undefined variable stays as written", REG_EXPAND_SZ,
         std::string("C:\\%NoSuchVariable%\0", 21), "C:\\%NoSuchVariable%"},
        {"an expansion of 1023 bytes fits", REG_EXPAND_SZ, "%" + half + "%%" + half + "%y",
         std::string(1022, 'h') + "y"},
        {"one of 1024 bytes does not", REG_EXPAND_SZ, "%" + half + "%%" + half + "%yy", ""},
        {"a multi-string gives its first string", REG_MULTI_SZ, std::string("C:\\A\0C:\\B\0\0", 11),
         "C:\\A"},
        {"bytes without a NUL are taken whole", REG_BINARY, "C:\\Bin", "C:\\Bin"},
        {"a NUL in the middle ends the text", REG_BINARY, std::string("C:\\Y\0tail", 9), "C:\\Y"},
        {"999 bytes still fit", REG_SZ, longest + std::string(1, '\0'), longest},
        {"999 bytes without a NUL still fit", REG_BINARY, longest + "y", longest + "y"},
        {"1000 bytes do not", REG_SZ, longest + "y" + std::string(1, '\0'), ""},
        {"an empty string", REG_SZ, std::string(1, '\0'), ""},
    };
    CUninstallOperations operations;
    for (const ValueCase &test : cases) {
        SCOPED_TRACE(test.what);
        // The same value is overwritten for each case, its type included.
        key.SetValue("Folder", test.type, test.bytes);
        EXPECT_EQ(test.expected,
                  operations.ReadRegistryString(("HKCU\\" + subKey).c_str(), "Folder"));
    }
    // The variable belongs to the whole process, so it is removed again for the tests that follow.
    SetEnvironmentVariableA(half.c_str(), nullptr);
}

// The root must be written in capitals, short or long, and may follow blanks or tabs. Slashes work
// as well as backslashes. Every failure gives an empty string: an unknown root, a root alone, a
// missing key or a missing value look the same to the caller.
TEST(ReadRegistryString, KeyPathsAndNames)
{
    const std::string subKey = "Software\\" + UniqueName("EngineRegistryPath");
    ScratchKey key(HKEY_CURRENT_USER, subKey);
    key.SetString("Folder", "C:\\Found");
    // An empty name stands for the key's default value, so it needs content of its own to differ
    // from "Missing".
    key.SetString("", "C:\\Default");
    std::string slashed = subKey;
    // Gives the same path with slashes only, since registry functions themselves accept just the
    // backslash as separator.
    for (char &c : slashed)
        if (c == '\\')
            c = '/';
    struct Case {
        std::string keyPath;
        const char *name;
        std::string expected;
    } const cases[] = {
        {"HKCU\\" + subKey, "Folder", "C:\\Found"},
        {"HKEY_CURRENT_USER\\" + subKey, "Folder", "C:\\Found"},
        {"HKCU/" + slashed, "Folder", "C:\\Found"},
        {" \tHKCU\\" + subKey, "Folder", "C:\\Found"},
        {"HKCU\\" + subKey, "", "C:\\Default"},
        {"HKCU\\" + subKey, "Missing", ""},
        {"HKCU\\" + subKey + "\\Missing", "Folder", ""},
        {"hkcu\\" + subKey, "Folder", ""},
        {"Hkcu\\" + subKey, "Folder", ""},
        {"HKCU", "Folder", ""},
        {"", "Folder", ""},
        {"HKXX\\" + subKey, "Folder", ""},
    };
    CUninstallOperations operations;
    for (const Case &test : cases) {
        SCOPED_TRACE(test.keyPath + " : " + test.name);
        EXPECT_EQ(test.expected, operations.ReadRegistryString(test.keyPath.c_str(), test.name));
    }
}

// With 0 the folder is taken character for character, even if relative or ending in a backslash.
// With 1 it is appended to Program Files and a backslash, so an empty folder gives "Program
// Files\" with nothing after it.
TEST(SetAppPath, FromTheRegistryUnchangedFromTheScriptBelowProgramFiles)
{
    const std::string programFiles = ProgramFilesFolder();
    // With an empty folder the expected paths would begin at the backslash and could match for the
    // wrong reason.
    ASSERT_FALSE(programFiles.empty());
    struct Case {
        const char *folder;
        int belowProgramFiles;
        std::string expected;
    } const cases[] = {
        {"D:\\Apps\\Corvantis", 0, "D:\\Apps\\Corvantis"},
        {"relative\\..\\as is\\", 0, "relative\\..\\as is\\"},
        {"", 0, ""},
        {"Vendor\\Prod", 1, programFiles + "\\Vendor\\Prod"},
        {"", 1, programFiles + "\\"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.folder);
        CUninstallOperations operations;
        // An old value that must be gone afterwards: the case with an empty folder and 0 expects
        // it to be replaced by an empty path, not kept.
        operations.appPath = "previous";
        operations.SetAppPath(test.folder, test.belowProgramFiles);
        EXPECT_EQ(test.expected, operations.appPath);
    }
}

// The first part becomes direct children of the root, where the version list and the folders are
// looked up. The branches go below uninstall_information.
std::string VersionScript(const std::string &versionsAndFolders, const std::string &branches)
{
    return "<corvantis>" + versionsAndFolders + "<uninstall_information>" + branches +
           "</uninstall_information></corvantis>";
}

// The file is deleted from whatever folder app_path stands for while that version is processed, so
// which file disappears shows which folder was in use.
std::string FileBranch(const std::string &key, const std::string &file)
{
    return "<" + key + "><" + OwnBranch() + ">" +
           Section("special_files", "del_file",
                   "<file name=\"" + file + "\" path=\"app_path\"/>") +
           "</" + OwnBranch() + "></" + key + ">";
}

// The folder the registry names is used for app_path; the row says whether it was found there.
TEST(InstallationFolder, RegistryFirstThenScriptFolderThenThePreviousOne)
{
    // One file per version in one folder: each version can delete only its own, so the three
    // outcomes can be told apart.
    testsupport::ScratchFolder installed("installed");
    WriteFile(installed / "a.txt", "a");
    WriteFile(installed / "b.txt", "b");
    WriteFile(installed / "c.txt", "c");
    const std::string subKey = "Software\\" + UniqueName("EngineInstallFolder");
    ScratchKey key(HKEY_CURRENT_USER, subKey);
    key.SetString("InstallDir", installed.Path());
    // A unique name below Program Files, so that no real folder is touched and no a.txt is found
    // there.
    const std::string ghost = UniqueName("EngineGhost");

    // Processed first to last: vc (registry), vb (nothing: keeps vc's folder), va (lower-case
    // root name, so the script's folder below Program Files).
    const std::string script = VersionScript(
        "<version_list><va>A</va><vb>B</vb><vc>C</vc></version_list>"
        "<va><app_path key=\"hkcu\\" + subKey + "\" name=\"InstallDir\"/>"
        "<install_folder name=\"" + ghost + "\"/></va>"
        "<vb/>"
        "<vc><app_path key=\"HKCU/" + subKey + "\" name=\"InstallDir\"/>"
        "<install_folder name=\"" + ghost + "\"/></vc>",
        FileBranch("va", "a.txt") + FileBranch("vb", "b.txt") + FileBranch("vc", "c.txt"));

    CRecordingEngine run;
    ASSERT_EQ(1, run.Load(script));
    ASSERT_EQ(1, run.RunAndUnload());
    // Only the third phase, special_files, has a section in these branches. Its row reads 1 for
    // version A too, although a.txt is not deleted; the files must therefore be checked
    // separately.
    std::vector<int> onlyFiles = {0, 0, 1, 0, 0, 0, 0};
    // Version B reports 0 for the path even though it goes on to use C's folder: the row speaks of
    // B's own registry value and not of the folder in use.
    EXPECT_EQ(Concatenate(Concatenate(VersionRows("C", 1, onlyFiles), VersionRows("B", 0, onlyFiles)),
                          VersionRows("A", 0, onlyFiles)),
              run.rows);
    EXPECT_FALSE(Exists(installed / "c.txt"));
    // b.txt goes because vb names no folder and the one set for vc stays in force.
    EXPECT_FALSE(Exists(installed / "b.txt"));
    // a.txt stays because "hkcu" in small letters is not a known root, so va moved on to the ghost
    // folder.
    EXPECT_TRUE(Exists(installed / "a.txt"));
    EXPECT_EQ(ProgramFilesFolder() + "\\" + ghost, run.engine.operations.appPath);
}

// What one version element holds, and the path row and folder that must result from it.
struct AppPathCase {
    const char *what;
    std::string folders;  // the version element's content
    int pathOk;
    std::string appPath;
};

// The order of choice: a registry value counts only if it is an absolute path, and then the row is
// 1. Otherwise the row is 0 and install_folder is used, below Program Files. If that gives no
// usable name either, the folder stays as it was.
TEST(InstallationFolder, WhatTheVersionElementYields)
{
    const std::string subKey = "Software\\" + UniqueName("EngineAppPath");
    ScratchKey key(HKEY_CURRENT_USER, subKey);
    key.SetString("Dir", "C:\\FromRegistry");
    // Vendor must not be set in the environment. The text then stays as written and is still
    // absolute, because it begins with a drive and a backslash.
    key.SetValue("Expand", REG_EXPAND_SZ, std::string("C:\\%Vendor%\\X\0", 14));
    key.SetValue("ExpandProgramFiles", REG_EXPAND_SZ, std::string("%ProgramFiles%\\X\0", 17));
    key.SetString("PlainPercent", "%ProgramFiles%\\X");
    // The undefined variable stays in the text, so the value begins with % and is relative, unlike
    // the one above.
    key.SetValue("ExpandRelative", REG_EXPAND_SZ, std::string("%NoSuchVariable%\\X\0", 19));
    char programFilesVariable[MAX_PATH] = {};
    ASSERT_NE(0u, GetEnvironmentVariableA("ProgramFiles", programFilesVariable, MAX_PATH));
    key.SetString("Relative", "Vendor\\Prod");
    key.SetString("Dot", ".");
    key.SetString("DriveOnly", "C:");
    key.SetString("Device", "\\\\?\\C:\\FromRegistry");
    key.SetString("Empty", "");
    // The value name is in the bytes of code page 1252, while the script spells the same letter as
    // two bytes of UTF-8. It is found only if the name is converted before the lookup.
    key.SetString("Verzeichnis \xe9", "C:\\FromANamedValue");
    const std::string programFiles = ProgramFilesFolder();
    const std::string hkcu = "HKCU\\" + subKey;
    // Values past 1023 bytes that, cut there, name something else: a value named by the cut
    // name's 1023 bytes, and a folder name whose cut ends in separators.
    const std::string cutName(1023, 'v');
    // The script asks for this name with "ending" added, 1029 characters. If it were cut, this
    // value would be found and the row would wrongly read 1.
    key.SetString(cutName, "C:\\FromTheCutName");
    // 6 + 1100 + 4 = 1110 characters. Cut at 1023 it would be "Vendor" and 1017 backslashes, which
    // names the vendor's whole folder instead of the product's.
    const std::string folderTooLong = "Vendor" + std::string(1100, '\\') + "Prod";
    // Expanded values are compared with the environment variable and fallbacks with
    // ProgramFilesFolder, each with the source it comes from. A name that is too long, or has a
    // letter the code page lacks, is treated as absent and not cut or replaced by a similar one.
    const std::vector<AppPathCase> cases = {
        {"registry value", "<app_path key=\"" + hkcu + "\" name=\"Dir\"/>", 1, "C:\\FromRegistry"},
        {"attribute names in capitals", "<app_path KEY=\"" + hkcu + "\" Name=\"Dir\"/>", 1,
         "C:\\FromRegistry"},
        {"undefined variable kept as written", "<app_path key=\"" + hkcu + "\" name=\"Expand\"/>",
         1, "C:\\%Vendor%\\X"},
        {"expandable value expanded",
         "<app_path key=\"" + hkcu + "\" name=\"ExpandProgramFiles\"/><install_folder name=\"P\"/>",
         1, programFilesVariable + std::string("\\X")},
        // A folder relative to wherever the tool was started counts as none.
        {"variable in a plain string falls back",
         "<app_path key=\"" + hkcu + "\" name=\"PlainPercent\"/><install_folder name=\"P\"/>", 0,
         programFiles + "\\P"},
        {"expanded to a relative folder falls back",
         "<app_path key=\"" + hkcu + "\" name=\"ExpandRelative\"/><install_folder name=\"P\"/>", 0,
         programFiles + "\\P"},
        {"relative value falls back", "<app_path key=\"" + hkcu + "\" name=\"Relative\"/>"
         "<install_folder name=\"P\"/>", 0, programFiles + "\\P"},
        {"current folder falls back", "<app_path key=\"" + hkcu + "\" name=\"Dot\"/>"
         "<install_folder name=\"P\"/>", 0, programFiles + "\\P"},
        {"drive without root falls back", "<app_path key=\"" + hkcu + "\" name=\"DriveOnly\"/>"
         "<install_folder name=\"P\"/>", 0, programFiles + "\\P"},
        {"device form kept as it is", "<app_path key=\"" + hkcu + "\" name=\"Device\"/>", 1,
         "\\\\?\\C:\\FromRegistry"},
        {"empty value falls back", "<app_path key=\"" + hkcu + "\" name=\"Empty\"/>"
         "<install_folder name=\"Vendor\\Prod\"/>", 0, programFiles + "\\Vendor\\Prod"},
        {"app_path without name", "<app_path key=\"" + hkcu + "\"/><install_folder name=\"P\"/>",
         0, programFiles + "\\P"},
        {"install_folder with an empty name", "<install_folder name=\"\"/>", 0,
         programFiles + "\\"},
        {"install_folder without name keeps the folder", "<install_folder/>", 0, "untouched"},
        {"element in another case is not the one", "<App_Path key=\"" + hkcu + "\" name=\"Dir\"/>",
         0, "untouched"},
        {"value name beyond ASCII", "<app_path key=\"" + hkcu + "\" name=\"Verzeichnis \xc3\xa9\"/>", 1,
         "C:\\FromANamedValue"},
        {"install_folder beyond ASCII", "<install_folder name=\"Fabrik \xc3\x86r\xc3\xb8\"/>", 0,
         programFiles + "\\Fabrik \xc6r\xf8"},
        {"value name too long counts as absent", "<app_path key=\"" + hkcu + "\" name=\"" + cutName +
         "ending\"/><install_folder name=\"P\"/>", 0, programFiles + "\\P"},
        {"install_folder too long counts as absent", "<install_folder name=\"" + folderTooLong + "\"/>",
         0, "untouched"},
        {"install_folder the code page lacks counts as absent",
         "<install_folder name=\"Mi\xc5\x82osz\"/>", 0, "untouched"},
    };
    for (const AppPathCase &test : cases) {
        SCOPED_TRACE(test.what);
        CRecordingEngine run;
        // A marker no case can produce: finding it afterwards means that the run did not set the
        // folder.
        run.engine.operations.appPath = "untouched";
        // There is no uninstall_information, so nothing is deleted in the folders named here, some
        // of which could exist.
        ASSERT_EQ(1, run.Load("<corvantis><version_list><v>V</v></version_list><v>" +
                              test.folders + "</v></corvantis>"));
        ASSERT_EQ(1, run.RunAndUnload());
        // Stops the test before rows[0] is read from an empty list.
        ASSERT_FALSE(run.rows.empty());
        // The outer parentheses are needed: without them the macro would take the comma inside the
        // braces as the end of its first argument.
        EXPECT_EQ((StatusRow{"Look for the instalation path", test.pathOk}), run.rows[0]);
        EXPECT_EQ(test.appPath, run.engine.operations.appPath);
    }
}

}  // namespace
