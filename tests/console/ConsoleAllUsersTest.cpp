// The delivered console's run and preview for every user: two other users with the product's
// desktop and start menu shortcuts and HKCU key (one logged on, its hive loaded by the test;
// one whose hive the run loads itself), and a third user with things the script does not name.
// Wine does not write a loaded hive back to its file, so the key of the user whose hive the run
// loads is seen through the preview, and the hive is seen gone from HKEY_USERS afterwards.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <memory>
#include <string>
#include <vector>

#include "ConsoleProgram.h"
#include "ScriptBuilder.h"
#include "TestSupport.h"
#include "UserProfileFixture.h"

using consoletest::ConsoleResult;
using consoletest::RunConsole;
using testsupport::CTestUser;
using testsupport::Exists;
using testsupport::HiveContent;
using testsupport::ScratchFolder;
using testsupport::UniqueName;

using testsupport::KeyExists;

namespace {

bool Holds(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

std::string OwnFolder(int csidl)
{
    char path[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, csidl, nullptr, 0, path);
    return path;
}

// The folder with every folder above it that is missing.
void MakeFolders(const std::string &path)
{
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    CreateDirectoryA(path.c_str(), nullptr);
}

// The product's shortcuts in one user's desktop and start menu programs folder.
struct Shortcuts {
    std::string desktop;
    std::string programs;
    bool Make(const std::string &desktopFolder, const std::string &programsFolder,
              const std::string &name, const std::string &target)
    {
        MakeFolders(desktopFolder);
        MakeFolders(programsFolder + "\\" + name);
        desktop = desktopFolder + "\\" + name + ".lnk";
        programs = programsFolder + "\\" + name + "\\" + name + ".lnk";
        return testsupport::MakeShortcut(desktop, target) &&
               testsupport::MakeShortcut(programs, target);
    }
    bool Both() const { return Exists(desktop) && Exists(programs); }
    bool Neither() const { return !Exists(desktop) && !Exists(programs); }
};

class ConsoleAllUsers : public ::testing::Test {
protected:
    void SetUp() override
    {
        product_ = UniqueName("AcmeUser");
        target_ = "C:\\" + product_ + "\\acme.exe";
        HiveContent named;
        named.keys = {"Software\\" + product_ + "\\Settings"};
        // The logged-on user keeps the desktop elsewhere: the hive says where.
        named.userShellFolders = {{"Desktop", "%USERPROFILE%\\Elsewhere\\Desk"}};
        HiveContent other;
        other.keys = {"Software\\" + product_ + "Other"};
        loggedOn_.reset(new CTestUser(named, CTestUser::kHiveLoadedByTest));
        away_.reset(new CTestUser(HiveContent{named.keys, {}}, CTestUser::kHiveOnDiskOnly));
        third_.reset(new CTestUser(other, CTestUser::kHiveLoadedByTest));
        ASSERT_TRUE(loggedOn_->Ready() && away_->Ready() && third_->Ready());

        const std::string programs = "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
        ASSERT_TRUE(loggedOnShortcuts_.Make(loggedOn_->Folder() + "\\Elsewhere\\Desk",
                                            loggedOn_->Folder() + programs, product_, target_));
        ASSERT_TRUE(awayShortcuts_.Make(away_->Folder() + "\\Desktop", away_->Folder() + programs,
                                        product_, target_));
        ASSERT_TRUE(thirdShortcuts_.Make(third_->Folder() + "\\Desktop",
                                         third_->Folder() + programs, product_ + "Other",
                                         "C:\\" + product_ + "Other\\other.exe"));
        ASSERT_TRUE(ownShortcuts_.Make(OwnFolder(CSIDL_DESKTOPDIRECTORY), OwnFolder(CSIDL_PROGRAMS),
                                       product_, target_));
        HKEY own = nullptr;
        RegCreateKeyExA(HKEY_CURRENT_USER, ("Software\\" + product_ + "\\Settings").c_str(), 0,
                        nullptr, 0, KEY_ALL_ACCESS, nullptr, &own, nullptr);
        RegCloseKey(own);

        using testsupport::Element;
        using testsupport::Section;
        script_ = folder_ / "config.xml";
        std::string sections =
            Section("shortcuts", "del_shortcut",
                    Element("s", {{"path", ""},
                                  {"target_name", target_},
                                  {"rel_shortcut", "desktop_folder"}}) +
                        Element("s", {{"path", product_},
                                      {"target_name", target_},
                                      {"rel_shortcut", "start_menu_programs"}})) +
            Section("reg_keys", "del_regkey",
                    Element("k", {{"name", "HKCU\\Software\\" + product_}}));
        testsupport::WriteFile(script_, testsupport::OneVersionScript(sections, "", "win_nt",
                                                                      "version1", "Acme"));
    }

    void TearDown() override
    {
        testsupport::RemoveTree(OwnFolder(CSIDL_PROGRAMS) + "\\" + product_);
        DeleteFileA(ownShortcuts_.desktop.c_str());
        SHDeleteKeyA(HKEY_CURRENT_USER, ("Software\\" + product_).c_str());
    }

    std::string KeyOf(const CTestUser &user, const std::string &name) const
    {
        return user.HivePath("Software\\" + name);
    }

    ScratchFolder folder_{"console-all-users"};
    std::string product_;
    std::string target_;
    std::string script_;
    std::unique_ptr<CTestUser> loggedOn_;
    std::unique_ptr<CTestUser> away_;
    std::unique_ptr<CTestUser> third_;
    Shortcuts loggedOnShortcuts_;
    Shortcuts awayShortcuts_;
    Shortcuts thirdShortcuts_;
    Shortcuts ownShortcuts_;
};

}  // namespace

TEST_F(ConsoleAllUsers, WithoutTheOptionOnlyTheCurrentAccountsItemsGo)
{
    ConsoleResult run = RunConsole({"run", script_});
    EXPECT_EQ(0u, run.exitCode) << run.out << run.err;
    EXPECT_TRUE(ownShortcuts_.Neither());
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\" + product_));
    EXPECT_TRUE(loggedOnShortcuts_.Both());
    EXPECT_TRUE(awayShortcuts_.Both());
    EXPECT_TRUE(KeyExists(HKEY_USERS, KeyOf(*loggedOn_, product_)));
    EXPECT_FALSE(testsupport::ToolHiveLeftLoaded());
    // Not the system account (Wine has none to run as): no note.
    EXPECT_FALSE(Holds(run.out, "Note: this ran as the system account")) << run.out;
}

TEST_F(ConsoleAllUsers, PreviewNamesEveryUsersItemsAndChangesNothing)
{
    ConsoleResult preview = RunConsole({"preview", script_, "--all-users"});
    EXPECT_EQ(0u, preview.exitCode) << preview.err;
    EXPECT_TRUE(Holds(preview.out, "User profile " + away_->Sid() + ": " + away_->Folder() +
                                       ", hive HKU\\UninstallTool_"))
        << preview.out;
    EXPECT_TRUE(Holds(preview.out, "(loaded for the preview)\n")) << preview.out;
    for (const Shortcuts *shortcuts : {&loggedOnShortcuts_, &awayShortcuts_, &ownShortcuts_}) {
        for (const std::string &shortcut : {shortcuts->desktop, shortcuts->programs})
            EXPECT_TRUE(
                Holds(preview.out, "\t\tremoved: shortcut " + shortcut + " (to " + target_ + ")"))
                << shortcut << "\n"
                << preview.out;
    }
    EXPECT_FALSE(Holds(preview.out, thirdShortcuts_.desktop)) << preview.out;
    // One key line per user: the account's own, then every other user's, the one whose hive the
    // preview loaded itself among them; the third user has no such key.
    std::string key = "key HKCU\\Software\\" + product_;
    for (const std::string &line :
         {"\tremoved: " + key + "\n", "\tremoved: " + key + " for user " + loggedOn_->Sid() + "\n",
          "\tremoved: " + key + " for user " + away_->Sid() + "\n",
          "\tnot found: " + key + " for user " + third_->Sid() + "\n"})
        EXPECT_TRUE(Holds(preview.out, line)) << line << preview.out;
    EXPECT_TRUE(ownShortcuts_.Both() && loggedOnShortcuts_.Both() && awayShortcuts_.Both());
    EXPECT_TRUE(KeyExists(HKEY_USERS, KeyOf(*loggedOn_, product_)));
    EXPECT_FALSE(testsupport::ToolHiveLeftLoaded());
}

TEST_F(ConsoleAllUsers, RunRemovesEveryUsersItemsAndNothingTheScriptDoesNotName)
{
    std::vector<std::string> hivesBefore = testsupport::UsersHiveNames();
    ConsoleResult run = RunConsole({"run", script_, "--all-users"});
    EXPECT_EQ(0u, run.exitCode) << run.out << run.err;
    EXPECT_TRUE(ownShortcuts_.Neither());
    EXPECT_TRUE(loggedOnShortcuts_.Neither());
    EXPECT_TRUE(awayShortcuts_.Neither());
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\" + product_));
    EXPECT_FALSE(KeyExists(HKEY_USERS, KeyOf(*loggedOn_, product_)));
    // The third user's own things stay, and so does every loaded hive; the one the run loaded
    // is unloaded again.
    EXPECT_TRUE(thirdShortcuts_.Both());
    EXPECT_TRUE(KeyExists(HKEY_USERS, KeyOf(*third_, product_ + "Other")));
    EXPECT_EQ(hivesBefore, testsupport::UsersHiveNames());
    EXPECT_FALSE(testsupport::ToolHiveLeftLoaded());
}

// A run that stops at once, on a script without versions, still unloads the hive it loaded.
TEST_F(ConsoleAllUsers, AHiveLoadedForARunThatStopsIsUnloadedToo)
{
    std::string broken = folder_ / "broken.xml";
    testsupport::WriteFile(broken, "<product><uninstall_information/></product>");
    std::vector<std::string> hivesBefore = testsupport::UsersHiveNames();
    std::string log = folder_ / "run.log";
    ConsoleResult run = RunConsole({"run", broken, "--all-users", "--log", log});
    EXPECT_EQ(1u, run.exitCode) << run.out << run.err;
    // Loaded for the run, then unloaded once the run had stopped.
    std::string written = testsupport::ReadFile(log);
    EXPECT_TRUE(Holds(written, "Profile " + away_->Sid() + ": ")) << written;
    EXPECT_TRUE(Holds(written, "(loaded for the run)")) << written;
    EXPECT_TRUE(
        Holds(written, "Unloaded the hive of " + away_->Sid() + " from HKU\\UninstallTool_"))
        << written;
    EXPECT_EQ(hivesBefore, testsupport::UsersHiveNames());
    EXPECT_FALSE(testsupport::ToolHiveLeftLoaded());
    EXPECT_TRUE(awayShortcuts_.Both());
}
