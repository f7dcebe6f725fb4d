// Folder keywords resolved against the real registry, shell folders and environment, on both
// platform families, with their log lines; and without the shell folder library.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "UninstallOperations.h"

using testsupport::ScopedVariable;
using testsupport::TraceCapture;
using testsupport::UniqueName;

namespace {

typedef std::vector<std::string> Lines;

const char kCurrentVersion[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// Set only while the test program runs with the shell folder library switched off for it.
bool ShellFolderLibraryDisabled()
{
    const char *overrides = getenv("WINEDLLOVERRIDES");
    return overrides != nullptr && strstr(overrides, "shfolder=d") != nullptr;
}

// The Windows 98 run is the same program copied under a name ending in "98".
bool RunsAsWindows98()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // "98.exe" has six characters, so the comparison starts six before the end; the length test
    // keeps that start inside the path, also when the call fails and returns 0.
    return length > 6 && _stricmp(path + length - 6, "98.exe") == 0;
}

std::string ReadMachineValue(const char *name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCurrentVersion, 0, KEY_QUERY_VALUE, &key) != 0)
        return "";
    char value[1024] = {};
    // One byte is held back and the buffer starts as zeros, so a value stored without its
    // terminator still ends; a missing value leaves the buffer empty and gives "".
    DWORD size = sizeof value - 1;
    RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE *>(value), &size);
    RegCloseKey(key);
    return value;
}

// The shell's own answer, from shell32 rather than the shell folder library.
std::string ShellFolder(int csidl)
{
    char path[MAX_PATH] = {};
    if (SHGetFolderPathA(nullptr, csidl, nullptr, 0, path) != S_OK)
        return "";
    return path;
}

std::string SystemFolderLibrary()
{
    char folder[MAX_PATH];
    UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    return std::string(folder, length) + "\\SHFolder.dll";
}

// Points this process's HKEY_LOCAL_MACHINE at a scratch key, so that the CurrentVersion values
// can be made missing, unterminated or too long without touching the machine's own.
class ScratchMachineRoot : public testsupport::ScratchKey {
public:
    // The scratch key is made under HKEY_CURRENT_USER before HKEY_LOCAL_MACHINE is pointed at it,
    // because the base is constructed before the member. Where the redirect fails overridden_ is
    // false, and a test has to skip, or it would read the machine's real values.
    ScratchMachineRoot()
        : ScratchKey(HKEY_CURRENT_USER, "Software\\" + UniqueName("UninstallMachine")),
          overridden_(StandIn(HKEY_LOCAL_MACHINE))
    {
    }
    bool Overridden() const { return overridden_; }
    // Hides the base's SetValue to add the CurrentVersion subkey: the code under test opens that
    // path below HKEY_LOCAL_MACHINE, which now is the scratch key.
    void SetValue(const char *name, DWORD type, const std::string &bytes) const
    {
        ScratchKey::SetValue(name, type, bytes, kCurrentVersion);
    }
    // Leaves the key present but without the folder values, which separates a failed open from a
    // failed query. The length 2 takes in the terminator that a REG_SZ value should carry.
    void MakeKey() const { SetValue("Unrelated", REG_SZ, std::string("x", 2)); }

private:
    bool overridden_;
};

struct Resolved {
    int result;
    std::string path;
    Lines lines;
};

Resolved Resolve(CUninstallOperations &operations, const char *keyword)
{
    TraceCapture trace;
    Resolved resolved;
    // Filled beforehand so that a failing call shows whether it clears the path: the tests expect
    // "" then, and would meet this text if it were left as it was.
    resolved.path = "left over from before";
    resolved.result = operations.GetSpecialFolder(keyword, resolved.path);
    resolved.lines = trace.Lines();
    return resolved;
}

// Builds a new object for each call, so nothing carries over; tests that look at what an object
// keeps use the overload above with their own.
Resolved Resolve(int platformId, const char *keyword)
{
    CUninstallOperations operations;
    operations.platformId = platformId;
    return Resolve(operations, keyword);
}

// The keyword appears as the caller wrote it, not as the table spells it: Program_Files stays
// Program_Files.
std::string Entry(const char *keyword)
{
    return std::string("-->> GetSpecialFolder(") + keyword + ")";
}

}  // namespace

