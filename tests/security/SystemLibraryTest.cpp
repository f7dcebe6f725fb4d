// Libraries loaded by full path from the system folder, and names that cannot be.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "SystemLibrary.h"

namespace {

std::string SystemFolder()
{
    char folder[MAX_PATH];
    UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    return std::string(folder, length);
}

std::string ModulePath(HMODULE module)
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    return std::string(path, length);
}

struct LoadCase {
    const char *name;
    bool loads;
};

class SystemLibraryLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(SystemLibraryLoad, ComesFromTheSystemFolderOrNotAtAll)
{
    HMODULE library = LoadSystemLibrary(GetParam().name);
    if (!GetParam().loads) {
        EXPECT_EQ(nullptr, library);
        return;
    }
    ASSERT_NE(nullptr, library);
    EXPECT_EQ(0, lstrcmpiA((SystemFolder() + "\\" + GetParam().name).c_str(),
                           ModulePath(library).c_str()));
    FreeLibrary(library);
}

// The names the tool loads, spelt as it spells them; one missing from the system folder; and
// names that with the folder would pass MAX_PATH.
const std::string kLongName = std::string(MAX_PATH - 10, 'a') + ".dll";
const std::string kLongestName = std::string(MAX_PATH, 'b') + ".dll";
INSTANTIATE_TEST_SUITE_P(Names, SystemLibraryLoad,
                         ::testing::Values(LoadCase{"SHFolder.dll", true}, LoadCase{"PSAPI.DLL", true},
                                           LoadCase{"Kernel32.DLL", true}, LoadCase{"comctl32.dll", true},
                                           LoadCase{"NoSuchLibrary4711.dll", false},
                                           LoadCase{kLongName.c_str(), false},
                                           LoadCase{kLongestName.c_str(), false}));

}  // namespace
