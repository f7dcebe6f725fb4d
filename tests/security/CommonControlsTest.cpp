// The common controls reached through the run-time table: this program does not import
// comctl32, so the library and its image lists exist only once the table loads them. (Wine's
// user32 loads comctl32 itself when asked about one of its classes, so the classes are not
// checked before.)
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

#include "CommonControls.h"

namespace {

std::string ModulePath(HMODULE module)
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    return std::string(path, length);
}

std::string SystemFolder()
{
    char folder[MAX_PATH];
    UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    return std::string(folder, length);
}

bool ClassRegistered(const char *name)
{
    WNDCLASSA info = {};
    return GetClassInfoA(nullptr, name, &info) != 0;
}

// One test: loading happens once per process, and what it did is what is checked.
TEST(CommonControls, LoadedFromTheSystemFolderOnFirstUseWithTheirClassesAndImageLists)
{
    ASSERT_EQ(nullptr, GetModuleHandleA("comctl32.dll")) << "the test program must not import it";

    ASSERT_TRUE(LoadCommonControls());
    HMODULE library = GetModuleHandleA("comctl32.dll");
    ASSERT_NE(nullptr, library);
    EXPECT_EQ(0, lstrcmpiA((SystemFolder() + "\\comctl32.dll").c_str(), ModulePath(library).c_str()));
    for (const char *name : {WC_LISTVIEWA, WC_HEADERA})
        EXPECT_TRUE(ClassRegistered(name)) << name;
    EXPECT_TRUE(LoadCommonControls()) << "a second call answers as the first";

    HIMAGELIST list = CommonControls::ImageListCreate(16, 16, ILC_COLOR8 | ILC_MASK, 2, 2);
    ASSERT_NE(nullptr, list);
    HICON icon = LoadIconA(nullptr, MAKEINTRESOURCEA(32512));  // IDI_APPLICATION
    ASSERT_NE(nullptr, icon);
    EXPECT_EQ(0, CommonControls::ImageListReplaceIcon(list, -1, icon));
    EXPECT_EQ(1, CommonControls::ImageListReplaceIcon(list, -1, icon));
    EXPECT_EQ(2, CommonControls::ImageListGetImageCount(list));
    IMAGEINFO info = {};
    ASSERT_TRUE(CommonControls::ImageListGetImageInfo(list, 1, &info));
    EXPECT_EQ(16, info.rcImage.right - info.rcImage.left);
    EXPECT_FALSE(CommonControls::ImageListGetImageInfo(list, 2, &info)) << "past the last image";
    EXPECT_TRUE(CommonControls::ImageListDestroy(list));
}

}  // namespace
