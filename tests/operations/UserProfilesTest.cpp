// Other users' profiles for a run made for every user: which profiles are taken, their hives
// (loaded by the test as for a logged-on user, or loaded and unloaded by the code under test),
// their folders, and the per-user items acting on them. Wine does not write a loaded hive back
// to its file, so what an item removed is checked while the hive is still loaded.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ProfileFolders.h"
#include "TestSupport.h"
#include "TokenPrivilege.h"
#include "UninstallOperations.h"
#include "UserProfileFixture.h"

using testsupport::CTestUser;
using testsupport::HiveContent;
using testsupport::UniqueName;
using testsupport::UsersHiveNames;

using testsupport::KeyExists;

namespace {

const UserProfile *Find(const CUserProfiles &profiles, const std::string &sid)
{
    for (const UserProfile &profile : profiles.Profiles())
        if (profile.sid == sid)
            return &profile;
    return nullptr;
}

bool HasTemporaryHive()
{
    std::vector<std::string> names = UsersHiveNames();
    return std::any_of(names.begin(), names.end(), [](const std::string &name) {
        return name.compare(0, 14, "UninstallTool_") == 0;
    });
}

std::string ProfileListUser()
{
    // Wine's one user is the profile whose folder is this process's USERPROFILE.
    char own[MAX_PATH] = {};
    GetEnvironmentVariableA("USERPROFILE", own, MAX_PATH);
    HKEY list = nullptr;
    const char *profileList = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
    RegOpenKeyExA(HKEY_LOCAL_MACHINE, profileList, 0, KEY_READ, &list);
    std::string found;
    for (DWORD index = 0; list != nullptr; ++index) {
        char sid[256];
        DWORD length = sizeof sid;
        if (RegEnumKeyExA(list, index, sid, &length, nullptr, nullptr, nullptr, nullptr) != 0)
            break;
        char folder[MAX_PATH] = {};
        DWORD size = sizeof folder;
        char expanded[MAX_PATH] = {};
        if (SHGetValueA(list, sid, "ProfileImagePath", nullptr, folder, &size) == 0 &&
            ExpandEnvironmentStringsA(folder, expanded, MAX_PATH) > 0 &&
            lstrcmpiA(expanded, own) == 0)
            found = sid;
    }
    if (list != nullptr)
        RegCloseKey(list);
    return found;
}

}  // namespace

TEST(UserAccount, TheCurrentAccountIsTheProfileOfThisProcessAndNotTheSystem)
{
    std::string own = ProfileListUser();
    ASSERT_FALSE(own.empty()) << "no profile of the prefix is this process's USERPROFILE";
    EXPECT_EQ(own, CurrentAccountSid());
    // Wine runs every program as its one user; a run as the system account cannot be made here.
    EXPECT_FALSE(RunsAsSystemAccount());
}

TEST(UserProfiles, OtherUsersAreTakenWithTheirHivesAndFolders)
{
    HiveContent redirected;
    redirected.userShellFolders = {{"Desktop", "%USERPROFILE%\\Desk"},
                                   {"Start Menu", "%userprofile%\\Menu"},
                                   {"Programs", "%USERPROFILE%\\Menu\\Apps"},
                                   {"AppData", "%USERPROFILE%\\Roaming"},
                                   {"Local AppData", "%USERPROFILE%\\Here"}};
    CTestUser loggedOn(redirected, CTestUser::kHiveLoadedByTest);
    CTestUser away(HiveContent(), CTestUser::kHiveOnDiskOnly);
    ASSERT_TRUE(loggedOn.Ready() && away.Ready());
    std::vector<std::string> before = UsersHiveNames();
    {
        CUserProfiles profiles;
        profiles.Open();
        EXPECT_EQ(nullptr, Find(profiles, CurrentAccountSid()));

        const UserProfile *first = Find(profiles, loggedOn.Sid());
        ASSERT_NE(nullptr, first);
        EXPECT_EQ(loggedOn.Folder(), first->folder);
        EXPECT_EQ(loggedOn.Sid(), first->hiveName);
        EXPECT_FALSE(first->loadedForTheRun);
        EXPECT_EQ(loggedOn.Folder() + "\\Desk", first->desktop);
        EXPECT_EQ(loggedOn.Folder() + "\\Menu", first->startMenu);
        EXPECT_EQ(loggedOn.Folder() + "\\Menu\\Apps", first->programs);
        EXPECT_EQ(loggedOn.Folder() + "\\Roaming", first->appData);
        EXPECT_EQ(loggedOn.Folder() + "\\Here", first->localAppData);

        const UserProfile *second = Find(profiles, away.Sid());
        ASSERT_NE(nullptr, second);
        EXPECT_TRUE(second->loadedForTheRun);
        EXPECT_TRUE(KeyExists(HKEY_USERS, second->hiveName));
        // No shell folder values in that hive: the layout of this Windows below the profile.
        EXPECT_EQ(away.Folder() + "\\Desktop", second->desktop);
        EXPECT_EQ(away.Folder() + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu",
                  second->startMenu);
        EXPECT_EQ(second->startMenu + "\\Programs", second->programs);
        // A profile that names no application data has none to be resolved.
        EXPECT_EQ("", second->appData);
        EXPECT_EQ("", second->localAppData);
    }
    // The hive loaded for the run is gone, the logged-on user's stays loaded.
    EXPECT_EQ(before, UsersHiveNames());
    EXPECT_FALSE(HasTemporaryHive());
}

