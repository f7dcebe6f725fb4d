// The folders no removal may take, looked up here from the system itself: every class of them,
// in every form a script or a registry value may write, and every folder that holds one, is
// refused with nothing attempted; the folders inside them that scripts are for still go, with
// the decoys beside them untouched. Runs in the 32-bit and in the 64-bit prefix.
#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "GuardedCalls.h"
#include "TestSupport.h"
#include "UninstallOperations.h"

using testsupport::Exists;
using testsupport::MakeFolder;
using testsupport::ScratchFolder;
using testsupport::TraceCapture;
using testsupport::UniqueName;
using testsupport::WriteFile;

namespace {

// Every change outside the folder a test allows is refused and counted: a refusal that failed
// could then still touch nothing.
void Guard(CUninstallOperations &operations, const std::string &allowed)
{
    testsupport::GuardFileChanges(operations.systemCalls, allowed);
}

bool RunsUnderWow64()
{
    typedef BOOL(WINAPI * IsWow64Fn)(HANDLE, PBOOL);
    IsWow64Fn isWow64 = reinterpret_cast<IsWow64Fn>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "IsWow64Process")));
    BOOL wow64 = FALSE;
    return isWow64 != nullptr && isWow64(GetCurrentProcess(), &wow64) && wow64;
}

std::string ShellFolder(int csidl)
{
    char path[MAX_PATH] = {};
    return SUCCEEDED(SHGetFolderPathA(nullptr, csidl, nullptr, 0, path)) ? path : "";
}

std::string Variable(const char *name)
{
    char value[MAX_PATH];
    DWORD length = GetEnvironmentVariableA(name, value, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(value, length) : "";
}

std::string ProfileListValue(const std::string &subKey, const char *name)
{
    HKEY key = nullptr;
    std::string path = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
    if (!subKey.empty())
        path += "\\" + subKey;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "";
    char value[MAX_PATH] = {};
    DWORD size = sizeof value - 1;
    LONG read = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE *>(value),
                                 &size);
    RegCloseKey(key);
    char expanded[MAX_PATH] = {};
    return read == ERROR_SUCCESS && ExpandEnvironmentStringsA(value, expanded, MAX_PATH) > 0
               ? expanded
               : "";
}

