// The 64-bit views within a script's reach: the 64-bit folder keywords, registry items of the
// 64-bit view, a 64-bit program stopped by name, and the names what waits for the restart is
// queued under in either view. The same program runs in a 32-bit prefix (one view of
// everything), in a 64-bit one (WOW64 as on Windows 7 and later), and there once more as
// Windows XP x64, which has no Sysnative alias. Twins with the same name sit in both views, so
// each case shows which one went and that the other stayed.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "RestartQueue.h"
#include "RestartQueuePath.h"
#include "TestSupport.h"
#include "UninstallOperations.h"
#include "Wow64.h"

using testsupport::Exists;
using testsupport::TraceCapture;
using testsupport::UniqueName;
using testsupport::WriteFile;

namespace {

const char kCurrentVersion[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const DWORD kStopMilliseconds = 10000;

// The prefix's own folders seen from the host side (drive Z:), which no redirection touches.
std::string HostPrefixPath(const std::string &below)
{
    const char *prefix = getenv("WINEPREFIX");
    std::string path = std::string("Z:") + (prefix != nullptr ? prefix : "") + "/drive_c/" + below;
    for (char &c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// Told by the prefix itself, not by the code under test.
bool PrefixIs64Bit()
{
    return Exists(HostPrefixPath("windows/syswow64"));
}

// The XP x64 run is this program copied under a name ending in "xp64".
bool RunsAsXp64()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return length > 8 && _stricmp(path + length - 8, "xp64.exe") == 0;
}

// The system folder of 64-bit programs, and of 32-bit ones (the same on a 32-bit Windows).
std::string NativeSystemFolder()
{
    return HostPrefixPath("windows/system32");
}
std::string ThirtyTwoBitSystemFolder()
{
    return PrefixIs64Bit() ? HostPrefixPath("windows/syswow64") : NativeSystemFolder();
}

std::string MachineValue(const char *name, REGSAM view)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCurrentVersion, 0, KEY_QUERY_VALUE | view, &key) != 0)
        return "";
    char value[MAX_PATH] = {};
    DWORD size = sizeof value - 1;
    RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE *>(value), &size);
    RegCloseKey(key);
    return value;
}

std::string Environment(const char *name)
{
    char value[MAX_PATH] = {};
    DWORD length = GetEnvironmentVariableA(name, value, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(value, length) : std::string();
}

// The access bits that reach each view from the test; nothing where there is only one.
REGSAM Native()
{
    return PrefixIs64Bit() ? KEY_WOW64_64KEY : 0;
}
REGSAM ThirtyTwoBit()
{
    return PrefixIs64Bit() ? KEY_WOW64_32KEY : 0;
}

bool KeyExists(const std::string &path, REGSAM view)
{
    return testsupport::KeyExists(HKEY_LOCAL_MACHINE, path, view);
}

bool ValueExists(const std::string &path, const char *name, REGSAM view)
{
    return testsupport::ValueExists(HKEY_LOCAL_MACHINE, path, name, view);
}

// A key of the same name in both views, each with a tree below it and values whose data tell
// the views apart; both removed at the end.
class TwinKeys {
public:
    TwinKeys() : path_("SOFTWARE\\" + UniqueName("UninstallTwin"))
    {
        Make(Native(), "native");
        Make(ThirtyTwoBit(), "32-bit");
    }
    ~TwinKeys()
    {
        Remove(Native());
        Remove(ThirtyTwoBit());
    }
    TwinKeys(const TwinKeys &) = delete;
    TwinKeys &operator=(const TwinKeys &) = delete;
    const std::string &Path() const { return path_; }
    std::string ScriptPath() const { return "HKLM\\" + path_; }

private:
    void Make(REGSAM view, const char *data)
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExA(HKEY_LOCAL_MACHINE, (path_ + "\\Inner\\Deep").c_str(), 0,
                                  nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &key, nullptr));
        RegCloseKey(key);
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, path_.c_str(), 0,
                                               KEY_SET_VALUE | view, &key));
        RegSetValueExA(key, "Folder", 0, REG_SZ, reinterpret_cast<const BYTE *>(data),
                       static_cast<DWORD>(strlen(data) + 1));
        RegCloseKey(key);
    }
    void Remove(REGSAM view)
    {
        // Depth first, each in its view; a missing one is simply not there.
        const char *const below[] = {"\\Inner\\Deep", "\\Inner", ""};
        for (const char *part : below) {
            HKEY parent = nullptr;
            std::string path = path_ + part;
            size_t cut = path.rfind('\\');
            if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.substr(0, cut).c_str(), 0,
                              KEY_ALL_ACCESS | view, &parent) != 0)
                continue;
            typedef LONG(WINAPI * DeleteKeyExFn)(HKEY, LPCSTR, REGSAM, DWORD);
            DeleteKeyExFn deleteKeyEx = reinterpret_cast<DeleteKeyExFn>(reinterpret_cast<void *>(
                GetProcAddress(GetModuleHandleA("advapi32.dll"), "RegDeleteKeyExA")));
            std::string name = path.substr(cut + 1);
            if (deleteKeyEx != nullptr && view != 0)
                deleteKeyEx(parent, name.c_str(), view, 0);
            else
                RegDeleteKeyA(parent, name.c_str());
            RegCloseKey(parent);
        }
    }

    std::string path_;
};