TEST(FolderKeywords, ObjectCarriesTheFamilyThisProgramRunsAs)
{
    CUninstallOperations operations;
    EXPECT_EQ(RunsAsWindows98() ? 1 : 2, operations.platformId);
}

struct RegistryCase {
    const char *keyword;
    const char *valueName;
};

TEST(FolderKeywords, RegistryKeywordsOnEveryFamily)
{
    const RegistryCase cases[] = {
        {"common_files", "CommonFilesDir"},
        {"program_files", "ProgramFilesDir"},
        {"Program_Files", "ProgramFilesDir"},
        {"COMMON_FILES", "CommonFilesDir"},
    };
    // 7 is no platform family and still gets an answer, just as 1 and 2 do: these keywords come
    // from the registry.
    for (int platformId : {1, 2, 7}) {
        for (const RegistryCase &c : cases) {
            std::string expected = ReadMachineValue(c.valueName);
            // Two failed reads would agree on "", so the expected value is checked first.
            ASSERT_EQ("C:\\", expected.substr(0, 3)) << c.valueName;
            Resolved resolved = Resolve(platformId, c.keyword);
            EXPECT_EQ(0, resolved.result) << c.keyword << " " << platformId;
            EXPECT_EQ(expected, resolved.path) << c.keyword;
            // The extra parentheses keep the commas inside the braces from being taken for further
            // macro arguments; a list of one line needs none.
            EXPECT_EQ((Lines{Entry(c.keyword), "Returned " + expected}), resolved.lines);
        }
    }
}

struct ShellCase {
    const char *keyword;
    int csidl;
    bool ntOnly;
};

// Each row pairs a keyword with the shell's number for the same folder, so the answer can be
// checked against shell32. Rows with ntOnly set are refused on the 9x family, and some keywords
// come twice to show that case is ignored.
const ShellCase kShellCases[] = {
    {"desktop_folder", CSIDL_DESKTOPDIRECTORY, false},
    {"common_desktop", CSIDL_COMMON_DESKTOPDIRECTORY, true},
    {"common_start_menu", CSIDL_COMMON_STARTMENU, true},
    {"common_start_menu_programs", CSIDL_COMMON_PROGRAMS, true},
    {"start_menu", CSIDL_STARTMENU, false},
    {"start_menu_programs", CSIDL_PROGRAMS, false},
    {"Start_Menu", CSIDL_STARTMENU, false},
    {"app_data", CSIDL_APPDATA, false},
    {"local_app_data", CSIDL_LOCAL_APPDATA, true},
    {"common_app_data", CSIDL_COMMON_APPDATA, false},
    {"Common_App_Data", CSIDL_COMMON_APPDATA, false},
};

TEST(FolderKeywords, ShellKeywordsOnEachFamily)
{
    if (ShellFolderLibraryDisabled())
        GTEST_SKIP() << "the shell folder library is switched off for this run";
    for (int platformId : {1, 2}) {
        for (const ShellCase &c : kShellCases) {
            if (c.ntOnly && platformId != 2)
                continue;  // refused; see CommonKeywordsAreRefusedOutsideTheNtFamily
            Resolved resolved = Resolve(platformId, c.keyword);
            std::string expected = ShellFolder(c.csidl);
            ASSERT_EQ("C:\\", expected.substr(0, 3)) << c.keyword;
            EXPECT_EQ(0, resolved.result) << c.keyword << " " << platformId;
            EXPECT_EQ(expected, resolved.path) << c.keyword;
            EXPECT_EQ((Lines{Entry(c.keyword), "Returned " + expected}), resolved.lines);
        }
    }
}

TEST(FolderKeywords, ShellFolderLibraryComesFromTheSystemFolderAndIsKept)
{
    if (ShellFolderLibraryDisabled())
        GTEST_SKIP() << "the shell folder library is switched off for this run";
    CUninstallOperations operations;
    operations.platformId = 2;
    ASSERT_EQ(0, Resolve(operations, "start_menu").result);
    // GetModuleHandleA finds a library that is already loaded and does not load one, so a handle
    // here shows that the library stayed in the process after the call.
    HMODULE library = GetModuleHandleA("shfolder.dll");
    ASSERT_NE(nullptr, library);
    char loadedFrom[MAX_PATH] = {};
    GetModuleFileNameA(library, loadedFrom, MAX_PATH);
    // The full path is compared: a library of the same name lying beside the program or in the
    // current folder would be found out.
    EXPECT_EQ(0, _stricmp(SystemFolderLibrary().c_str(), loadedFrom)) << loadedFrom;
    ASSERT_EQ(0, Resolve(operations, "desktop_folder").result);
    EXPECT_EQ(library, GetModuleHandleA("shfolder.dll"));
}

