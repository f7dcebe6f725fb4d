// The folder-keyword table decides, row by row, what a keyword is: known in any case, missing
// where only the NT family has it, another user's folder where it is a user's own, its twin's
// folder where Windows has one view, and protected from removal.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "CanonicalPath.h"
#include "FolderKeywords.h"
#include "ProtectedFolders.h"
#include "TestSupport.h"
#include "UninstallOperations.h"
#include "Wow64.h"

using testsupport::ScratchFolder;

namespace {

// The values of VER_PLATFORM_WIN32_WINDOWS and VER_PLATFORM_WIN32_NT, written into platformId to
// have either family's answers on one machine.
const int kNineXFamily = 1;
const int kNtFamily = 2;

// Changes ASCII letters alone, so the result does not hang on the locale as toupper's would.
std::string Upper(const char *text)
{
    std::string upper = text;
    for (char &c : upper)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return upper;
}

TEST(FolderKeywordRows, EveryRowIsAKeywordInAnyCase)
{
    CUninstallOperations operations;
    for (const FolderKeyword &keyword : FolderKeywords()) {
        // Addresses are compared: the lookup has to return this very row, so a second row with the
        // same name, in any case, would fail here.
        EXPECT_EQ(&keyword, FindFolderKeyword(keyword.name));
        EXPECT_EQ(&keyword, FindFolderKeyword(Upper(keyword.name)));
        std::string folder;
        // Other failures are let through, because a known keyword may still have no folder;
        // app_path has none before an installation folder is set.
        EXPECT_NE(kResultUnknownCode, operations.GetSpecialFolder(keyword.name, folder))
            << keyword.name;
    }
    // A beginning of program_files, which must not pass for the whole.
    EXPECT_EQ(nullptr, FindFolderKeyword("program_file"));
}

TEST(FolderKeywordRows, NtOnlyRowsStandForNoFolderOnThe9xFamily)
{
    for (const FolderKeyword &keyword : FolderKeywords()) {
        if (!keyword.ntOnly)
            continue;
        CUninstallOperations operations;
        std::string folder;
        operations.platformId = kNtFamily;
        EXPECT_EQ(kResultDone, operations.GetSpecialFolder(keyword.name, folder)) << keyword.name;
        operations.platformId = kNineXFamily;
        EXPECT_EQ(kResultShellFolderUnavailable, operations.GetSpecialFolder(keyword.name, folder))
            << keyword.name;
    }
}

// Another user's folders are the profile's own; every other keyword names what it names for
// the account the program runs as.
TEST(FolderKeywordRows, PerUserRowsNameTheFolderOfTheUserAnItemActsFor)
{
    UserProfile other;
    other.desktop = "C:\\Users\\Other\\Desktop";
    other.startMenu = "C:\\Users\\Other\\Start Menu";
    other.programs = "C:\\Users\\Other\\Start Menu\\Programs";
    other.appData = "C:\\Users\\Other\\AppData\\Roaming";
    other.localAppData = "C:\\Users\\Other\\AppData\\Local";
    for (const FolderKeyword &keyword : FolderKeywords()) {
        CUninstallOperations operations;
        // Gives app_path an answer, so that both calls below have a folder to compare for it.
        operations.SetAppPath("C:\\Product", 0);
        std::string own;
        int ownResult = operations.GetSpecialFolder(keyword.name, own);
        // The object is handed a pointer to other, which is declared outside the loop and so
        // outlives it.
        operations.userProfile = &other;
        std::string theirs;
        int theirResult = operations.GetSpecialFolder(keyword.name, theirs);
        if (keyword.perUser) {
            EXPECT_EQ(kResultDone, theirResult) << keyword.name;
            // otherUsersFolder is a pointer to a member of UserProfile: the row itself says which
            // field of the profile holds its folder.
            EXPECT_EQ(other.*keyword.otherUsersFolder, theirs) << keyword.name;
            EXPECT_NE(own, theirs) << keyword.name;
        } else {
            // The results are compared too, since a keyword may fail, and then has to fail alike
            // for both.
            EXPECT_EQ(ownResult, theirResult) << keyword.name;
            EXPECT_EQ(own, theirs) << keyword.name;
        }
    }
}

TEST(FolderKeywordRows, NativeRowsNameTheirTwinsFolderWhereWindowsHasOneView)
{
    if (RunsUnderWow64())
        GTEST_SKIP() << "a 64-bit Windows has two views";
    CUninstallOperations operations;
    // Counted so that the test cannot pass by finding no native row at all.
    int twins = 0;
    for (const FolderKeyword &keyword : FolderKeywords()) {
        if (keyword.source != kFromNative)
            continue;
        // Checked before use, because a null twin would go into the lookups below as a string.
        ASSERT_NE(nullptr, keyword.twin) << keyword.name;
        ASSERT_NE(nullptr, FindFolderKeyword(keyword.twin)) << keyword.twin;
        std::string native;
        std::string twin;
        EXPECT_EQ(kResultDone, operations.GetSpecialFolder(keyword.name, native));
        EXPECT_EQ(kResultDone, operations.GetSpecialFolder(keyword.twin, twin));
        EXPECT_EQ(twin, native) << keyword.name;
        ++twins;
    }
    EXPECT_GT(twins, 0);
}

// The installation folder is what app_path items remove: a scratch folder here.
TEST(FolderKeywordRows, ProtectedRowsAreRefusedAndTheOthersAreNot)
{
    ScratchFolder installation("rows");
    CUninstallOperations operations;
    operations.SetAppPath(installation.Path().c_str(), 0);
    for (const FolderKeyword &keyword : FolderKeywords()) {
        std::string folder;
        std::string canonical;
        ASSERT_EQ(kResultDone, operations.GetSpecialFolder(keyword.name, folder)) << keyword.name;
        ASSERT_EQ(kPathFull, CanonicalPath(folder, canonical)) << folder;
        // Met answers with text that is empty where the path is not protected; comparing that with
        // isProtected catches a row wrongly guarded as well as one wrongly left open.
        std::string met = operations.ProtectedFolders().Met(canonical);
        EXPECT_EQ(keyword.isProtected, !met.empty()) << keyword.name << " " << folder;
    }
}

}  // namespace