TEST(UserProfiles, ServiceAccountsAndProfilesWithoutAHiveAreLeftOut)
{
    CTestUser junk(HiveContent(), CTestUser::kHiveFileJunk);
    CTestUser missing(HiveContent(), CTestUser::kHiveFileMissing);
    CTestUser good(HiveContent(), CTestUser::kHiveOnDiskOnly);
    ASSERT_TRUE(junk.Ready() && missing.Ready() && good.Ready());
    // The service accounts, as Windows lists them, with folders that do hold a hive.
    const char *const services[] = {"S-1-5-18", "S-1-5-19", "S-1-5-20"};
    std::string list = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\";
    std::vector<std::string> added;
    for (const char *service : services) {
        if (KeyExists(HKEY_LOCAL_MACHINE, list + service))
            continue;
        std::string folder = good.Folder();
        SHSetValueA(HKEY_LOCAL_MACHINE, (list + service).c_str(), "ProfileImagePath", REG_SZ,
                    folder.c_str(), static_cast<DWORD>(folder.size() + 1));
        added.push_back(list + service);
    }
    testsupport::TraceCapture trace;
    {
        CUserProfiles profiles;
        profiles.Open();
        for (const char *service : services)
            EXPECT_EQ(nullptr, Find(profiles, service)) << service;
        EXPECT_EQ(nullptr, Find(profiles, junk.Sid()));
        EXPECT_EQ(nullptr, Find(profiles, missing.Sid()));
        EXPECT_NE(nullptr, Find(profiles, good.Sid()));
    }
    for (const std::string &key : added)
        SHDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
    EXPECT_FALSE(HasTemporaryHive());
    bool loggedJunk = false;
    for (const std::string &line : trace.Lines())
        loggedJunk = loggedJunk || (line.find("Could not load the hive") != std::string::npos &&
                                    line.find(junk.Sid()) != std::string::npos);
    EXPECT_TRUE(loggedJunk);
}

// HKCU and the user folder keywords name the other user's while a profile is set, and the
// account's own again afterwards; the twin of the account's own survives.
TEST(UserProfiles, ItemsForAUserActOnThatUsersHiveAndFolders)
{
    std::string product = "Software\\" + UniqueName("UninstallAcme");
    HiveContent content;
    content.keys = {product + "\\Settings=theirs"};
    CTestUser loggedOn(content, CTestUser::kHiveLoadedByTest);
    CTestUser away(content, CTestUser::kHiveOnDiskOnly);
    ASSERT_TRUE(loggedOn.Ready() && away.Ready());
    HKEY own = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, (product + "\\Settings").c_str(),
                                             0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &own,
                                             nullptr));
    RegCloseKey(own);

    CUserProfiles profiles;
    profiles.Open();
    CUninstallOperations operations;
    for (const CTestUser *user : {&loggedOn, &away}) {
        const UserProfile *profile = Find(profiles, user->Sid());
        ASSERT_NE(nullptr, profile);
        operations.userProfile = profile;
        std::string desktop;
        EXPECT_EQ(kResultDone, operations.GetSpecialFolder("desktop_folder", desktop));
        EXPECT_EQ(profile->desktop, desktop);
        // Neither hive names application data: for them the keyword stays unresolved.
        std::string appData = "left over";
        EXPECT_EQ(kResultShellFolderUnavailable, operations.GetSpecialFolder("app_data", appData));
        EXPECT_EQ("", appData);
        OperationRequest value;
        value.first = "HKCU\\" + product + "\\Settings";
        value.second = "Folder";
        EXPECT_EQ(kResultDone, operations.ExecuteOperation("del_regvalue", value));
        OperationRequest key;
        key.first = "HKEY_CURRENT_USER\\" + product;
        EXPECT_EQ(kResultDone, operations.ExecuteOperation("del_regkey", key));
        operations.userProfile = nullptr;
        EXPECT_FALSE(KeyExists(HKEY_USERS, profile->hiveName + "\\" + product)) << user->Sid();
    }
    std::string desktop;
    operations.GetSpecialFolder("desktop_folder", desktop);
    EXPECT_NE(Find(profiles, loggedOn.Sid())->desktop, desktop);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, product + "\\Settings"));
    SHDeleteKeyA(HKEY_CURRENT_USER, product.c_str());
}