TEST(FolderKeywords, CommonKeywordsAreRefusedOutsideTheNtFamily)
{
    struct Case {
        const char *keyword;
        const char *line;
    } cases[] = {
        {"common_desktop", "Get Common desktop run on other OS than NT"},
        {"common_start_menu", "Get Common start menu run on other OS than NT"},
        {"common_start_menu_programs", "Get Common start menu run on other OS than NT"},
        {"Common_Desktop", "Get Common desktop run on other OS than NT"},
        {"local_app_data", "Get Local app data run on other OS than NT"},
    };
    // Whatever is not 2 counts as outside the NT family, be it the 9x family's 1 or a value that
    // names none.
    for (int platformId : {1, 0, 1008}) {
        for (const Case &c : cases) {
            Resolved resolved = Resolve(platformId, c.keyword);
            EXPECT_EQ(1016, resolved.result) << c.keyword << " " << platformId;
            EXPECT_EQ("", resolved.path) << c.keyword;
            EXPECT_EQ((Lines{Entry(c.keyword), c.line}), resolved.lines) << platformId;
        }
    }
}

struct EnvironmentCase {
    int platformId;
    const char *value;  // of systemroot on the NT family, of windir on the 9x family
    const char *keyword;
    const char *expected;
};

TEST(FolderKeywords, EnvironmentKeywordsAddTheirSubfolders)
{
    const EnvironmentCase cases[] = {
        {2, "C:\\WINDOWS", "windows_system", "C:\\WINDOWS\\SYSTEM32"},
        {2, "C:\\WINDOWS\\", "windows_system", "C:\\WINDOWS\\SYSTEM32"},
        {2, "C:\\WINDOWS", "windows_system_drivers", "C:\\WINDOWS\\SYSTEM32\\drivers"},
        {2, "C:\\WINDOWS\\", "windows_system_drivers", "C:\\WINDOWS\\SYSTEM32\\drivers"},
        {2, "C:\\WINDOWS\\", "windows_folder", "C:\\WINDOWS\\"},
        {2, "D:\\WinNT", "Windows_Folder", "D:\\WinNT"},
        {1, "C:\\WINDOWS", "windows_system_drivers", "C:\\WINDOWS\\SYSTEM\\drivers"},
        {1, "C:\\WIN98\\", "windows_system", "C:\\WIN98\\SYSTEM"},
        {1, "C:\\WIN98", "windows_system", "C:\\WIN98\\SYSTEM"},
        {1, "C:\\WIN98", "WINDOWS_FOLDER", "C:\\WIN98"},
    };
    for (const EnvironmentCase &c : cases) {
        // The other family's variable holds something else, so reading it would show.
        ScopedVariable systemRoot("systemroot", c.platformId == 2 ? c.value : "X:\\Wrong");
        ScopedVariable windir("windir", c.platformId == 1 ? c.value : "Y:\\Wrong");
        Resolved resolved = Resolve(c.platformId, c.keyword);
        EXPECT_EQ(0, resolved.result) << c.keyword << " " << c.value;
        EXPECT_EQ(c.expected, resolved.path) << c.keyword << " " << c.value;
        // The log line says windir= on both families, even where the value came from systemroot.
        EXPECT_EQ((Lines{Entry(c.keyword), std::string("Returned windir=") + c.expected}),
                  resolved.lines);
    }
}