// Which twin an item removes.
struct TwinCase {
    const char *name;
    const char *view;
    bool nativeGoes;
    bool thirtyTwoBitGoes;
};

// Under WOW64 each view is its own; on a 32-bit Windows both names reach the one key.
std::vector<TwinCase> TwinCases()
{
    if (!PrefixIs64Bit())
        return {{"View64", "64", true, true}, {"View32", "32", true, true},
                {"NoView", "", true, true}};
    return {{"View64", "64", true, false},
            {"View32", "32", false, true},
            {"NoView", "", false, true},
            // Anything else keeps the view the tool always used.
            {"OtherText", "x64", false, true}};
}

}  // namespace

TEST(NativeFolderKeywords, NameTheFoldersOf64BitProgramsOrTheirTwins)
{
    CUninstallOperations operations;
    struct KeywordCase {
        const char *keyword;
        const char *twin;
        std::string native;
    };
    std::string systemRoot = Environment("SystemRoot");
    std::string nativeSystem = systemRoot + (RunsAsXp64() ? "\\System32" : "\\Sysnative");
    std::vector<KeywordCase> cases = {
        {"program_files64", "program_files", MachineValue("ProgramFilesDir", KEY_WOW64_64KEY)},
        {"common_files64", "common_files", MachineValue("CommonFilesDir", KEY_WOW64_64KEY)},
        {"windows_system64", "windows_system", nativeSystem},
        {"WINDOWS_SYSTEM_DRIVERS64", "windows_system_drivers", nativeSystem + "\\drivers"},
    };
    for (const KeywordCase &c : cases) {
        std::string folder;
        std::string twin;
        bool redirectionOff = true;
        ASSERT_EQ(kResultDone, operations.GetSpecialFolder(c.keyword, folder, &redirectionOff))
            << c.keyword;
        ASSERT_EQ(kResultDone, operations.GetSpecialFolder(c.twin, twin)) << c.twin;
        if (!PrefixIs64Bit()) {
            EXPECT_EQ(twin, folder) << c.keyword;
            EXPECT_FALSE(redirectionOff) << c.keyword;
            continue;
        }
        EXPECT_EQ(c.native, folder) << c.keyword;
        EXPECT_NE(twin, folder) << c.keyword;
        bool systemFolder = strstr(c.twin, "windows_system") != nullptr;
        EXPECT_EQ(systemFolder && RunsAsXp64(), redirectionOff) << c.keyword;
    }
}

