// The folders of the system beyond the looked-up set: its own folders below the Windows folder
// and Common Files, the known folders of Vista and later, another user's folders. Each is
// refused with nothing attempted, naming the folder it is; a product's folder beside or below
// it still goes. Runs in the 32-bit and in the 64-bit prefix.
#include <gtest/gtest.h>
#include <aclapi.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "TokenPrivilege.h"
#include "UninstallOperations.h"
#include "UserProfileFixture.h"

using testsupport::CTestUser;
using testsupport::Exists;
using testsupport::HiveContent;
using testsupport::ScratchFolder;
using testsupport::TraceCapture;
using testsupport::UniqueName;
using testsupport::WriteFile;

namespace {

// Every change outside the folder a case allows is refused and counted.
std::string allowedFolder;
// Guard sets this back to zero, so the count belongs to the DelDir call that follows it.
int changesOutside = 0;

// Matches whole path components, ignoring case. With "C:\Windows\Temp\Cv" allowed,
// "c:\windows\temp\cv\Data" passes, but "C:\Windows\Temp\Cv2" fails, as the character after the
// prefix is no backslash. An empty allowedFolder permits nothing, and a null path counts as a
// change outside.
bool Allowed(LPCSTR path)
{
    std::string text = path != nullptr ? path : "";
    bool inside = !allowedFolder.empty() && text.size() >= allowedFolder.size() &&
                  lstrcmpiA(text.substr(0, allowedFolder.size()).c_str(),
                            allowedFolder.c_str()) == 0 &&
                  (text.size() == allowedFolder.size() || text[allowedFolder.size()] == '\\');
    if (!inside)
        ++changesOutside;
    return inside;
}

BOOL WINAPI GuardedDeleteFile(LPCSTR path)
{
    return Allowed(path) ? DeleteFileA(path) : FALSE;
}
BOOL WINAPI GuardedRemoveDirectory(LPCSTR path)
{
    return Allowed(path) ? RemoveDirectoryA(path) : FALSE;
}
BOOL WINAPI GuardedSetFileAttributes(LPCSTR path, DWORD attributes)
{
    return Allowed(path) ? SetFileAttributesA(path, attributes) : FALSE;
}
// Fails even inside the allowed folder, where it merely goes uncounted, so no move or deletion at
// the next restart is ever scheduled through it.
BOOL WINAPI GuardedMoveFileEx(LPCSTR from, LPCSTR, DWORD)
{
    Allowed(from);
    return FALSE;
}
DWORD GuardedWininitDelete(const char *path)
{
    Allowed(path);
    return ERROR_ACCESS_DENIED;
}

// Call it right before the operation under test: the allowed folder and the count are globals, so
// a second call takes over the guards of the first. An empty string allows no change anywhere.
void Guard(CUninstallOperations &operations, const std::string &allowed)
{
    allowedFolder = allowed;
    changesOutside = 0;
    operations.systemCalls.deleteFile = GuardedDeleteFile;
    operations.systemCalls.removeDirectory = GuardedRemoveDirectory;
    operations.systemCalls.setFileAttributes = GuardedSetFileAttributes;
    operations.systemCalls.moveFileEx = GuardedMoveFileEx;
    operations.systemCalls.addWininitDelete = GuardedWininitDelete;
}

std::string ShellFolder(int csidl)
{
    char path[MAX_PATH] = {};
    return SUCCEEDED(SHGetFolderPathA(nullptr, csidl, nullptr, 0, path)) ? path : "";
}

// The call is Vista's, so this build's headers leave it out: looked up by name.
std::string KnownFolder(REFKNOWNFOLDERID id)
{
    typedef HRESULT(WINAPI * GetKnownFolderPathFn)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR *);
    // GetModuleHandleA finds a DLL already loaded and takes no reference that would need freeing.
    // The cast goes by way of void * because some compilers warn about a direct cast between
    // unlike function pointer types.
    GetKnownFolderPathFn getPath = reinterpret_cast<GetKnownFolderPathFn>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleA("shell32.dll"), "SHGetKnownFolderPath")));
    PWSTR wide = nullptr;
    std::string path;
    if (getPath != nullptr && SUCCEEDED(getPath(id, 0, nullptr, &wide))) {
        char narrow[MAX_PATH] = {};
        WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, MAX_PATH, nullptr, nullptr);
        path = narrow;
    }
    // Runs on the failure path too, where wide may still be null; CoTaskMemFree accepts that.
    CoTaskMemFree(wide);
    return path;
}

