// What the controls and the message box choose by platform family: the hand cursor and the
// code page of the box's texts. Also run as a Windows 98 process.
#include "FlatButton.h"
#include "FlatMessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

OSVERSIONINFOA Version()
{
    OSVERSIONINFOA version = {};
    // GetVersionEx fails unless the size is filled in first.
    version.dwOSVersionInfoSize = sizeof(version);
    ::GetVersionExA(&version);
    return version;
}

bool RunningAsWindows98()
{
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name(path);
    // The comparison is case-sensitive and needs at least one character before the suffix.
    return name.size() > 6 && name.compare(name.size() - 6, 6, "98.exe") == 0;
}

TEST(PlatformChoices, TheCopyForWindows98SeesThe9xFamily)
{
    DWORD expected = RunningAsWindows98() ? VER_PLATFORM_WIN32_WINDOWS : VER_PLATFORM_WIN32_NT;
    EXPECT_EQ(expected, Version().dwPlatformId);
}

TEST(PlatformChoices, HandCursorIsTheSystemsFromWindows2000OnAndBuiltInBefore)
{
    CFlatButton button;
    ASSERT_NE(nullptr, button.handCursor);
    OSVERSIONINFOA version = Version();
    if (version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion >= 5) {
        // System cursors are shared, so loading one again yields the same handle and comparing
        // handles is enough.
        EXPECT_EQ(::LoadCursor(nullptr, IDC_HAND), button.handCursor);
        return;
    }
    EXPECT_NE(::LoadCursor(nullptr, IDC_HAND), button.handCursor);
    ICONINFO info = {};
    // GetIconInfo creates new bitmaps that the caller must delete. A monochrome cursor has no
    // colour bitmap, hence the check before the second delete.
    ASSERT_TRUE(::GetIconInfo(button.handCursor, &info));
    EXPECT_EQ(6u, info.xHotspot);
    EXPECT_EQ(0u, info.yHotspot);
    ::DeleteObject(info.hbmMask);
    if (info.hbmColor)
        ::DeleteObject(info.hbmColor);
}

TEST(PlatformChoices, MessageBoxCodePageByFamily)
{
    OSVERSIONINFOA version = Version();
    if (version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion >= 5) {
        // This is the symbolic value, not a page number, so the conversion follows the calling
        // thread's locale.
        EXPECT_EQ(static_cast<UINT>(CP_THREAD_ACP), MessageBoxCodePage());
        return;
    }
    char number[8] = {};
    // The system code page stands unless the thread's locale names one of its own. A failed query
    // or a value of 0, as for a locale without an ANSI code page, keeps it.
    UINT expected = ::GetACP();
    if (::GetLocaleInfoA(::GetThreadLocale(), LOCALE_IDEFAULTANSICODEPAGE, number, sizeof(number)) > 0 &&
        std::strtoul(number, nullptr, 10) != 0)
        expected = static_cast<UINT>(std::strtoul(number, nullptr, 10));
    EXPECT_EQ(expected, MessageBoxCodePage());
    EXPECT_NE(static_cast<UINT>(CP_THREAD_ACP), MessageBoxCodePage());
}

}