TEST(NativeFolderKeywords, ProgramFilesOf64BitProgramsFallBackToThe64BitRegistry)
{
    if (!PrefixIs64Bit())
        GTEST_SKIP() << "a 32-bit Windows has no folders of 64-bit programs";
    testsupport::ScopedVariable noProgramFiles("ProgramW6432", nullptr);
    testsupport::ScopedVariable noCommonFiles("CommonProgramW6432", nullptr);
    CUninstallOperations operations;
    std::string folder;
    ASSERT_EQ(kResultDone, operations.GetSpecialFolder("program_files64", folder));
    EXPECT_EQ(MachineValue("ProgramFilesDir", KEY_WOW64_64KEY), folder);
    ASSERT_EQ(kResultDone, operations.GetSpecialFolder("common_files64", folder));
    EXPECT_EQ(MachineValue("CommonFilesDir", KEY_WOW64_64KEY), folder);
}

// A file of one name in the native System32 and in the 32-bit one; the item removes one.
TEST(NativeFolderItems, FileItemsRemoveTheTwinTheirKeywordNames)
{
    struct FileCase {
        const char *keyword;
        bool nativeGoes;
        bool thirtyTwoBitGoes;
    };
    bool twoViews = PrefixIs64Bit();
    const FileCase cases[] = {
        {"windows_system64", true, !twoViews},
        {"windows_system", !twoViews, true},
    };
    for (const FileCase &c : cases) {
        std::string name = UniqueName("twin") + ".dll";
        std::string native = NativeSystemFolder() + "\\" + name;
        std::string thirtyTwoBit = ThirtyTwoBitSystemFolder() + "\\" + name;
        WriteFile(native, "native");
        WriteFile(thirtyTwoBit, "32-bit");
        CUninstallOperations operations;
        TraceCapture trace;
        OperationRequest item;
        item.first = name;
        item.second = c.keyword;
        EXPECT_EQ(kResultDone, operations.ExecuteOperation("del_file", item)) << c.keyword;
        EXPECT_EQ(!c.nativeGoes, Exists(native)) << c.keyword;
        EXPECT_EQ(!c.thirtyTwoBitGoes, Exists(thirtyTwoBit)) << c.keyword;
        bool turnedOff = trace.Contains("File system redirection off for this item");
        EXPECT_EQ(twoViews && RunsAsXp64() && strcmp(c.keyword, "windows_system64") == 0,
                  turnedOff)
            << c.keyword;
        DeleteFileA(native.c_str());
        DeleteFileA(thirtyTwoBit.c_str());
    }
}

TEST(NativeFolderItems, RedirectionIsBackOnAfterTheItem)
{
    if (!PrefixIs64Bit() || !RunsAsXp64())
        GTEST_SKIP() << "only Windows without the Sysnative alias turns redirection off";
    std::string onlyThirtyTwoBit = UniqueName("only32") + ".dll";
    WriteFile(ThirtyTwoBitSystemFolder() + "\\" + onlyThirtyTwoBit, "x");
    CUninstallOperations operations;
    OperationRequest item;
    item.first = UniqueName("absent") + ".dll";
    item.second = "windows_system64";
    operations.ExecuteOperation("del_file", item);
    std::string system;
    ASSERT_EQ(kResultDone, operations.GetSpecialFolder("windows_system", system));
    // Through System32 this thread sees the 32-bit folder again.
    EXPECT_TRUE(Exists(system + "\\" + onlyThirtyTwoBit));
    DeleteFileA((ThirtyTwoBitSystemFolder() + "\\" + onlyThirtyTwoBit).c_str());
}