std::string WindowsFolder()
{
    char path[MAX_PATH] = {};
    GetWindowsDirectoryA(path, MAX_PATH);
    return path;
}

std::string SystemFolder()
{
    char path[MAX_PATH] = {};
    GetSystemDirectoryA(path, MAX_PATH);
    return path;
}

// One row drives both halves of a case: folder goes to ExpectRefused, then neighbour to
// ExpectRemoved.
struct SystemFolderCase {
    std::string what;
    std::string folder;     // the system's folder, refused
    std::string neighbour;  // a product's folder beside it or below it, which goes
};

std::vector<SystemFolderCase> SystemFolderCases(const CTestUser &other)
{
    const std::string windows = WindowsFolder();
    const std::string system = SystemFolder();
    const std::string common = ShellFolder(CSIDL_PROGRAM_FILES_COMMON);
    // One name serves all rows. Several share the same neighbour below the low-integrity folder,
    // which works because ExpectRemoved makes it anew for each row and deletes it again.
    const std::string product = UniqueName("Corvantis");
    const std::string localLow = KnownFolder(FOLDERID_LocalAppDataLow);
    // A neighbour below the refused folder, as with Temp or inf, shows that the refusal covers the
    // folder itself and not whatever a product puts in it.
    return {
        {"another user's Documents", other.Folder() + "\\Documents",
         other.Folder() + "\\AppData\\Roaming\\" + product},
        {"another user's roaming application data", other.Folder() + "\\AppData\\Roaming",
         other.Folder() + "\\AppData\\Roaming\\" + product},
        {"the side-by-side store", windows + "\\WinSxS", windows + "\\" + product},
        {"the hosts file's folder", system + "\\drivers\\etc", system + "\\drivers\\" + product},
        {"the printer drivers", system + "\\spool\\drivers", system + "\\spool\\" + product},
        {"the Windows temporary folder", windows + "\\Temp", windows + "\\Temp\\" + product},
        {"set-up information", windows + "\\inf", windows + "\\inf\\" + product},
        {"Common Files\\System", common + "\\System", common + "\\" + product},
        {"contacts", KnownFolder(FOLDERID_Contacts), localLow + "\\" + product},
        {"links", KnownFolder(FOLDERID_Links), localLow + "\\" + product},
        {"saved games", KnownFolder(FOLDERID_SavedGames),
         KnownFolder(FOLDERID_SavedGames) + "\\" + product},
        {"searches", KnownFolder(FOLDERID_SavedSearches), localLow + "\\" + product},
        {"low-integrity application data", localLow, localLow + "\\" + product},
    };
}

// Made for the test where the prefix lacks them; taken away again at the end.
class CMadeFolders {
public:
    ~CMadeFolders()
    {
        // Newest first, so that a child goes before its parent. RemoveDirectoryA fails on a folder
        // that is missing or not empty, and that failure is ignored: neighbours are normally gone
        // by now.
        for (auto made = made_.rbegin(); made != made_.rend(); ++made)
            RemoveDirectoryA(made->c_str());
    }
    // Makes missing parents first and records what it created itself, so folders that were there
    // before stay. For "C:\Windows\Temp\Cv\Data" with Temp present, it records Cv, then Data.
    void Ensure(const std::string &folder)
    {
        if (Exists(folder))
            return;
        size_t separator = folder.find_last_of('\\');
        // In "C:\Temp" the backslash is at index 2, so the recursion stops there and doesn't try
        // to create "C:".
        if (separator != std::string::npos && separator > 2)
            Ensure(folder.substr(0, separator));
        if (CreateDirectoryA(folder.c_str(), nullptr))
            made_.push_back(folder);
    }

private:
    std::vector<std::string> made_;
};

// Each check returns on its own failure only, so every case of the table is seen.
void ExpectRefused(const SystemFolderCase &c)
{
    CUninstallOperations guarded;
    Guard(guarded, std::string());
    TraceCapture trace;
    EXPECT_EQ(kResultProtectedFolder, guarded.DelDir(c.folder.c_str()));
    EXPECT_EQ(0, changesOutside);
    std::vector<std::string> lines = trace.Lines();
    // Stops here on any other count, as lines[1] is read below.
    ASSERT_EQ(2u, lines.size());
    const std::string opening =
        "Refusing to remove " + c.folder + ": it is or holds the protected folder ";
    // Has to hold before the next check, whose substr would throw on a line shorter than the
    // opening.
    ASSERT_EQ(opening, lines[1].substr(0, opening.size()));
    // The rest of the line must be this very folder, not a parent of it; only letter case may
    // differ.
    EXPECT_EQ(0, lstrcmpiA(c.folder.c_str(), lines[1].substr(opening.size()).c_str()))
        << lines[1];
}

