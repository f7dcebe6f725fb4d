// The program's folder cut from its path: after the last backslash, read as characters of the
// current multibyte code page, so a DBCS character whose second byte is '\' is no separator.
#include <gtest/gtest.h>

#include <mbctype.h>

#include <string>

#include "ModuleFolder.h"

namespace {

struct FolderCase {
    int codePage;
    const char *path;
    const char *folder;
};

// 0x95 0x5C is one character of code page 932 whose trail byte is the backslash's value.
const FolderCase kCases[] = {
    {1252, "C:\\Tools\\u.exe", "C:\\Tools\\"},
    {1252, "C:\\u.exe", "C:\\"},
    {1252, "\\\\server\\share\\tool\\u.exe", "\\\\server\\share\\tool\\"},
    {1252, "C:\\Tools\\", "C:\\Tools\\"},
    {1252, "u.exe", "u.exe"},
    {1252, "", ""},
    {1252, "C:\\A\\\x95\x5c.exe", "C:\\A\\\x95\x5c"},
    {932, "C:\\A\\\x95\x5c.exe", "C:\\A\\"},
    {932, "C:\\\x95\x5c\\u.exe", "C:\\\x95\x5c\\"},
};

TEST(ModuleFolder, CutsAfterTheLastBackslashCharacter)
{
    for (const FolderCase &test : kCases) {
        SCOPED_TRACE(std::string(test.path) + " in code page " + std::to_string(test.codePage));
        ASSERT_EQ(0, _setmbcp(test.codePage));
        char path[520];
        strcpy(path, test.path);
        CutAfterLastBackslash(path);
        EXPECT_STREQ(test.folder, path);
    }
    _setmbcp(_MB_CP_ANSI);
}

}  // namespace