// The queue is carried out by the native system, which has no Sysnative: the file must be
// queued as the native System32's, and go at the restart while its 32-bit twin stays.
TEST(NativeFolderItems, NativeFileInUseGoesAtTheRestartAndItsTwinStays)
{
    if (!PrefixIs64Bit())
        GTEST_SKIP() << "one System32: restart-time removal is tested with the file removal";
    std::string name = UniqueName("busy64") + ".dll";
    std::string native = NativeSystemFolder() + "\\" + name;
    std::string thirtyTwoBit = ThirtyTwoBitSystemFolder() + "\\" + name;
    WriteFile(native, "native");
    WriteFile(thirtyTwoBit, "32-bit");
    {
        restartqueue::CHeldOpen held(native);
        ASSERT_TRUE(held.IsHeld());
        CUninstallOperations operations;
        OperationRequest item;
        item.first = name;
        item.second = "windows_system64";
        EXPECT_EQ(kResultScheduledAtRestart, operations.ExecuteOperation("del_file", item));
    }
    std::string queued;
    for (const std::string &pending : restartqueue::PendingDeletes())
        if (pending.find(name) != std::string::npos)
            queued = pending;
    std::string windows = Environment("SystemRoot");
    EXPECT_EQ(0, lstrcmpiA((windows + "\\System32\\" + name).c_str(), queued.c_str())) << queued;
    ASSERT_TRUE(restartqueue::RestartSession());
    EXPECT_FALSE(Exists(native));
    EXPECT_TRUE(Exists(thirtyTwoBit));
    DeleteFileA(native.c_str());
    DeleteFileA(thirtyTwoBit.c_str());
}

// Items of the 32-bit System32 that wait for the restart. A 32-bit program reaches SysWOW64
// through that name, the native system that carries the queue out its own System32: queued as
// the run saw them, the restart would remove the native twins (another product's, or Windows'
// own) and leave what the run could not. The subfolders Windows never redirects are the native
// ones for both, and stay as they are.
TEST(NativeFolderItems, ThirtyTwoBitItemsInUseGoAtTheRestartAndTheirNativeTwinsStay)
{
    if (!PrefixIs64Bit())
        GTEST_SKIP() << "one System32: restart-time removal is tested with the file removal";
    std::string windows = Environment("SystemRoot");
    std::string file = UniqueName("cvhook") + ".dll";
    std::string folder = UniqueName("cvpack");
    std::string unredirected = "etc\\" + UniqueName("hosts") + ".acme";
    // Wine's SysWOW64 has no drivers folder of its own, which Windows has.
    std::string thirtyTwoBitDrivers = ThirtyTwoBitSystemFolder() + "\\drivers";
    bool madeDrivers = !Exists(thirtyTwoBitDrivers);
    testsupport::MakeFolder(thirtyTwoBitDrivers);
    testsupport::MakeFolder(thirtyTwoBitDrivers + "\\etc");
    testsupport::MakeFolder(ThirtyTwoBitSystemFolder() + "\\" + folder);
    testsupport::MakeFolder(NativeSystemFolder() + "\\" + folder);

    struct BusyCase {
        const char *opCode;
        const char *keyword;
        std::string name;
        int result;
        std::string busy;                 // what the item reaches, held open
        std::string twin;                 // its twin in the other view, which must stay whole
        std::string gone;                 // what the restart must remove
        std::vector<std::string> queued;  // the queue's entries, as Windows paths
    };
    const BusyCase cases[] = {
        {"del_file", "windows_system", file, kResultScheduledAtRestart,
         ThirtyTwoBitSystemFolder() + "\\" + file, NativeSystemFolder() + "\\" + file,
         ThirtyTwoBitSystemFolder() + "\\" + file, {windows + "\\SysWOW64\\" + file}},
        {"del_folder", "windows_system", folder, kResultDone,
         ThirtyTwoBitSystemFolder() + "\\" + folder + "\\busy.dll",
         NativeSystemFolder() + "\\" + folder + "\\busy.dll",
         ThirtyTwoBitSystemFolder() + "\\" + folder,
         {windows + "\\SysWOW64\\" + folder + "\\busy.dll",
          windows + "\\SysWOW64\\" + folder + "\\"}},
        {"del_file", "windows_system_drivers", unredirected, kResultScheduledAtRestart,
         NativeSystemFolder() + "\\drivers\\" + unredirected,
         thirtyTwoBitDrivers + "\\" + unredirected, NativeSystemFolder() + "\\drivers\\" +
         unredirected, {windows + "\\System32\\drivers\\" + unredirected}},
    };
    {
        std::vector<std::unique_ptr<restartqueue::CHeldOpen>> held;
        for (const BusyCase &c : cases) {
            WriteFile(c.busy, "what the run could not remove");
            WriteFile(c.twin, "the twin of " + c.name);
            ASSERT_EQ("the twin of " + c.name, testsupport::ReadFile(c.twin)) << c.twin;
            held.emplace_back(new restartqueue::CHeldOpen(c.busy));
            ASSERT_TRUE(held.back()->IsHeld()) << c.busy;
        }
        CUninstallOperations operations;
        for (const BusyCase &c : cases) {
            OperationRequest item;
            item.first = c.name;
            item.second = c.keyword;
            EXPECT_EQ(c.result, operations.ExecuteOperation(c.opCode, item)) << c.name;
        }
    }
    std::vector<std::string> pending = restartqueue::PendingDeletes();
    for (const BusyCase &c : cases)
        for (const std::string &entry : c.queued) {
            bool found = false;
            for (const std::string &each : pending)
                found = found || lstrcmpiA(each.c_str(), entry.c_str()) == 0;
            EXPECT_TRUE(found) << entry << " is not queued";
        }
    ASSERT_TRUE(restartqueue::RestartSession());
    for (const BusyCase &c : cases) {
        EXPECT_FALSE(Exists(c.gone)) << c.gone;
        EXPECT_EQ("the twin of " + c.name, testsupport::ReadFile(c.twin)) << c.twin;
    }
    for (const BusyCase &c : cases) {
        DeleteFileA(c.busy.c_str());
        DeleteFileA(c.twin.c_str());
    }
    testsupport::RemoveTree(ThirtyTwoBitSystemFolder() + "\\" + folder);
    testsupport::RemoveTree(NativeSystemFolder() + "\\" + folder);
    testsupport::RemoveTree(madeDrivers ? thirtyTwoBitDrivers : thirtyTwoBitDrivers + "\\etc");
}

