// A user's desktop and start menu, read from that user's hive, are used only inside that user's
// profile or where a policy could have redirected them: a hive naming Program Files, the
// Windows folder or another user's menu gets its user's items refused, with the folders there
// untouched; a sound user's and a redirected user's items still act.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "UninstallOperations.h"
#include "UserProfileFixture.h"
#include "UserProfiles.h"

using testsupport::CTestUser;
using testsupport::Exists;
using testsupport::HiveContent;
using testsupport::RemoveTree;
using testsupport::TraceCapture;
using testsupport::UniqueName;
using testsupport::WriteFile;

namespace {

std::string ShellFolder(int csidl)
{
    char path[MAX_PATH] = {};
    return SUCCEEDED(SHGetFolderPathA(nullptr, csidl, nullptr, 0, path)) ? path : "";
}

const UserProfile *Find(const CUserProfiles &profiles, const std::string &sid)
{
    for (const UserProfile &profile : profiles.Profiles())
        if (profile.sid == sid)
            return &profile;
    return nullptr;
}

struct UserFolderCase {
    std::string what;
    std::string valueName;  // the shell folder the hive names
    std::string value;      // what it names there; empty for the default layout
    std::string keyword;
    bool refused;
};

// The folder the keyword stands for, for that user, made with a folder of a product's in it.
std::string MadeFolderFor(CUninstallOperations &operations, const UserFolderCase &c,
                          const std::string &name)
{
    std::string folder;
    if (operations.GetSpecialFolder(c.keyword.c_str(), folder) != kResultDone)
        return std::string();
    SHCreateDirectoryExA(nullptr, (folder + "\\" + name).c_str(), nullptr);
    WriteFile(folder + "\\" + name + "\\kept.txt", "x");
    return folder;
}

TEST(UserFolders, AUsersFolderOutsideTheProfileRefusesThatUsersItems)
{
    CTestUser neighbour(HiveContent(), CTestUser::kHiveOnDiskOnly);
    ASSERT_TRUE(neighbour.Ready());
    const std::string redirected = "C:\\" + UniqueName("Redirected") + "\\Desktop";
    const std::vector<UserFolderCase> cases = {
        {"Program Files as the start menu", "Start Menu", ShellFolder(CSIDL_PROGRAM_FILES),
         "start_menu", true},
        {"the Windows folder as the desktop", "Desktop", "%SystemRoot%", "desktop_folder", true},
        {"another user's menu as the programs", "Programs",
         neighbour.Folder() + "\\Start Menu\\Programs", "start_menu_programs", true},
        {"the profile itself as the desktop", "Desktop", "%USERPROFILE%", "desktop_folder", true},
        {"the default layout", "", "", "start_menu_programs", false},
        {"a desktop a policy redirected", "Desktop", redirected, "desktop_folder", false},
    };
    for (const UserFolderCase &c : cases) {
        SCOPED_TRACE(c.what);
        HiveContent content;
        if (!c.valueName.empty())
            content.userShellFolders = {{c.valueName, c.value}};
        CTestUser user(content, CTestUser::kHiveOnDiskOnly);
        ASSERT_TRUE(user.Ready());
        CUserProfiles profiles;
        profiles.Open();
        CUninstallOperations operations;
        operations.userProfile = Find(profiles, user.Sid());
        ASSERT_NE(nullptr, operations.userProfile);
        const std::string name = UniqueName("Corvantis");
        const std::string folder = MadeFolderFor(operations, c, name);
        ASSERT_FALSE(folder.empty());

        OperationRequest item;
        item.first = name;
        item.second = c.keyword;
        TraceCapture trace;
        int result = operations.ExecuteOperation("del_folder", item);
        if (c.refused) {
            EXPECT_EQ(kResultProtectedFolder, result);
            EXPECT_TRUE(Exists(folder + "\\" + name + "\\kept.txt"));
            const std::string opening = "Refusing to use " + folder + " for " + c.keyword +
                                        ": the folder " + folder;
            std::vector<std::string> lines = trace.Lines();
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string &line) {
                return line.compare(0, opening.size(), opening) == 0 &&
                       line.find("lies outside the profile") != std::string::npos;
            })) << (lines.empty() ? std::string() : lines.back());
            RemoveTree(folder + "\\" + name);
        } else {
            EXPECT_EQ(kResultDone, result);
            EXPECT_FALSE(Exists(folder + "\\" + name));
        }
    }
    RemoveTree(redirected.substr(0, redirected.find_last_of('\\')));
}

}  // namespace