void ExpectRemoved(const std::string &neighbour, CMadeFolders &made)
{
    // A subfolder with a file in it makes DelDir work through a tree rather than remove one empty
    // folder.
    made.Ensure(neighbour + "\\Data");
    WriteFile(neighbour + "\\Data\\state.dat", "x");
    CUninstallOperations operations;
    Guard(operations, neighbour);
    EXPECT_EQ(kResultDone, operations.DelDir(neighbour.c_str())) << neighbour;
    EXPECT_EQ(0, changesOutside);
    EXPECT_FALSE(Exists(neighbour));
}

TEST(SystemFolders, TheSystemsFoldersAreRefusedAndAProductsBesideThemGo)
{
    HiveContent plain;
    CTestUser other(plain, CTestUser::kHiveOnDiskOnly);
    ASSERT_TRUE(other.Ready());
    // Declared after other and so destroyed before it: the folders made below the other user's go
    // first.
    CMadeFolders made;
    for (const SystemFolderCase &c : SystemFolderCases(other)) {
        SCOPED_TRACE(c.what + ": " + c.folder);
        // A failed lookup gives an empty string and a bare root such as "C:\" has three
        // characters. Either ends the test before DelDir is given the path.
        ASSERT_GT(c.folder.size(), 3u);
        made.Ensure(c.folder);
        ExpectRefused(c);
        ExpectRemoved(c.neighbour, made);
        EXPECT_TRUE(Exists(c.folder));
    }
}

// Gives the folder to TrustedInstaller, as Windows does what it installs; false where the
// prefix keeps no owner of its own for a file.
bool GiveToTrustedInstaller(const std::string &folder)
{
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID owner = nullptr;
    // The SID of a service is S-1-5-80 followed by five numbers derived from the service's name,
    // hence the same on every machine. The count of 6 covers the 80 and those five.
    if (!AllocateAndInitializeSid(&nt, 6, 80, 956008885, 3418522649u, 1831038044, 1853292631,
                                  2271478464u, 0, 0, &owner))
        return false;
    // Windows lets a caller name an arbitrary SID as owner only with this privilege enabled, so it
    // comes before the owner is set.
    CTokenPrivilege("SeRestorePrivilege").Enable();
    // SetNamedSecurityInfoA takes a non-const string, so it gets a writable, terminated copy.
    std::vector<char> path(folder.begin(), folder.end());
    path.push_back('\0');
    bool given = SetNamedSecurityInfoA(path.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                                       owner, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    PSID read = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // Success in setting the owner is not taken as proof: the owner is read back and compared.
    // read points into descriptor, so the comparison must come before LocalFree.
    given = given && GetNamedSecurityInfoA(path.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                                           &read, nullptr, nullptr, nullptr,
                                           &descriptor) == ERROR_SUCCESS &&
            read != nullptr && EqualSid(read, owner);
    LocalFree(descriptor);
    FreeSid(owner);
    return given;
}

// Wherever it lies, a folder TrustedInstaller owns is the system's; its unowned sibling goes.
TEST(SystemFolders, AFolderTrustedInstallerOwnsIsRefused)
{
    ScratchFolder scratch("serviced");
    const std::string serviced = scratch / "Serviced";
    const std::string product = scratch / "Product";
    CreateDirectoryA(serviced.c_str(), nullptr);
    CreateDirectoryA(product.c_str(), nullptr);
    // Without a stored owner nothing would tell the two folders apart, so the test is skipped
    // rather than failed.
    if (!GiveToTrustedInstaller(serviced))
        GTEST_SKIP() << "this prefix keeps no owner for a folder";
    CUninstallOperations guarded;
    Guard(guarded, std::string());
    TraceCapture trace;
    EXPECT_EQ(kResultProtectedFolder, guarded.DelDir(serviced.c_str()));
    EXPECT_EQ(0, changesOutside);
    EXPECT_TRUE(trace.Contains("Refusing to remove " + serviced +
                               ": TrustedInstaller owns it, as it owns what Windows installs: "
                               "it is the system's folder " + serviced));
    CMadeFolders made;
    ExpectRemoved(product, made);
    EXPECT_TRUE(Exists(serviced));
}

}  // namespace