TEST(NativeFolderItems, FolderBelowTheNativeDriversFolderGoesAloneWithItsTree)
{
    std::string name = UniqueName("driverpack");
    std::string native = NativeSystemFolder() + "\\drivers\\" + name;
    std::string thirtyTwoBit = ThirtyTwoBitSystemFolder() + "\\drivers\\" + name;
    // Wine's SysWOW64 has no drivers folder of its own, which Windows has.
    std::string thirtyTwoBitDrivers = ThirtyTwoBitSystemFolder() + "\\drivers";
    bool madeDrivers = !Exists(thirtyTwoBitDrivers);
    testsupport::MakeFolder(thirtyTwoBitDrivers);
    testsupport::MakeFolder(native);
    testsupport::MakeFolder(thirtyTwoBit);
    WriteFile(native + "\\a.sys", "native");
    WriteFile(thirtyTwoBit + "\\a.sys", "32-bit");
    CUninstallOperations operations;
    OperationRequest item;
    item.first = name;
    item.second = "windows_system_drivers64";
    EXPECT_EQ(kResultDone, operations.ExecuteOperation("del_folder", item));
    EXPECT_FALSE(Exists(native));
    EXPECT_EQ(PrefixIs64Bit(), Exists(thirtyTwoBit + "\\a.sys"));
    testsupport::RemoveTree(native);
    testsupport::RemoveTree(madeDrivers ? thirtyTwoBitDrivers : thirtyTwoBit);
}

namespace {
int removalCalls = 0;
BOOL WINAPI CountedRefusal(LPCSTR)
{
    ++removalCalls;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}
BOOL WINAPI CountedAttributeRefusal(LPCSTR, DWORD)
{
    ++removalCalls;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}
}  // namespace