std::vector<std::string> ProfileFolders()
{
    std::vector<std::string> profiles;
    HKEY list = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                      "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList", 0, KEY_READ,
                      &list) != ERROR_SUCCESS)
        return profiles;
    char name[256];
    for (DWORD index = 0;; ++index) {
        DWORD size = sizeof name;
        if (RegEnumKeyExA(list, index, name, &size, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        std::string folder = ProfileListValue(name, "ProfileImagePath");
        if (!folder.empty())
            profiles.push_back(folder);
    }
    RegCloseKey(list);
    return profiles;
}

std::string Parent(const std::string &path)
{
    return path.substr(0, path.find_last_of('\\'));
}

struct ProtectedCase {
    std::string what;
    std::string folder;
};

// Each class of protected folder as this machine names it, the ones it lacks left out; and
// folders that are none themselves but hold one.
std::vector<ProtectedCase> ProtectedCases()
{
    std::vector<ProtectedCase> cases = {
        {"a drive root", "C:\\"},
        {"a share root", "\\\\server\\share"},
        {"the profile", ShellFolder(CSIDL_PROFILE)},
        {"documents", ShellFolder(CSIDL_PERSONAL)},
        {"pictures", ShellFolder(CSIDL_MYPICTURES)},
        {"roaming application data", ShellFolder(CSIDL_APPDATA)},
        {"local application data", ShellFolder(CSIDL_LOCAL_APPDATA)},
        {"common application data", ShellFolder(CSIDL_COMMON_APPDATA)},
        {"common documents", ShellFolder(CSIDL_COMMON_DOCUMENTS)},
        {"fonts", ShellFolder(CSIDL_FONTS)},
        {"templates", ShellFolder(CSIDL_TEMPLATES)},
        {"the start menu", ShellFolder(CSIDL_STARTMENU)},
        {"the common start menu programs", ShellFolder(CSIDL_COMMON_PROGRAMS)},
        {"the desktop", ShellFolder(CSIDL_DESKTOPDIRECTORY)},
        {"the common desktop", ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY)},
        {"Windows", ShellFolder(CSIDL_WINDOWS)},
        {"the system folder", ShellFolder(CSIDL_SYSTEM)},
        {"Program Files", ShellFolder(CSIDL_PROGRAM_FILES)},
        {"Common Files", ShellFolder(CSIDL_PROGRAM_FILES_COMMON)},
        {"the profiles root", ProfileListValue("", "ProfilesDirectory")},
        {"the folder holding roaming application data", Parent(ShellFolder(CSIDL_APPDATA))},
        {"the folder holding the common start menu", Parent(ShellFolder(CSIDL_COMMON_STARTMENU))},
    };
    for (const std::string &profile : ProfileFolders())
        cases.push_back({"a listed profile", profile});
    if (RunsUnderWow64()) {
        // A 32-bit process is shown the x86 views; the native ones are protected as well.
        char system[MAX_PATH] = {};
        GetWindowsDirectoryA(system, MAX_PATH);
        cases.push_back({"SysWOW64", ShellFolder(CSIDL_SYSTEMX86)});
        cases.push_back({"Sysnative", std::string(system) + "\\Sysnative"});
        cases.push_back({"the native Program Files", Variable("ProgramW6432")});
        cases.push_back({"the native Common Files", Variable("CommonProgramW6432")});
        cases.push_back({"Program Files (x86)", Variable("ProgramFiles(x86)")});
    }
    std::vector<ProtectedCase> present;
    for (const ProtectedCase &c : cases)
        if (!c.folder.empty() && (c.folder.compare(0, 2, "\\\\") == 0 || Exists(c.folder)))
            present.push_back(c);
    return present;
}