TEST(UserProfiles, TheWholeHiveOfAUserIsRefused)
{
    CTestUser loggedOn(HiveContent{{"Software\\Kept"}, {}}, CTestUser::kHiveLoadedByTest);
    ASSERT_TRUE(loggedOn.Ready());
    CUserProfiles profiles;
    profiles.Open();
    CUninstallOperations operations;
    operations.userProfile = Find(profiles, loggedOn.Sid());
    ASSERT_NE(nullptr, operations.userProfile);
    OperationRequest key;
    key.first = "HKCU\\";
    EXPECT_EQ(kResultRegPathIsRoot, operations.ExecuteOperation("del_regkey", key));
    operations.userProfile = nullptr;
    EXPECT_TRUE(KeyExists(HKEY_USERS, loggedOn.HivePath("Software\\Kept")));
}

TEST(ProfileFolders, UserProfileIsReplacedInAnyCaseAndOtherVariablesExpand)
{
    char windows[MAX_PATH] = {};
    GetEnvironmentVariableA("SystemRoot", windows, MAX_PATH);
    struct ExpandCase {
        const char *text;
        std::string expanded;
    };
    const ExpandCase cases[] = {
        {"%USERPROFILE%\\Desktop", "C:\\users\\someone\\Desktop"},
        {"%UserProfile%\\a\\%userprofile%", "C:\\users\\someone\\a\\C:\\users\\someone"},
        {"%SystemRoot%\\x", std::string(windows) + "\\x"},
        {"D:\\Fixed", "D:\\Fixed"},
    };
    for (const ExpandCase &c : cases)
        EXPECT_EQ(c.expanded, ExpandForProfile(c.text, "C:\\users\\someone")) << c.text;
}

// A hive a killed run left loaded under its temporary name goes at the next run's start; one
// loaded by a process that still runs (this one, here) stays, as does every other name.
TEST(AbandonedHives, AreUnloadedWhileTheLiveLoadersStay)
{
    testsupport::ScratchFolder scratch("abandoned-hives");
    const std::string scratchKey = "Software\\" + UniqueName("HiveSource");
    HKEY source = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, scratchKey.c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &source, nullptr),
              ERROR_SUCCESS);
    CTokenPrivilege backup("SeBackupPrivilege");
    CTokenPrivilege restore("SeRestorePrivilege");
    backup.Enable();
    restore.Enable();
    // No process has the largest id a name can hold.
    const std::string names[] = {
        "UninstallTool_4294967280_1",
        "UninstallTool_" + std::to_string(GetCurrentProcessId()) + "_77",
        UniqueName("OtherTool") + "_4294967280_1",
    };
    for (size_t index = 0; index < 3; ++index) {
        std::string file = scratch / ("hive" + std::to_string(index));
        ASSERT_EQ(RegSaveKeyA(source, file.c_str(), nullptr), ERROR_SUCCESS);
        ASSERT_EQ(RegLoadKeyA(HKEY_USERS, names[index].c_str(), file.c_str()), ERROR_SUCCESS)
            << names[index];
    }
    RegCloseKey(source);
    SHDeleteKeyA(HKEY_CURRENT_USER, scratchKey.c_str());

    EXPECT_EQ(UnloadAbandonedHives(), 1u);
    std::vector<std::string> left = UsersHiveNames();
    auto holds = [&left](const std::string &name) {
        return std::find(left.begin(), left.end(), name) != left.end();
    };
    EXPECT_FALSE(holds(names[0]));
    EXPECT_TRUE(holds(names[1]));
    EXPECT_TRUE(holds(names[2]));
    for (size_t index = 1; index < 3; ++index)
        EXPECT_EQ(RegUnLoadKeyA(HKEY_USERS, names[index].c_str()), ERROR_SUCCESS);
}