TEST(NativeFolderItems, TheNativeFoldersThemselvesAreProtected)
{
    const char *const keywords[] = {"windows_system64", "windows_system_drivers64",
                                    "program_files64", "common_files64"};
    for (const char *keyword : keywords) {
        CUninstallOperations operations;
        // Should the guard fail, nothing of the prefix's system folders may go with it.
        operations.systemCalls.deleteFile = CountedRefusal;
        operations.systemCalls.removeDirectory = CountedRefusal;
        operations.systemCalls.setFileAttributes = CountedAttributeRefusal;
        removalCalls = 0;
        OperationRequest item;
        item.second = keyword;
        EXPECT_EQ(kResultProtectedFolder, operations.ExecuteOperation("del_folder", item))
            << keyword;
        EXPECT_EQ(0, removalCalls) << keyword;
    }
}

// The name each path is queued under for the restart. The system that carries the queue out
// knows neither the Sysnative alias nor the redirection of 32-bit programs; where it knows the
// folder by the same name (a 32-bit Windows, a subfolder Windows never redirects, a thread that
// turned the redirection off), the path stays as it is.
TEST(RestartQueueEntries, NameWhatTheRunReachedAsTheNativeSystemNamesIt)
{
    std::string windows = Environment("SystemRoot");
    std::string system = windows + "\\System32";
    std::string thirtyTwoBit = windows + "\\SysWOW64";
    std::string upperSystem = system;
    CharUpperBuffA(&upperSystem[0], static_cast<DWORD>(upperSystem.size()));
    std::string slashed = system;
    for (char &c : slashed)
        if (c == '\\')
            c = '/';
    struct QueueCase {
        std::string path;
        std::string queued;
        bool redirectionOff;          // what the caller is told to queue it with
        bool seenWithoutRedirection;  // the thread has turned the redirection off
    };
    auto kept = [](const std::string &path) { return QueueCase{path, path, false, false}; };
    auto moved = [](const std::string &path, const std::string &queued) {
        return QueueCase{path, queued, false, false};
    };
    std::string driverStore = system + "\\DriverStore\\FileRepository\\acme.inf";
    const QueueCase cases[] = {
        moved(system + "\\cvhook9.dll", thirtyTwoBit + "\\cvhook9.dll"),
        moved(upperSystem + "\\CVHOOK9.DLL", thirtyTwoBit + "\\CVHOOK9.DLL"),
        // The form a name marked for the restart is queued in.
        moved(restartqueue::ShortPath(system) + "\\cvhook9.dll", thirtyTwoBit + "\\cvhook9.dll"),
        moved(slashed + "/../System32/./cvhook9.dll", thirtyTwoBit + "\\cvhook9.dll"),
        moved(system + "\\\\cvhook9.dll", thirtyTwoBit + "\\cvhook9.dll"),
        moved("\\\\?\\" + system + "\\cvhook9.dll", thirtyTwoBit + "\\cvhook9.dll"),
        moved(system + "\\Corvantis", thirtyTwoBit + "\\Corvantis"),
        moved(system, thirtyTwoBit),
        moved(system + "\\drivers\\cvfilter.sys", thirtyTwoBit + "\\drivers\\cvfilter.sys"),
        moved(system + "\\drivers\\etcetera\\x.txt", thirtyTwoBit + "\\drivers\\etcetera\\x.txt"),
        // Never redirected.
        kept(system + "\\drivers\\etc\\hosts.acme"),
        kept(system + "\\DRIVERS\\ETC"),
        kept(system + "\\catroot\\{F750E6C3-38EE-11D1-85E5-00C04FC295EE}\\acme.cat"),
        kept(system + "\\catroot2\\acme.log"),
        kept(system + "\\LogFiles\\acme.log"),
        kept(system + "\\spool\\drivers\\acme.dll"),
        // Windows 7 and later leave the driver store alone; Windows XP x64 redirects it. (Wine
        // redirects it whatever Windows it plays: the rows follow Windows.)
        RunsAsXp64() ? moved(driverStore, thirtyTwoBit + "\\DriverStore\\FileRepository\\acme.inf")
                     : kept(driverStore),
        kept(windows + "\\System32.old\\cvhook9.dll"),
        kept(thirtyTwoBit + "\\cvhook9.dll"),
        kept(windows + "\\cvhook9.dll"),
        kept("C:\\Program Files\\Corvantis\\cvhook9.dll"),
        kept("\\\\server\\share\\Windows\\System32\\cvhook9.dll"),
        kept("cvhook9.dll"),
        // The native System32 through its alias: its own name, queued with the redirection off.
        {windows + "\\Sysnative\\cvhook9.dll", system + "\\cvhook9.dll", true, false},
        // With the redirection off, System32 is the native one.
        {system + "\\cvhook9.dll", system + "\\cvhook9.dll", false, true},
    };
    for (const QueueCase &c : cases) {
        std::unique_ptr<CFileRedirectionOff> native(c.seenWithoutRedirection
                                                        ? new CFileRedirectionOff()
                                                        : nullptr);
        bool redirectionOff = !c.redirectionOff;
        std::string queued = RestartQueuePath(c.path, redirectionOff);
        if (!PrefixIs64Bit()) {
            EXPECT_EQ(c.path, queued);
            EXPECT_FALSE(redirectionOff) << c.path;
            continue;
        }
        EXPECT_EQ(0, lstrcmpiA(c.queued.c_str(), queued.c_str())) << c.path << " -> " << queued;
        EXPECT_EQ(c.redirectionOff, redirectionOff) << c.path;
    }
}