TEST(FolderKeywords, KeywordsFollowTheFamilyTheProgramRunsAs)
{
    // The machine's own variables first: Windows folder and system folder agree with it.
    CUninstallOperations operations;
    // Asked before the variables are replaced below, because it is compared with what Windows
    // itself reports.
    Resolved folder = Resolve(operations, "windows_folder");
    char windows[MAX_PATH];
    UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
    EXPECT_EQ(0, folder.result);
    EXPECT_EQ(0, _stricmp(std::string(windows, length).c_str(), folder.path.c_str()))
        << folder.path;

    // Two different values, so the answer shows which variable was read: N: for the NT family, M:
    // for the 9x family.
    ScopedVariable systemRoot("systemroot", "N:\\NtFamily");
    ScopedVariable windir("windir", "M:\\NineX");
    Resolved system = Resolve(operations, "windows_system");
    EXPECT_EQ(0, system.result);
    EXPECT_EQ(RunsAsWindows98() ? "M:\\NineX\\SYSTEM" : "N:\\NtFamily\\SYSTEM32", system.path);

    // A plain return, not a skip: the checks above have run and their outcome should count.
    if (ShellFolderLibraryDisabled())
        return;
    Resolved common = Resolve(operations, "common_start_menu");
    if (RunsAsWindows98()) {
        EXPECT_EQ(1016, common.result);
        EXPECT_EQ((Lines{Entry("common_start_menu"),
                         "Get Common start menu run on other OS than NT"}),
                  common.lines);
    } else {
        EXPECT_EQ(0, common.result);
        EXPECT_EQ(ShellFolder(CSIDL_COMMON_STARTMENU), common.path);
    }
}

TEST(FolderKeywords, EnvironmentVariableMissingOrTooLongGives1018)
{
    // The limit for a variable lies between these two: 998 characters are taken, 999 are refused.
    // The registry tests below have theirs one higher, at 999 and 1000 bytes.
    const std::string fits(998, 'w');
    const std::string tooLong(999, 'w');
    // A null value stands for a variable that is not set. The messages say windir whichever
    // variable was read, and windows_system adds the word system, which windows_system_drivers
    // does not.
    struct Case {
        int platformId;
        const char *value;
        const char *keyword;
        const char *line;
    } cases[] = {
        {2, nullptr, "windows_folder", "<<-- GetSpecialFolder(windows_folder) ERROR windir 0"},
        {2, nullptr, "windows_system_drivers",
         "<<-- GetSpecialFolder(windows_system_drivers) ERROR windir 0"},
        {2, nullptr, "windows_system",
         "<<-- GetSpecialFolder(windows_system) ERROR windir system 0"},
        {1, nullptr, "Windows_System",
         "<<-- GetSpecialFolder(Windows_System) ERROR windir system 0"},
        {1, "", "windows_folder", "<<-- GetSpecialFolder(windows_folder) ERROR windir 0"},
        {1, tooLong.c_str(), "windows_folder",
         "<<-- GetSpecialFolder(windows_folder) ERROR windir 0"},
        {2, tooLong.c_str(), "windows_system",
         "<<-- GetSpecialFolder(windows_system) ERROR windir system 0"},
    };
    for (const Case &c : cases) {
        // The other family's variable holds a usable value, so falling back on it would give a
        // folder instead of 1018.
        ScopedVariable systemRoot("systemroot", c.platformId == 2 ? c.value : "X:\\Set");
        ScopedVariable windir("windir", c.platformId == 1 ? c.value : "Y:\\Set");
        Resolved resolved = Resolve(c.platformId, c.keyword);
        EXPECT_EQ(1018, resolved.result) << c.keyword << " " << c.platformId;
        EXPECT_EQ("", resolved.path) << c.keyword;
        EXPECT_EQ((Lines{Entry(c.keyword), c.line}), resolved.lines) << c.platformId;
    }

    // The longest value that fits is used whole.
    ScopedVariable systemRoot("systemroot", fits.c_str());
    Resolved longest = Resolve(2, "windows_system");
    EXPECT_EQ(0, longest.result);
    EXPECT_EQ(fits + "\\SYSTEM32", longest.path);
}

TEST(FolderKeywords, EnvironmentKeywordsNeedAKnownFamily)
{
    for (const char *keyword : {"windows_folder", "windows_system_drivers", "windows_system"}) {
        // Neither 1 nor 2, so there is no telling which variable to read; unlike the registry
        // keywords, these give no folder then.
        for (int platformId : {0, 3, 1008}) {
            Resolved resolved = Resolve(platformId, keyword);
            EXPECT_EQ(1009, resolved.result) << keyword << " " << platformId;
            EXPECT_EQ("", resolved.path);
            EXPECT_EQ((Lines{Entry(keyword), "Unrecognized OS!!!"}), resolved.lines);
        }
    }
}

