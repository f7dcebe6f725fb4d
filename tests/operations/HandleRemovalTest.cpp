// Removal through handles: a folder swapped for a link from outside in the middle of a walk is
// never followed, names the code page cannot hold go like any other, and device names are
// refused as items.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "EngineHarness.h"
#include "TestSupport.h"
#include "UninstallOperations.h"
#include "UserProfileFixture.h"
#include "UserProfiles.h"

using enginetest::CRecordingEngine;
using testsupport::CTestUser;
using testsupport::Exists;
using testsupport::HiveContent;
using testsupport::kSwapFolder;
using testsupport::MakeFolder;
using testsupport::SwapFromHost;
using testsupport::ScratchFolder;
using testsupport::WriteFile;

namespace {

std::string Documents(int folderId)
{
    char path[MAX_PATH] = {};
    return SUCCEEDED(SHGetFolderPathA(nullptr, folderId | CSIDL_FLAG_CREATE, nullptr, 0, path))
               ? path
               : "";
}

// Swaps the sibling not yet walked for a link as soon as the walk is about to remove the first
// file of the other one: the link is in place while that large sibling is being emptied.
class CSwapMidWalk : public IItemObserver {
public:
    CSwapMidWalk(const std::string &first, const std::string &second, const std::string &target)
        : first_(first), second_(second), target_(target)
    {
    }
    void OnAboutToRemove(const RemovalTarget &target) override
    {
        if (!swapped_.empty() || target.kind != kTargetFile)
            return;
        bool inFirst = target.path.compare(0, first_.size() + 1, first_ + "\\") == 0;
        bool inSecond = target.path.compare(0, second_.size() + 1, second_ + "\\") == 0;
        if (!inFirst && !inSecond)
            return;
        swapped_ = inFirst ? second_ : first_;
        made_ = SwapFromHost(swapped_, target_);
    }
    const std::string &Swapped() const { return swapped_; }
    bool Made() const { return made_; }

private:
    std::string first_, second_, target_;
    std::string swapped_;
    bool made_ = false;
};

void FillFolder(const std::string &folder, int files)
{
    MakeFolder(folder);
    for (int i = 0; i < files; ++i)
        WriteFile(folder + "\\part" + std::to_string(i) + ".dat", "product");
}

TEST(LinkSwap, AFolderSwappedForALinkWhileASiblingIsEmptiedIsNeverFollowed)
{
    ASSERT_TRUE(Exists(kSwapFolder)) << "run through link-swapper.sh";
    ScratchFolder elsewhere("swap target");
    const struct {
        const char *what;
        std::string target;  // the link's target, holding the decoys
        bool forAnotherUser;
    } cases[] = {
        {"the public documents", Documents(CSIDL_COMMON_DOCUMENTS), false},
        {"a folder outside every protected one", elsewhere.Path(), false},
        {"the running account's documents, from another user's start menu",
         Documents(CSIDL_PERSONAL), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.target.empty());
        const std::string decoys[] = {c.target + "\\decoy.txt",
                                      c.target + "\\decoy folder\\deep.txt"};
        MakeFolder(c.target + "\\decoy folder");
        for (const std::string &decoy : decoys)
            WriteFile(decoy, "not the product's");

        ScratchFolder profile("swap user");
        UserProfile user;
        user.folder = profile.Path();
        user.startMenu = profile / "Start Menu";
        user.programs = user.startMenu + "\\Programs";
        user.desktop = profile / "Desktop";
        MakeFolder(user.startMenu);
        MakeFolder(user.programs);
        ScratchFolder scratch("swap tree");
        std::string tree = c.forAnotherUser ? user.programs + "\\Product" : scratch / "Product";
        MakeFolder(tree);
        FillFolder(tree + "\\one", 1500);
        FillFolder(tree + "\\two", 1500);

        CUninstallOperations operations;
        if (c.forAnotherUser)
            operations.userProfile = &user;
        CSwapMidWalk swap(tree + "\\one", tree + "\\two", c.target);
        operations.AddObserver(&swap);
        operations.DelDir(tree.c_str());
        operations.RemoveObserver(&swap);
        ASSERT_TRUE(swap.Made()) << "the host made no swap";

        for (const std::string &decoy : decoys)
            EXPECT_TRUE(Exists(decoy)) << decoy;
        // The sibling walked went; the link stays, and the folder that holds it.
        std::string walked = swap.Swapped() == tree + "\\one" ? tree + "\\two" : tree + "\\one";
        EXPECT_FALSE(Exists(walked));
        EXPECT_TRUE(Exists(tree));
        EXPECT_EQ(0, operations.restartNeeded);
        EXPECT_TRUE(SwapFromHost(swap.Swapped(), ""));
        DeleteFileA(decoys[0].c_str());
        DeleteFileA(decoys[1].c_str());
        RemoveDirectoryA((c.target + "\\decoy folder").c_str());
    }
}

// The attack as another user can arm it: his own start menu's product folder, where he may
// put a link, and an administrator's run for every user that then walks it.
TEST(LinkSwap, ARunForEveryUserNeverFollowsALinkArmedInAnotherUsersStartMenu)
{
    ASSERT_TRUE(Exists(kSwapFolder)) << "run through link-swapper.sh";
    CTestUser user(HiveContent(), CTestUser::kHiveLoadedByTest);
    ASSERT_TRUE(user.Ready());
    const std::string documents = Documents(CSIDL_PERSONAL);
    ASSERT_FALSE(documents.empty());
    const std::string decoy = documents + "\\kept by the administrator.txt";
    WriteFile(decoy, "not the product's");
    ASSERT_TRUE(Exists(decoy)) << decoy;
    const std::string product = testsupport::UniqueName("SwapProduct");
    const std::string tree = user.Folder() +
                             "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\" +
                             product;
    ASSERT_EQ(ERROR_SUCCESS, SHCreateDirectoryExA(nullptr, tree.c_str(), nullptr));
    FillFolder(tree + "\\one", 1500);
    FillFolder(tree + "\\two", 1500);

    CUserProfiles profiles;
    profiles.Open();
    CRecordingEngine run;
    std::string item =
        testsupport::Element("folder", {{"name", product}, {"path", "start_menu_programs"}});
    ASSERT_EQ(1, run.Load(testsupport::OneVersionScript(
                     testsupport::Sections({{"special_folders", item}}))))
        << run.engine.GetErrorText();
    run.engine.otherUsers = &profiles.Profiles();
    CSwapMidWalk swap(tree + "\\one", tree + "\\two", documents);
    run.engine.operations.AddObserver(&swap);
    run.RunAndUnload();
    run.engine.operations.RemoveObserver(&swap);
    ASSERT_TRUE(swap.Made()) << "the host made no swap";

    EXPECT_TRUE(Exists(decoy));
    EXPECT_TRUE(Exists(documents));
    std::string walked = swap.Swapped() == tree + "\\one" ? tree + "\\two" : tree + "\\one";
    EXPECT_FALSE(Exists(walked));
    EXPECT_TRUE(SwapFromHost(swap.Swapped(), ""));
    testsupport::RemoveTree(tree);
    DeleteFileA(decoy.c_str());
}

// A shortcut search through a start menu: the subfolder not yet searched is swapped for a link
// to a folder holding a shortcut to the product's program while its large sibling is searched.
TEST(LinkSwap, AShortcutSearchNeverEntersAFolderSwappedForALinkMidSearch)
{
    ASSERT_TRUE(Exists(kSwapFolder)) << "run through link-swapper.sh";
    ScratchFolder elsewhere("shortcut swap target");
    const struct {
        const char *what;
        std::string target;
    } cases[] = {
        {"the public documents", Documents(CSIDL_COMMON_DOCUMENTS)},
        {"a folder outside every protected one", elsewhere.Path()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.target.empty());
        ScratchFolder scratch("shortcut swap");
        const std::string program = scratch / "Product\\product.exe";
        MakeFolder(scratch / "Product");
        WriteFile(program, "program");
        const std::string decoy = c.target + "\\decoy.lnk";
        ASSERT_TRUE(testsupport::MakeShortcut(decoy, program));

        std::string tree = scratch / "Start Menu\\Programs\\Product";
        MakeFolder(scratch / "Start Menu");
        MakeFolder(scratch / "Start Menu\\Programs");
        MakeFolder(tree);
        const std::string model = scratch / "model.lnk";
        ASSERT_TRUE(testsupport::MakeShortcut(model, program));
        for (const char *sibling : {"\\one", "\\two"}) {
            MakeFolder(tree + sibling);
            for (int i = 0; i < 300; ++i) {
                std::string copy = tree + sibling + "\\part" + std::to_string(i) + ".lnk";
                ASSERT_TRUE(CopyFileA(model.c_str(), copy.c_str(), FALSE)) << copy;
            }
        }

        CUninstallOperations operations;
        CSwapMidWalk swap(tree + "\\one", tree + "\\two", c.target);
        operations.AddObserver(&swap);
        EXPECT_EQ(kResultDone, operations.DelShortcut(tree.c_str(), "product.exe", 0));
        operations.RemoveObserver(&swap);
        ASSERT_TRUE(swap.Made()) << "the host made no swap";

        EXPECT_TRUE(Exists(decoy));
        std::string searched =
            swap.Swapped() == tree + "\\one" ? tree + "\\two" : tree + "\\one";
        EXPECT_FALSE(Exists(searched + "\\part0.lnk"));
        EXPECT_FALSE(Exists(searched + "\\part299.lnk"));
        // What the link replaced was never searched either.
        EXPECT_TRUE(Exists(swap.Swapped() + ".old\\part0.lnk"));
        EXPECT_TRUE(Exists(program));
        EXPECT_EQ(0, operations.restartNeeded);
        EXPECT_TRUE(SwapFromHost(swap.Swapped(), ""));
        DeleteFileA(decoy.c_str());
    }
}

// Names outside code page 1252: the file and the folder are found by the walk and go, however
// the code page would spell them.
TEST(WideNames, NamesTheCodePageCannotHoldGoWithTheirTree)
{
    ScratchFolder scratch("wide names");
    std::string tree = scratch / "tree";
    MakeFolder(tree);
    const std::wstring wideTree = std::wstring(tree.begin(), tree.end());
    const wchar_t *const names[] = {L"\\Mi\x0142osz.txt", L"\\\x0416\x0443\x043a",
                                    L"\\\x0416\x0443\x043a\\\x65e5\x672c.txt"};
    ASSERT_TRUE(CreateDirectoryW((wideTree + names[1]).c_str(), nullptr));
    for (const wchar_t *name : {names[0], names[2]}) {
        HANDLE file = CreateFileW((wideTree + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        CloseHandle(file);
    }
    // A look-alike beside the tree stays.
    WriteFile(scratch / "Milosz.txt", "decoy");

    CUninstallOperations operations;
    EXPECT_EQ(kResultDone, operations.DelDir(tree.c_str()));
    EXPECT_EQ(0, operations.restartNeeded);
    EXPECT_FALSE(Exists(tree));
    EXPECT_TRUE(Exists(scratch / "Milosz.txt"));
}

// The system reads these names as devices in any folder, with any extension.
TEST(DeviceNames, AreRefusedAsItemsAndNeverReportedRemovedOrQueued)
{
    ScratchFolder scratch("devices");
    const std::string folder = scratch.Path();
    const std::string names[] = {"CON", "nul.txt", "Aux", "PRN.log", "COM1", "com9.dll",
                                 "LPT1", "lpt9.txt", "CON .txt", "con\\inner.txt"};
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        std::string path = folder + "\\" + name;
        CUninstallOperations operations;
        testsupport::TraceCapture trace;
        EXPECT_EQ(kResultProtectedFolder, operations.DelFile(path.c_str()));
        EXPECT_EQ(kResultProtectedFolder, operations.DelDir(path.c_str()));
        EXPECT_EQ(kResultProtectedFolder, operations.DelShortcut(path.c_str(), "x.exe", 0));
        EXPECT_EQ(0, operations.restartNeeded);
        bool said = false;
        for (const std::string &line : trace.Lines())
            said = said || line.find(", which the system reads as a device, not a file") !=
                               std::string::npos;
        EXPECT_TRUE(said);
    }
    // Names that only begin like one are files as any other.
    for (const char *name : {"console.txt", "COM10", "nullable.dll", "LPT0.txt"}) {
        std::string path = folder + "\\" + name;
        WriteFile(path, "product");
        CUninstallOperations operations;
        EXPECT_EQ(kResultDone, operations.DelFile(path.c_str())) << name;
        EXPECT_FALSE(Exists(path)) << name;
    }
}

}  // namespace
