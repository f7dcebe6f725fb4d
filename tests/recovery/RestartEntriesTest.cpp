// Another program's restart entries, named beyond the code page, through a run that queues a
// file of its own and the restore that puts that file back: every entry the run did not make
// comes out unit for unit (byte for byte in wininit.ini), and one whose name only looks like
// the run's in the code page is not taken for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BackupRestore.h"
#include "ComparablePaths.h"
#include "RestartQueue.h"
#include "RunBackup.h"
#include "TestSupport.h"
#include "UninstallOperations.h"

namespace {

using testsupport::ScratchFolder;
using testsupport::WriteFile;

const wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const wchar_t kPending[] = L"PendingFileRenameOperations";

// The native view, where the system itself reads the queue.
REGSAM NativeView()
{
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64 ? KEY_WOW64_64KEY : 0;
}

// The value's bytes as stored, read and written with the wide calls only.
bool ReadPending(std::string &bytes)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE | NativeView(),
                      &key) != ERROR_SUCCESS)
        return false;
    DWORD size = 0;
    LONG read = RegQueryValueExW(key, kPending, nullptr, nullptr, nullptr, &size);
    bytes.assign(size, '\0');
    if (read == ERROR_SUCCESS && size > 0)
        read = RegQueryValueExW(key, kPending, nullptr, nullptr,
                                reinterpret_cast<BYTE *>(&bytes[0]), &size);
    RegCloseKey(key);
    bytes.resize(read == ERROR_SUCCESS ? size : 0);
    return read == ERROR_SUCCESS;
}

void WritePending(const std::string &bytes)
{
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0,
                                           KEY_SET_VALUE | NativeView(), &key));
    LONG set = RegSetValueExW(key, kPending, 0, REG_MULTI_SZ,
                              reinterpret_cast<const BYTE *>(bytes.data()),
                              static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
    ASSERT_EQ(ERROR_SUCCESS, set);
}

// The NT queue's value as it was, put back at destruction.
class CPendingBackup {
public:
    CPendingBackup() : existed_(ReadPending(bytes_)) {}
    ~CPendingBackup()
    {
        if (existed_) {
            WritePending(bytes_);
            return;
        }
        HKEY key;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE | NativeView(),
                          &key) != ERROR_SUCCESS)
            return;
        RegDeleteValueW(key, kPending);
        RegCloseKey(key);
    }
    CPendingBackup(const CPendingBackup &) = delete;
    CPendingBackup &operator=(const CPendingBackup &) = delete;

private:
    std::string bytes_;
    bool existed_;
};

std::wstring Wide(const std::string &ansi)
{
    std::wstring wide(ansi.size(), L'\0');
    int length = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                                     &wide[0], static_cast<int>(wide.size()));
    wide.resize(length > 0 ? length : 0);
    return wide;
}

std::string Units(const std::wstring &list)
{
    return std::string(reinterpret_cast<const char *>(list.data()),
                       list.size() * sizeof(wchar_t));
}

TEST(RestartEntries, AnotherProgramsEntriesKeepTheirExactNamesThroughARunAndARestore)
{
    restartqueue::CWininitBackup wininit;
    CPendingBackup pending;
    ScratchFolder scratch("restart-entries");
    const std::string busy = scratch / "Obusy.dll";
    WriteFile(busy, "loaded library");
    bool family9x = GetPlatformId() == VER_PLATFORM_WIN32_WINDOWS;

    // Another program's rename and deletion, and a deletion of a name whose best-fit form in
    // the code page is the run's own (U+014C for "O").
    std::string before;
    if (family9x) {
        // Names in code page 932's bytes ("\x83\x49" is a katakana, then the two of Japan).
        before = "[rename]\r\nC:\\\x83\x49taku\\drv.sys=C:\\\x83\x49taku\\drv.new\r\n"
                 "NUL=C:\\\x93\xfa\x96\x7b\\x.tmp\r\n";
        WriteFile(restartqueue::WininitPath(), before);
    } else {
        std::wstring list = std::wstring(L"\\??\\C:\\\x014Ctaku\\drv.new") + L'\0' +
                            L"\\??\\C:\\\x014Ctaku\\drv.sys" + L'\0' +
                            L"\\??\\C:\\\x65E5\x672C\\x.tmp" + L'\0' + L'\0' + L"\\??\\" +
                            Wide(scratch.Path()) + L"\\\x014C" L"busy.dll" + L'\0' + L'\0' +
                            L'\0';
        before = Units(list);
        WritePending(before);
    }

    CRunBackup backup;
    std::string why;
    ASSERT_TRUE(backup.Open(scratch / "backup", "config.xml", why)) << why;
    ASSERT_TRUE(backup.SaveFile(busy).proceed);
    CUninstallOperations operations;
    ASSERT_EQ(kResultScheduledAtRestart, operations.ScheduleRemovalAtRestart(busy.c_str()));
    backup.EndItem(kManifestFile, busy, "", kManifestQueued, "in use");
    backup.Finish();

    RestoreOutcome outcome;
    ASSERT_TRUE(RestoreBackup(scratch / "backup", false, outcome, why)) << why;
    EXPECT_EQ(0u, outcome.itemsFailed);
    ASSERT_EQ(1u, outcome.unqueued.size());
    EXPECT_EQ(ComparablePath(busy), ComparablePath(outcome.unqueued[0]));

    std::string after;
    if (family9x)
        after = testsupport::ReadFile(restartqueue::WininitPath());
    else
        ASSERT_TRUE(ReadPending(after));
    EXPECT_EQ(before, after) << "the queue holds " << after.size() << " bytes";
}

}  // namespace