TEST(FolderKeywords, AppPathIsTheInstallationFolderOnceKnown)
{
    CUninstallOperations operations;
    Resolved before = Resolve(operations, "app_path");
    EXPECT_EQ(1019, before.result);
    EXPECT_EQ("", before.path);
    // app_path logs its entry line alone, with no "Returned" line when it succeeds and no error
    // line when it fails.
    EXPECT_EQ(Lines{Entry("app_path")}, before.lines);

    for (const char *folder : {"C:\\Program Files\\Corvantis", "C:\\Corvantis\\"}) {
        operations.appPath = folder;
        Resolved after = Resolve(operations, "APP_PATH");
        EXPECT_EQ(0, after.result);
        EXPECT_EQ(folder, after.path);
        EXPECT_EQ(Lines{Entry("APP_PATH")}, after.lines);
    }
}

TEST(FolderKeywords, UnknownKeywordGives1017AndOnlyTheEntryLine)
{
    // Near misses: a space before or after, a hyphen for an underscore, a keyword cut short.
    // Nothing is trimmed and no beginning is matched.
    for (const char *keyword : {"fonts", "", "program_files ", " app_path", "start-menu",
                                "common_start_menu_program", "windows"}) {
        Resolved resolved = Resolve(2, keyword);
        EXPECT_EQ(1017, resolved.result) << "'" << keyword << "'";
        EXPECT_EQ("", resolved.path);
        EXPECT_EQ(Lines{Entry(keyword)}, resolved.lines);
    }
}

TEST(FolderKeywords, RegistryValueIsTakenAsItsBytes)
{
    ScratchMachineRoot machine;
    if (!machine.Overridden())
        GTEST_SKIP() << "the machine root cannot be redirected for this process";
    const std::string unterminated = "C:\\Unterminated";
    const std::string fullBuffer(999, 'F');
    // The length is given because the text holds a zero: 8 characters, the zero and 4 more make
    // 13. The value is cut at that zero, so C:\Short is expected.
    const std::string withZero("C:\\Short\0Tail", 13);
    struct Case {
        // The type does not change what is returned: binary data passes for text, and %Kept% of
        // type REG_EXPAND_SZ is not expanded. A value without a terminator is used whole, up to
        // the 999 bytes of the last row.
        DWORD type;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {REG_BINARY, unterminated, unterminated},
        {REG_SZ, unterminated, unterminated},
        {REG_SZ, withZero, "C:\\Short"},
        {REG_EXPAND_SZ, std::string("%Kept%\0", 7), "%Kept%"},
        {REG_BINARY, fullBuffer, fullBuffer},
    };
    for (const Case &c : cases) {
        machine.SetValue("ProgramFilesDir", c.type, c.bytes);
        Resolved resolved = Resolve(2, "program_files");
        EXPECT_EQ(0, resolved.result) << c.expected;
        EXPECT_EQ(c.expected, resolved.path);
        EXPECT_EQ((Lines{Entry("program_files"), "Returned " + c.expected}), resolved.lines);
    }
}

TEST(FolderKeywords, RegistryKeyOrValueMissingOrTooLongGives1018)
{
    ScratchMachineRoot machine;
    if (!machine.Overridden())
        GTEST_SKIP() << "the machine root cannot be redirected for this process";
    // The order matters, as each step builds on the same scratch key: there is no CurrentVersion
    // key yet, so the open fails with 2, file not found.
    Resolved noKey = Resolve(1, "common_files");
    EXPECT_EQ(1018, noKey.result);
    EXPECT_EQ("", noKey.path);
    EXPECT_EQ((Lines{Entry("common_files"), "<<-- GetSpecialFolder(common_files) ERROR open 2"}),
              noKey.lines);

    machine.MakeKey();
    // The key is there now but the value is not, so the 2 comes from the query.
    Resolved noValue = Resolve(2, "Common_Files");
    EXPECT_EQ(1018, noValue.result);
    EXPECT_EQ((Lines{Entry("Common_Files"), "<<-- GetSpecialFolder(Common_Files) ERROR query 2"}),
              noValue.lines);

    // One byte more than the longest value that is accepted; 234 is ERROR_MORE_DATA.
    machine.SetValue("CommonFilesDir", REG_BINARY, std::string(1000, 'L'));
    Resolved tooLong = Resolve(2, "common_files");
    EXPECT_EQ(1018, tooLong.result);
    EXPECT_EQ("", tooLong.path);
    EXPECT_EQ((Lines{Entry("common_files"),
                     "<<-- GetSpecialFolder(common_files) ERROR query 234"}),
              tooLong.lines);
}