std::string Upper(std::string text)
{
    CharUpperBuffA(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

std::string Slashed(std::string text)
{
    for (char &c : text)
        if (c == '\\')
            c = '/';
    return text;
}

// Every way a script or a registry value may write the same folder.
std::vector<std::string> Forms(const std::string &folder)
{
    std::string bare = folder;
    if (bare.size() > 3 && bare[bare.size() - 1] == '\\')
        bare.erase(bare.size() - 1);
    std::vector<std::string> forms = {bare, bare + "\\", Upper(bare), bare + "\\.",
                                      bare + "\\sub\\..", bare + ". "};
    if (bare.compare(0, 2, "\\\\") == 0)
        return forms;
    char shortPath[MAX_PATH];
    DWORD length = GetShortPathNameA(bare.c_str(), shortPath, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        forms.push_back(std::string(shortPath, length));
    for (const char *prefix : {"\\\\?\\", "\\\\.\\", "\\??\\"})
        forms.push_back(prefix + bare);
    forms.push_back("//?/" + Slashed(bare));
    return forms;
}

TEST(ProtectedFolders, EveryClassInEveryFormIsRefusedWithNothingAttempted)
{
    std::vector<ProtectedCase> cases = ProtectedCases();
    // The classes every prefix has (the drive and share roots and at least a dozen folders).
    EXPECT_GE(cases.size(), 14u);
    ScratchFolder scratch("protected");
    CUninstallOperations operations;
    Guard(operations, scratch.Path());
    for (const ProtectedCase &c : cases) {
        for (const std::string &form : Forms(c.folder)) {
            SCOPED_TRACE(c.what + ": " + form);
            TraceCapture trace;
            EXPECT_EQ(kResultProtectedFolder, operations.DelDir(form.c_str()));
            std::vector<std::string> lines = trace.Lines();
            ASSERT_EQ(2u, lines.size());
            EXPECT_EQ("Refusing to remove " + form + ": ", lines[1].substr(0, form.size() + 21));
        }
    }
    EXPECT_EQ(0, testsupport::ChangesOutside());
    EXPECT_EQ(0, operations.restartNeeded);
}

// A folder holding a protected one is named by it: C:\Users by the profiles below it.
TEST(ProtectedFolders, AFolderHoldingOneNamesWhatItHolds)
{
    const std::string appData = ShellFolder(CSIDL_APPDATA);
    ASSERT_FALSE(appData.empty());
    ScratchFolder scratch("protected");
    CUninstallOperations operations;
    Guard(operations, scratch.Path());
    TraceCapture trace;
    std::string holder = Parent(appData);
    EXPECT_EQ(kResultProtectedFolder, operations.DelDir(holder.c_str()));
    std::vector<std::string> lines = trace.Lines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(0u, lines[1].find("Refusing to remove " + holder +
                                ": it is or holds the protected folder " + holder + "\\"))
        << lines[1];
    EXPECT_EQ(0, testsupport::ChangesOutside());
}

// What scripts are for: a product's folder inside a protected one goes, the decoys beside it
// and the protected folder itself stay.
TEST(ProtectedFolders, AFolderInsideOneIsRemovedAsUsual)
{
    std::vector<std::string> parents = {
        ShellFolder(CSIDL_COMMON_APPDATA), ShellFolder(CSIDL_APPDATA),
        ShellFolder(CSIDL_LOCAL_APPDATA),  ShellFolder(CSIDL_PERSONAL),
        ShellFolder(CSIDL_PROGRAM_FILES),  ShellFolder(CSIDL_PROGRAM_FILES_COMMON)};
    if (RunsUnderWow64())
        parents.push_back(Variable("ProgramW6432"));
    for (const std::string &parent : parents) {
        if (parent.empty() || !Exists(parent))
            continue;
        SCOPED_TRACE(parent);
        const std::string product = parent + "\\" + UniqueName("Corvantis");
        const std::string decoy = parent + "\\" + UniqueName("Corvantis decoy");
        const std::string decoyFile = product + " sentinel.txt";
        MakeFolder(product);
        MakeFolder(product + "\\Data");
        WriteFile(product + "\\Data\\state.dat", "x");
        MakeFolder(decoy);
        WriteFile(decoy + "\\keep.txt", "keep");
        WriteFile(decoyFile, "keep");

        CUninstallOperations operations;
        Guard(operations, product);
        EXPECT_EQ(kResultDone, operations.DelDir((product + "\\").c_str()));
        EXPECT_EQ(0, testsupport::ChangesOutside());
        EXPECT_FALSE(Exists(product));
        EXPECT_TRUE(Exists(decoy + "\\keep.txt"));
        EXPECT_TRUE(Exists(decoyFile));
        EXPECT_TRUE(Exists(parent));
        testsupport::RemoveTree(decoy);
        DeleteFileA(decoyFile.c_str());
        testsupport::RemoveTree(product);
    }
}

// An item acting for another user reaches that user's desktop, start menu and application data:
// for such items they are protected as the running account's own are, and what lies in them
// goes as usual.
TEST(ProtectedFolders, AnotherUsersDesktopAndStartMenuAreProtectedForThatUsersItems)
{
    ScratchFolder scratch("protected");
    UserProfile user;
    user.sid = "S-1-5-21-1-2-3-1001";
    user.folder = scratch.Path();
    user.desktop = scratch / "Desktop";
    user.startMenu = scratch / "Start Menu";
    user.programs = user.startMenu + "\\Programs";
    user.appData = scratch / "Roaming";
    user.localAppData = scratch / "Local";
    for (const std::string &folder : {user.desktop, user.startMenu, user.programs, user.appData,
                                      user.localAppData, user.desktop + "\\Product"})
        MakeFolder(folder);
    WriteFile(user.desktop + "\\Product\\readme.txt", "x");

    CUninstallOperations operations;
    Guard(operations, scratch.Path());
    operations.userProfile = &user;
    for (const std::string &folder :
         {user.desktop, user.startMenu, user.programs, user.appData, user.localAppData}) {
        TraceCapture trace;
        EXPECT_EQ(kResultProtectedFolder, operations.DelDir(folder.c_str())) << folder;
        EXPECT_TRUE(trace.Contains("Refusing to remove " + folder +
                                   ": it is or holds the protected folder " + folder))
            << folder;
    }
    EXPECT_EQ(kResultDone, operations.DelDir((user.desktop + "\\Product").c_str()));
    EXPECT_FALSE(Exists(user.desktop + "\\Product"));
    // For the account the program runs as, that folder is none of its own.
    operations.userProfile = nullptr;
    EXPECT_EQ(kResultDone, operations.DelDir(user.programs.c_str()));
    EXPECT_FALSE(Exists(user.programs));
    EXPECT_TRUE(Exists(user.desktop));
    EXPECT_EQ(0, testsupport::ChangesOutside());
}

// Each user's folders are kept for the run once first asked; a run that goes from one user to
// the other and back still refuses each one's folders for that user's items only.
TEST(ProtectedFolders, EachOtherUsersFoldersAreThatUsersAloneThroughARun)
{
    ScratchFolder scratch("protected");
    UserProfile users[2];
    for (int index = 0; index < 2; ++index) {
        UserProfile &user = users[index];
        user.sid = "S-1-5-21-1-2-3-" + std::to_string(1001 + index);
        user.folder = scratch / ("user" + std::to_string(index));
        user.desktop = user.folder + "\\Desktop";
        user.startMenu = user.folder + "\\Start Menu";
        user.programs = user.startMenu + "\\Programs";
        user.appData = user.folder + "\\Application Data";
        user.localAppData = user.folder + "\\Local Settings";
        for (const std::string &folder : {user.folder, user.desktop, user.startMenu,
                                          user.programs, user.appData, user.localAppData})
            MakeFolder(folder);
    }
    CUninstallOperations operations;
    Guard(operations, scratch.Path());
    for (int pass = 0; pass < 2; ++pass) {
        for (int index = 0; index < 2; ++index) {
            const UserProfile &other = users[1 - index];
            operations.userProfile = &users[index];
            EXPECT_EQ(kResultProtectedFolder,
                      operations.DelDir(users[index].startMenu.c_str()))
                << pass << " " << index;
            MakeFolder(other.desktop + "\\Product");
            EXPECT_EQ(kResultDone, operations.DelDir((other.desktop + "\\Product").c_str()));
            EXPECT_EQ(kResultProtectedFolder,
                      operations.DelDir((users[index].desktop).c_str()));
            // The other's start menu is an ordinary folder for this user's items: removed,
            // and made again for the next pass.
            EXPECT_EQ(kResultDone, operations.DelDir(other.programs.c_str()));
            EXPECT_FALSE(Exists(other.programs));
            MakeFolder(other.programs);
        }
    }
    operations.userProfile = nullptr;
    EXPECT_EQ(0, testsupport::ChangesOutside());
}

// The set is looked up once for a run: a folder that becomes protected halfway through is
// seen as such from the next run on.
TEST(ProtectedFolders, TheSetIsLookedUpOncePerRun)
{
    ScratchFolder scratch("protected");
    const std::string first = scratch / "first";
    const std::string second = scratch / "second";
    for (const std::string &folder : {first, second}) {
        MakeFolder(folder);
        MakeFolder(folder + "\\inner");
    }
    CUninstallOperations operations;
    EXPECT_EQ(kResultNotAFolder, operations.DelDir((scratch / "missing").c_str()));
    {
        testsupport::ScopedVariable programData("ProgramData", (first + "\\inner").c_str());
        EXPECT_EQ(kResultDone, operations.DelDir(first.c_str()));
        EXPECT_FALSE(Exists(first));
    }
    testsupport::ScopedVariable programData("ProgramData", (second + "\\inner").c_str());
    operations.StartRun();
    EXPECT_EQ(kResultProtectedFolder, operations.DelDir(second.c_str()));
    EXPECT_TRUE(Exists(second + "\\inner"));
}

}  // namespace
