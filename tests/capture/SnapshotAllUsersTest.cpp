// The delivered console's snapshot for every user: each other profile's hive walked below its
// SID, whether it was loaded already or the snapshot loaded it, the users named in the header,
// and no hive left loaded afterwards, after a refusal as after a snapshot.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ConsoleProgram.h"
#include "TestSupport.h"
#include "UserProfileFixture.h"

using consoletest::ConsoleResult;
using consoletest::RunConsole;
using testsupport::CTestUser;
using testsupport::HiveContent;
using testsupport::ScratchFolder;
using testsupport::UniqueName;

namespace {

bool Holds(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

class SnapshotAllUsers : public ::testing::Test {
protected:
    void SetUp() override
    {
        product_ = UniqueName("SnapUser");
        HiveContent content;
        content.keys = {"Software\\" + product_ + "\\Settings"};
        loggedOn_.reset(new CTestUser(content, CTestUser::kHiveLoadedByTest));
        away_.reset(new CTestUser(content, CTestUser::kHiveOnDiskOnly));
        ASSERT_TRUE(loggedOn_->Ready() && away_->Ready());
    }

    ScratchFolder folder_{"snapshot-all-users"};
    std::string product_;
    std::unique_ptr<CTestUser> loggedOn_;
    std::unique_ptr<CTestUser> away_;
};

}  // namespace

TEST_F(SnapshotAllUsers, EveryProfilesHiveIsWalkedBelowItsSidAndUnloadedAfterwards)
{
    ConsoleResult snapshot = RunConsole({"snapshot", folder_ / "all.snap", "--all-users"});
    ASSERT_EQ(0u, snapshot.exitCode) << snapshot.out << snapshot.err;
    EXPECT_TRUE(Holds(snapshot.out, " other user profiles recorded")) << snapshot.out;
    std::string text = testsupport::ReadFile(folder_ / "all.snap");
    for (const CTestUser *user : {loggedOn_.get(), away_.get()}) {
        EXPECT_TRUE(Holds(text, "\nuser\t" + user->Sid() + "\t" + user->Folder() + "\t")) << user->Sid();
        EXPECT_TRUE(Holds(text, "\nreg\tHKU\\" + user->Sid() + "\\Software\\" + product_ +
                                    "\\Settings\t\tkey\n"))
            << user->Sid();
    }
    // The name a hive was loaded under changes from one snapshot to the next: never written.
    EXPECT_FALSE(Holds(text, "UninstallTool_"));
    EXPECT_FALSE(testsupport::ToolHiveLeftLoaded());

    // Without the option, the snapshot is the account's own, as before.
    ConsoleResult own = RunConsole({"snapshot", folder_ / "own.snap"});
    ASSERT_EQ(0u, own.exitCode) << own.err;
    std::string ownText = testsupport::ReadFile(folder_ / "own.snap");
    EXPECT_FALSE(Holds(ownText, "\nuser\t"));
    EXPECT_FALSE(Holds(ownText, "\nreg\tHKU\\"));
}

TEST_F(SnapshotAllUsers, ARefusedOutputLoadsNoHiveAndKeepsNothing)
{
    std::string out = folder_ / "missing\\all.snap";
    ConsoleResult snapshot = RunConsole({"snapshot", out, "--all-users"});
    EXPECT_EQ(1u, snapshot.exitCode);
    EXPECT_TRUE(Holds(snapshot.err, "cannot write the snapshot")) << snapshot.err;
    EXPECT_FALSE(testsupport::Exists(out));
    EXPECT_FALSE(testsupport::ToolHiveLeftLoaded());
}
