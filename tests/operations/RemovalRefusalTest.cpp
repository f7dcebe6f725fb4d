// An observer that keeps what it is asked about: each primitive leaves that target as it was,
// queues nothing for it, and reports it failed with the observer's reason.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RestartQueue.h"
#include "TestSupport.h"
#include "UninstallOperations.h"

namespace {

using testsupport::Exists;
using testsupport::ScratchFolder;
using testsupport::UniqueName;
using testsupport::WriteFile;

const char kKept[] = "kept by the test";

// Keeps every target it is asked about and remembers what it kept.
class CKeeper : public IItemObserver {
public:
    explicit CKeeper(CUninstallOperations &operations) : operations_(operations)
    {
        operations_.AddObserver(this);
    }
    ~CKeeper() override { operations_.RemoveObserver(this); }
    CKeeper(const CKeeper &) = delete;
    CKeeper &operator=(const CKeeper &) = delete;

    bool AllowRemoval(const RemovalTarget &target, std::string &reason) override
    {
        kept.push_back(target.path);
        reason = kKept;
        return false;
    }
    void OnItem(const ItemReport &report) override { items.push_back(report); }

    std::vector<std::string> kept;
    std::vector<ItemReport> items;

private:
    CUninstallOperations &operations_;
};

struct World {
    World()
        : folder("removal-refused"),
          keyPath("HKCU\\Software\\" + UniqueName("RemovalRefused")),
          key(HKEY_CURRENT_USER, keyPath.substr(5))
    {
        WriteFile(folder / "file.dll", "x");
        testsupport::MakeFolder(folder / "tree");
        WriteFile(folder / "tree\\inner.dll", "x");
        key.SetString("value", "x");
    }
    ScratchFolder folder;
    std::string keyPath;
    testsupport::ScratchKey key;
    // Goes with the key above it.
    testsupport::ScratchKey below{HKEY_CURRENT_USER, keyPath.substr(5) + "\\below"};
};

struct RefusalCase {
    const char *name;
    const char *opCode;
    std::function<OperationRequest(World &)> make;
    int result;
    // How many removals the keeper is asked about.
    size_t asked;
    // Whether the target is still there.
    std::function<bool(World &)> there;
};

class KeptTarget : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(KeptTarget, StaysAndIsReportedFailedWithTheReason)
{
    const RefusalCase &c = GetParam();
    World world;
    CUninstallOperations operations;
    CKeeper keeper(operations);
    OperationRequest request = c.make(world);
    testsupport::TraceCapture trace;
    EXPECT_EQ(operations.ExecuteOperation(c.opCode, request), c.result);
    EXPECT_TRUE(c.there(world));
    EXPECT_EQ(operations.restartNeeded, 0);
    EXPECT_EQ(keeper.kept.size(), c.asked);
    for (const std::string &kept : keeper.kept)
        EXPECT_TRUE(trace.Contains("Keeping " + kept + ": " + kKept)) << kept;
    ASSERT_EQ(keeper.items.size(), 1u);
    EXPECT_EQ(keeper.items[0].outcome, kOutcomeFailed);
    EXPECT_EQ(keeper.items[0].decisive.reason, kKept);
}

OperationRequest Request(const std::string &first, const std::string &second = "",
                         const std::string &third = "")
{
    OperationRequest request;
    request.first = first;
    request.second = second;
    request.third = third;
    return request;
}

INSTANTIATE_TEST_SUITE_P(
    Primitives, KeptTarget,
    ::testing::Values(
        RefusalCase{"File", "del_file",
                    [](World &w) { return Request(w.folder / "file.dll"); }, kResultNotSaved, 1,
                    [](World &w) { return Exists(w.folder / "file.dll"); }},
        // A marked file would go to the queue without being looked at.
        RefusalCase{"MarkedFile", "del_file",
                    [](World &w) { return Request(w.folder / "#####file.dll"); },
                    kResultNotSaved, 1, [](World &w) { return Exists(w.folder / "file.dll"); }},
        // Every part of the tree is kept, its file and then the folder; nothing is queued.
        RefusalCase{"FolderTree", "del_folder",
                    [](World &w) { return Request(w.folder / "tree"); }, kResultDone, 2,
                    [](World &w) { return Exists(w.folder / "tree\\inner.dll"); }},
        RefusalCase{"Shortcut", "del_shortcut",
                    [](World &w) { return Request(w.folder / "file.dll", "x"); },
                    kResultNotSaved, 1, [](World &w) { return Exists(w.folder / "file.dll"); }},
        RefusalCase{"Key", "del_regkey", [](World &w) { return Request(w.keyPath); },
                    kResultNotSaved, 1,
                    [](World &w) {
                        return testsupport::KeyExists(HKEY_CURRENT_USER,
                                                     w.keyPath.substr(5) + "\\below");
                    }},
        RefusalCase{"Value", "del_regvalue", [](World &w) { return Request(w.keyPath, "value"); },
                    kResultNotSaved, 1,
                    [](World &w) {
                        return testsupport::ValueExists(HKEY_CURRENT_USER, w.keyPath.substr(5),
                                                       "value");
                    }}),
    [](const ::testing::TestParamInfo<RefusalCase> &testInfo) {
        return std::string(testInfo.param.name);
    });

// The win.ini entries every run deletes: a kept one stays and its report says why.
TEST(KeptIniEntry, StaysAndIsReportedFailedWithTheReason)
{
    ScratchFolder windows("removal-refused-windows");
    // The Windows folder the keyword gives, on both families, for this process only: every
    // run of another test cleans the prefix's own win.ini.
    testsupport::ScopedVariable systemRoot("SYSTEMROOT", windows.Path().c_str());
    testsupport::ScopedVariable windir("WINDIR", windows.Path().c_str());
    std::string winIni = windows / "win.ini";
    WriteFile(winIni, "[Internal]\r\nDevice=left over\r\n");
    CUninstallOperations operations;
    CKeeper keeper(operations);
    operations.CleanWinIni();
    char value[64];
    GetPrivateProfileStringA("Internal", "Device", "", value, sizeof value, winIni.c_str());
    EXPECT_STREQ(value, "left over");
    ASSERT_EQ(keeper.items.size(), 1u);
    EXPECT_EQ(keeper.items[0].target, winIni);
    EXPECT_EQ(keeper.items[0].outcome, kOutcomeFailed);
    EXPECT_EQ(keeper.items[0].decisive.reason, kKept);
}

}  // namespace
