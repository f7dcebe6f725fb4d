// Which items of a run are a user's own (HKCU, the user's desktop and start menu keywords), how
// often each reaches the dispatcher with and without other users, and that a run without them
// still tells that it met such items.
#include <gtest/gtest.h>

#include "AsciiCase.h"
#include "EngineHarness.h"
#include "UserProfileFixture.h"

using namespace enginetest;
using testsupport::CTestUser;
using testsupport::HiveContent;

namespace {

using testsupport::Element;
using testsupport::XmlAttribute;

struct PerUserCase {
    const char *what;
    const char *section;
    const char *opCode;
    std::vector<XmlAttribute> item;
    bool userScoped;
};

const PerUserCase kCases[] = {
    {"CurrentUserKey", "reg_keys", "del_regkey", {{"name", "HKCU\\Software\\PerUserA"}}, true},
    {"CurrentUserLongName", "reg_keys", "del_regkey",
     {{"name", "HKEY_CURRENT_USER\\Software\\PerUserB"}}, true},
    {"MachineKey", "reg_keys", "del_regkey", {{"name", "HKLM\\Software\\PerUserC"}}, false},
    {"CurrentUserValue", "reg_values", "del_regvalue",
     {{"key_path", "HKCU\\Software\\PerUserD"}, {"name", "x"}}, true},
    {"DesktopFile", "special_files", "del_file",
     {{"name", "PerUserE.txt"}, {"path", "desktop_folder"}}, true},
    {"StartMenuInAnyCase", "special_folders", "del_folder",
     {{"name", "PerUserF"}, {"path", "START_MENU"}}, true},
    {"AppDataFolder", "special_folders", "del_folder",
     {{"name", "PerUserJ"}, {"path", "app_data"}}, true},
    {"LocalAppDataFile", "special_files", "del_file",
     {{"name", "PerUserK.txt"}, {"path", "Local_App_Data"}}, true},
    {"CommonAppDataFolder", "special_folders", "del_folder",
     {{"name", "PerUserL"}, {"path", "common_app_data"}}, false},
    {"CommonDesktopFile", "special_files", "del_file",
     {{"name", "PerUserG.txt"}, {"path", "common_desktop"}}, false},
    {"ShortcutInProgramsFolder", "shortcuts", "del_shortcut",
     {{"path", "PerUserH.lnk"}, {"target_name", "x.exe"}, {"rel_shortcut", "start_menu_programs"}},
     true},
    {"ShortcutTargetOnDesktop", "shortcuts", "del_shortcut",
     {{"path", "C:\\PerUserI.lnk"}, {"target_name", "x.exe"}, {"rel_target", "desktop_folder"}},
     true},
    // The keyword's text as a plain name, not as a keyword: nobody's own.
    {"KeywordAsAName", "special_files", "del_file", {{"name", "desktop_folder"}, {"path", ""}},
     false},
    {"ProcessNamedLikeAKeyword", "kill_processes", "kill_process",
     {{"target_name", "desktop_folder"}}, false},
};

std::string Script(const PerUserCase &c)
{
    return testsupport::OneVersionScript(
        testsupport::Section(c.section, c.opCode, Element("item", c.item)));
}

// The dispatcher's closing lines of the items, and the lines that open an item for a user.
void CountLines(const testsupport::TraceCapture &trace, int &dispatched, int &forUser)
{
    static const char *const kPrefixes[] = {"DelFile ",     "DelDir ",     "DelShortcut ",
                                            "DelRegKey ",   "DelRegValue ",
                                            "Calling kill process for "};
    dispatched = 0;
    forUser = 0;
    for (const std::string &line : trace.Lines()) {
        for (const char *prefix : kPrefixes)
            if (line.compare(0, strlen(prefix), prefix) == 0)
                ++dispatched;
        if (line.compare(0, 13, "For the user ") == 0)
            ++forUser;
    }
}

class PerUserItems : public ::testing::TestWithParam<PerUserCase> {};

// The users an item below the keyword reaches: a profile that names no application data has
// none, and the item is dropped for that user.
size_t UsersWithTheFolder(const std::vector<UserProfile> &profiles, const PerUserCase &c)
{
    size_t count = 0;
    for (const UserProfile &profile : profiles) {
        bool has = true;
        for (const XmlAttribute &attribute : c.item)
            if (AsciiLowered(attribute.value) == "app_data")
                has = !profile.appData.empty();
            else if (AsciiLowered(attribute.value) == "local_app_data")
                has = !profile.localAppData.empty();
        count += has ? 1 : 0;
    }
    return count;
}

}  // namespace

TEST_P(PerUserItems, ActOncePerUserWhenTheyAreAUsersOwn)
{
    const PerUserCase &c = GetParam();
    HiveContent withData;
    withData.userShellFolders = {{"AppData", "%USERPROFILE%\\Roaming"},
                                 {"Local AppData", "%USERPROFILE%\\Local"}};
    CTestUser other(withData, CTestUser::kHiveLoadedByTest);
    // A second user whose profile names no application data.
    CTestUser without(HiveContent(), CTestUser::kHiveLoadedByTest);
    ASSERT_TRUE(other.Ready() && without.Ready());
    CUserProfiles profiles;
    profiles.Open();
    ASSERT_FALSE(profiles.Profiles().empty());
    size_t users = profiles.Profiles().size();
    size_t reached = UsersWithTheFolder(profiles.Profiles(), c);
    ASSERT_GE(reached, 1u);

    for (bool allUsers : {false, true}) {
        CRecordingEngine recording;
        ASSERT_TRUE(recording.Load(Script(c)));
        recording.engine.otherUsers = allUsers ? &profiles.Profiles() : nullptr;
        testsupport::TraceCapture trace;
        recording.RunAndUnload();
        int dispatched = 0;
        int forUser = 0;
        CountLines(trace, dispatched, forUser);
        size_t expected = c.userScoped && allUsers ? 1 + reached : 1;
        EXPECT_EQ(expected, static_cast<size_t>(dispatched)) << (allUsers ? "all users" : "one");
        EXPECT_EQ(c.userScoped && allUsers ? users : 0, static_cast<size_t>(forUser));
        // Told whether or not other users were given: a run as the system account needs it.
        EXPECT_EQ(c.userScoped, recording.engine.userScopedItemsMet);
        EXPECT_EQ(nullptr, recording.engine.operations.userProfile);
    }
}

INSTANTIATE_TEST_SUITE_P(Items, PerUserItems, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PerUserCase> &testInfo) {
                             return std::string(testInfo.param.what);
                         });