class RegistryTwins : public ::testing::TestWithParam<TwinCase> {};

TEST_P(RegistryTwins, KeyItemRemovesTheTreeOfItsView)
{
    const TwinCase &c = GetParam();
    TwinKeys keys;
    CUninstallOperations operations;
    OperationRequest item;
    item.first = keys.ScriptPath();
    item.view = c.view;
    EXPECT_EQ(kResultDone, operations.ExecuteOperation("del_regkey", item));
    EXPECT_EQ(!c.nativeGoes, KeyExists(keys.Path(), Native()));
    EXPECT_EQ(!c.thirtyTwoBitGoes, KeyExists(keys.Path(), ThirtyTwoBit()));
    // The twin that stays keeps its whole tree.
    if (!c.nativeGoes) {
        EXPECT_TRUE(KeyExists(keys.Path() + "\\Inner\\Deep", Native()));
    }
    if (!c.thirtyTwoBitGoes) {
        EXPECT_TRUE(KeyExists(keys.Path() + "\\Inner\\Deep", ThirtyTwoBit()));
    }
}

TEST_P(RegistryTwins, ValueItemRemovesTheValueOfItsView)
{
    const TwinCase &c = GetParam();
    TwinKeys keys;
    CUninstallOperations operations;
    OperationRequest item;
    item.first = keys.ScriptPath();
    item.second = "Folder";
    item.view = c.view;
    EXPECT_EQ(kResultDone, operations.ExecuteOperation("del_regvalue", item));
    EXPECT_EQ(!c.nativeGoes, ValueExists(keys.Path(), "Folder", Native()));
    EXPECT_EQ(!c.thirtyTwoBitGoes, ValueExists(keys.Path(), "Folder", ThirtyTwoBit()));
}

TEST_P(RegistryTwins, InstallationFolderIsReadFromItsView)
{
    const TwinCase &c = GetParam();
    TwinKeys keys;
    CUninstallOperations operations;
    std::string folder = operations.ReadRegistryString(keys.ScriptPath().c_str(), "Folder",
                                                       RegistryViewOf(c.view));
    // Where both go, there is one key, and the data last written to it is what it holds.
    const char *expected = c.nativeGoes && !c.thirtyTwoBitGoes ? "native" : "32-bit";
    EXPECT_EQ(expected, folder);
}

INSTANTIATE_TEST_SUITE_P(Views, RegistryTwins, ::testing::ValuesIn(TwinCases()),
                         [](const ::testing::TestParamInfo<TwinCase> &testInfo) {
                             return std::string(testInfo.param.name);
                         });

