// The rule that keeps the system's own processes running, case by case, and the naming of a
// program's device path by its drive.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "CanonicalPath.h"
#include "SystemProcesses.h"

namespace {

// Each row feeds a program name, an image path and the critical flag to SystemProcessRefusal and
// names the reason expected back. The rows also fix which reason wins: CSRSS.EXE with an empty
// path is still refused as a core process, so the name decides before an unknown location does.
TEST(SystemProcessRule, RefusesTheSystemsProcessesAndOnlyThose)
{
    // A fixed folder rather than the machine's own, so the rows hold wherever Windows is
    // installed.
    const std::string windows = "C:\\Windows";
    const struct {
        const char *programFile;
        const char *imagePath;
        bool critical;
        const char *reason;  // empty: may be stopped
    } cases[] = {
        {"CVAGENT.EXE", "C:\\Program Files\\Corvantis\\CvAgent.exe", false, ""},
        {"CVAGENT.EXE", "C:\\WindowsApps\\CvAgent.exe", false, ""},  // a sibling's name
        {"CVAGENT.EXE", "C:\\Windows\\CvAgent.exe", false, "its program lies in the Windows folder"},
        {"SVCHOST.EXE", "c:\\windows\\SYSTEM32\\svchost.exe", false,
         "its program lies in the Windows folder"},
        {"SVCHOST.EXE", "\\\\?\\C:\\Windows\\System32\\svchost.exe", false,
         "its program lies in the Windows folder"},
        {"SVCHOST.EXE", "C:\\Windows\\.\\System32\\..\\svchost.exe", false,
         "its program lies in the Windows folder"},
        {"LSASS.EXE", "C:\\Program Files\\Corvantis\\lsass.exe", false,
         "it is one of Windows' core processes"},
        {"CSRSS.EXE", "", false, "it is one of Windows' core processes"},
        {"SMSS.EXE", "D:\\smss.exe", false, "it is one of Windows' core processes"},
        {"WININIT.EXE", "D:\\wininit.exe", false, "it is one of Windows' core processes"},
        {"WINLOGON.EXE", "D:\\winlogon.exe", false, "it is one of Windows' core processes"},
        {"SERVICES.EXE", "D:\\services.exe", false, "it is one of Windows' core processes"},
        {"CVAGENT.EXE", "D:\\CvAgent.exe", true, "the system marks it critical"},
        {"CVAGENT.EXE", "", false, "where its program lies cannot be told"},
        {"CVAGENT.EXE", "CvAgent.exe", false, "where its program lies cannot be told"},
    };
    for (const auto &each : cases) {
        // The expectation below does not end the loop, so this trace tells which row failed.
        SCOPED_TRACE(std::string(each.programFile) + " at " + each.imagePath);
        ProcessFacts facts;
        facts.programFile = each.programFile;
        facts.imagePath = each.imagePath;
        facts.critical = each.critical;

        EXPECT_EQ(each.reason, SystemProcessRefusal(facts, windows).reason);
    }
}

TEST(SystemProcessRule, TheWindowsFolderIsTheSystemsOwn)
{
    char folder[MAX_PATH];
    UINT length = GetWindowsDirectoryA(folder, MAX_PATH);
    ASSERT_GT(length, 0u);
    std::string expected;
    ASSERT_EQ(kPathFull, CanonicalPath(std::string(folder, length), expected));

    // Being at or below each other in both directions means the two are the same folder; a
    // subfolder would pass only one of the checks.
    EXPECT_TRUE(IsPathAtOrBelow(CanonicalWindowsFolder(), expected) &&
                IsPathAtOrBelow(expected, CanonicalWindowsFolder()))
        << CanonicalWindowsFolder();
}

// A 32-bit program learns a 64-bit process's program only as a device path.
TEST(SystemProcessRule, ADevicePathIsNamedByItsDrive)
{
    char device[MAX_PATH] = {};
    ASSERT_GT(QueryDosDeviceA("C:", device, MAX_PATH), 0u);
    // QueryDosDeviceA fills a list of null-terminated strings, and this copy stops after the
    // first, the current mapping. With \Device\HarddiskVolume3 as root, the appended 0 further
    // down makes \Device\HarddiskVolume30, a different volume.
    const std::string root = device;

    EXPECT_EQ("C:\\windows\\system32\\svchost.exe",
              DrivePathOfDevicePath(root + "\\windows\\system32\\svchost.exe"));
    // A device whose name merely begins like the drive's is another device.
    EXPECT_EQ("", DrivePathOfDevicePath(root + "0\\windows\\svchost.exe"));
    EXPECT_EQ("", DrivePathOfDevicePath("\\Device\\NoSuchDevice\\x.exe"));
    // The bare device, with no path after it, names no program and gives an empty result.
    EXPECT_EQ("", DrivePathOfDevicePath(root));
}

}  // namespace