// Points this process's HKEY_CURRENT_USER at a scratch key whose user shell folders name
// folders that do not exist, so that the shell reports them missing.
class MissingUserShellFolders : public testsupport::ScratchKey {
public:
    explicit MissingUserShellFolders(const std::string &missing)
        : ScratchKey(HKEY_CURRENT_USER, "Software\\" + UniqueName("UninstallUser"))
    {
        // All the folders are named before the root is redirected, so the shell does not meet a
        // half-filled key.
        for (const char *name : {"Desktop", "Start Menu", "Programs", "AppData", "Local AppData"})
            SetString(name, missing,
                      "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders");
        overridden_ = StandIn(HKEY_CURRENT_USER);
    }
    bool Overridden() const { return overridden_; }

private:
    bool overridden_ = false;
};

TEST(FolderKeywords, ShellReportingTheFolderMissingGives1016)
{
    if (ShellFolderLibraryDisabled())
        GTEST_SKIP() << "the shell folder library is switched off for this run";
    MissingUserShellFolders shell("C:\\" + UniqueName("UninstallNoSuchFolder"));
    if (!shell.Overridden())
        GTEST_SKIP() << "the user root cannot be redirected for this process";
    // label is the text between ERROR and the code; desktop_folder has none because it logs no
    // error line.
    struct Case {
        const char *keyword;
        const char *label;
    } cases[] = {{"desktop_folder", nullptr}, {"start_menu", "start menu"},
                 {"start_menu_programs", "start menu programs"}, {"app_data", "app data"},
                 {"local_app_data", "local app data"}};
    for (const Case &c : cases) {
        Resolved resolved = Resolve(2, c.keyword);
        EXPECT_EQ(1016, resolved.result) << c.keyword;
        EXPECT_EQ("", resolved.path) << c.keyword;
        // The -2147024894 below is 0x80070002 written as a signed 32-bit number.
        Lines expected = {Entry(c.keyword)};
        // Wine's shell says "file not found" (0x80070002) where Windows says E_FAIL: any
        // failure code counts, and the buffer it left alone is never taken for a folder.
        if (c.label != nullptr)
            expected.push_back(std::string("<<-- GetSpecialFolder(") + c.keyword + ") ERROR " +
                               c.label + " -2147024894");
        EXPECT_EQ(expected, resolved.lines);
    }
}

// These run only in the registration that switches the shell folder library off.
TEST(ShellFolderLibraryMissing, ShellKeywordsGive1016AndTryTheLibraryAgain)
{
    if (!ShellFolderLibraryDisabled())
        GTEST_SKIP() << "needs WINEDLLOVERRIDES=shfolder=d";
    CUninstallOperations operations;
    // The NT family, so that the NT-only rows get as far as the library instead of being refused.
    operations.platformId = 2;
    // The second round on the same object shows that a failed load is not remembered: every
    // keyword looks for the library again and logs the same line.
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (const ShellCase &c : kShellCases) {
            Resolved resolved = Resolve(operations, c.keyword);
            EXPECT_EQ(1016, resolved.result) << c.keyword;
            EXPECT_EQ("", resolved.path);
            EXPECT_EQ((Lines{Entry(c.keyword), "Did not find the shfolder.dll"}),
                      resolved.lines);
            EXPECT_EQ(nullptr, GetModuleHandleA("shfolder.dll"));
        }
    }
}

TEST(ShellFolderLibraryMissing, OtherSourcesStillAnswer)
{
    if (!ShellFolderLibraryDisabled())
        GTEST_SKIP() << "needs WINEDLLOVERRIDES=shfolder=d";
    // The refusal comes before the library is looked for.
    EXPECT_EQ((Lines{Entry("common_desktop"), "Get Common desktop run on other OS than NT"}),
              Resolve(1, "common_desktop").lines);
    // Registry and environment keywords do not need the library, so they answer without it.
    EXPECT_EQ(0, Resolve(2, "program_files").result);
    EXPECT_EQ(0, Resolve(1, "windows_system").result);
}