TEST(RegistryViews, MissingKeyOfThe64BitViewGives1000)
{
    CUninstallOperations operations;
    OperationRequest item;
    item.first = "HKLM\\SOFTWARE\\" + UniqueName("UninstallAbsent");
    item.view = "64";
    EXPECT_EQ(kResultRegKeyNotFound, operations.ExecuteOperation("del_regkey", item));
    item.second = "Folder";
    EXPECT_EQ(kResultRegKeyNotFound, operations.ExecuteOperation("del_regvalue", item));
}

namespace {
int viewDeletions = 0;
REGSAM viewAsked = 0;
DWORD RefuseViewDeletion(HKEY, LPCSTR, REGSAM view)
{
    ++viewDeletions;
    viewAsked = view;
    return ERROR_ACCESS_DENIED;
}
}  // namespace

// Wine grants every deletion to a test that runs as an administrator: the refusal is made.
TEST(RegistryViews, RefusedDeletionInThe64BitViewGives1004AndTheKeyStays)
{
    if (!PrefixIs64Bit())
        GTEST_SKIP() << "one view: the shell's deletion is used, tested with the registry";
    TwinKeys keys;
    CUninstallOperations operations;
    operations.systemCalls.deleteKeyTreeInView = RefuseViewDeletion;
    viewDeletions = 0;
    OperationRequest item;
    item.first = keys.ScriptPath();
    item.view = "64";
    EXPECT_EQ(kResultRegKeyDeleteRefused, operations.ExecuteOperation("del_regkey", item));
    EXPECT_EQ(1, viewDeletions);
    EXPECT_EQ(static_cast<REGSAM>(KEY_WOW64_64KEY), viewAsked);
    EXPECT_TRUE(KeyExists(keys.Path(), Native()));
}

TEST(RegistryViews, OneViewIsLoggedOncePerOperationsObject)
{
    TwinKeys first;
    TwinKeys second;
    CUninstallOperations operations;
    TraceCapture trace;
    OperationRequest item;
    item.view = "64";
    item.first = first.ScriptPath();
    operations.ExecuteOperation("del_regkey", item);
    item.first = second.ScriptPath();
    operations.ExecuteOperation("del_regkey", item);
    int notes = 0;
    for (const std::string &line : trace.Lines())
        if (line == "Items of the 64-bit registry view act on the only view of this Windows")
            ++notes;
    EXPECT_EQ(PrefixIs64Bit() ? 0 : 1, notes);
}

TEST(NativeProcesses, A64BitProgramIsFoundByNameAndStopped)
{
    if (!PrefixIs64Bit())
        GTEST_SKIP() << "a 32-bit Windows runs no 64-bit program";
    std::string helper = testsupport::TestBinFolder() + "\\SleepyProcess64.exe";
    if (!Exists(helper))
        GTEST_SKIP() << "no 64-bit helper was built: the 64-bit MinGW-w64 compiler is missing";
    testsupport::ScratchFolder folder("native-process");
    std::string name = UniqueName("sleepy64") + ".exe";
    std::string program = folder / name;
    ASSERT_TRUE(CopyFileA(helper.c_str(), program.c_str(), FALSE));
    std::string eventName = UniqueName("sleepy64_ready");
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(testsupport::StartProcess("\"" + program + "\" " + eventName, process,
                                          CREATE_NO_WINDOW, program.c_str()));
    HANDLE waits[] = {ready, process.hProcess};
    EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, waits, FALSE, kStopMilliseconds));
    CloseHandle(ready);

    CUninstallOperations operations;
    EXPECT_EQ(1, operations.KillProcess(name.c_str()));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, kStopMilliseconds));
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    // The helper never ends by itself: 0 is the code the termination gives it.
    EXPECT_EQ(0u, code);
    if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT)
        TerminateProcess(process.hProcess, 9);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}
