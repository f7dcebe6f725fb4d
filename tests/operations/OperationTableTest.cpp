// The op-code table drives the dispatcher: every row's op code reaches the row's handler, which
// reads the request fields the row names, so a new op code is its row and its handler.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "OperationTable.h"
#include "FileBytes.h"
#include "TestSupport.h"
#include "UninstallOperations.h"

using testsupport::ScratchFolder;
using testsupport::UniqueName;

namespace {

class CItems : public IItemObserver {
public:
    explicit CItems(CUninstallOperations &operations) : operations_(operations)
    {
        operations_.AddObserver(this);
    }
    ~CItems() override { operations_.RemoveObserver(this); }
    CItems(const CItems &) = delete;
    CItems &operator=(const CItems &) = delete;

    void OnItem(const ItemReport &report) override { items.push_back(report); }

    std::vector<ItemReport> items;

private:
    CUninstallOperations &operations_;
};

// A target of the row's kind made for one item, and the plain values that item names it by
// (the path, or the value's name; then a shortcut's target or a tool's command line). Tools and
// processes are left absent: a run of them proves nothing more than their reports do.
class CTarget {
public:
    CTarget(TargetKind kind, const ScratchFolder &scratch)
        : kind_(kind), key_(HKEY_CURRENT_USER, "Software\\" + UniqueName("OperationTable"))
    {
        std::string path = scratch / UniqueName("target");
        switch (kind) {
        case kTargetFile:
            testsupport::WriteFile(path, "x");
            plains_ = {path};
            break;
        case kTargetFolder:
            testsupport::MakeFolder(path);
            testsupport::WriteFile(path + "\\inside.txt", "x");
            plains_ = {path};
            break;
        case kTargetShortcut:
            path += ".lnk";
            testsupport::MakeShortcut(path, "C:\\OperationTable\\product.exe");
            plains_ = {path, "product.exe"};
            break;
        case kTargetValue:
            key_.SetString("Left", "x");
            plains_ = {"Left"};
            break;
        case kTargetTool:
            plains_ = {"/quiet"};
            break;
        default:
            plains_ = {path};
            break;
        }
        path_ = path;
    }

    // The item as a section of its op code would hand it on.
    OperationRequest Item(const OperationKind &kind, const std::string &toolsFolder) const
    {
        OperationRequest request;
        size_t plain = 0;
        for (const FieldUse &used : kind.fields) {
            if (used.field == nullptr)
                continue;
            std::string &value = request.*used.field;
            if (used.use == kUseToolName)
                value = toolsFolder + "absent-tool.exe";
            else if (used.use == kUseRegistryPath)
                value = "HKCU\\" + key_.SubKey();
            else if (used.use == kUsePlain && plain < plains_.size())
                value = plains_[plain++];
        }
        return request;
    }

    // False while what the item should have removed is still there.
    bool Gone() const
    {
        switch (kind_) {
        case kTargetFile:
        case kTargetFolder:
        case kTargetShortcut:
            return !testsupport::Exists(path_);
        case kTargetKey:
            return !key_.Exists();
        case kTargetValue:
            return key_.Exists() && !key_.HasValue("Left");
        default:
            return true;
        }
    }

private:
    TargetKind kind_;
    testsupport::ScratchKey key_;
    std::string path_;
    std::vector<std::string> plains_;
};

TEST(OperationTable, EveryRowIsFoundByItsOwnOpCodeExactly)
{
    std::set<std::string> seen;
    for (const OperationKind &kind : OperationKinds()) {
        EXPECT_TRUE(seen.insert(kind.opCode).second) << kind.opCode << " has two rows";
        EXPECT_EQ(&kind, FindOperation(kind.opCode)) << kind.opCode;
        std::string upper = kind.opCode;
        upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
        EXPECT_EQ(nullptr, FindOperation(upper.c_str())) << upper;
        EXPECT_NE(nullptr, kind.handler) << kind.opCode;
    }
    EXPECT_EQ(nullptr, FindOperation("del_everything"));
    EXPECT_EQ(nullptr, FindOperation(nullptr));
}

TEST(OperationTable, EveryRowsOpCodeReachesItsHandlerWithTheFieldsItNames)
{
    ScratchFolder scratch("optable");
    for (const OperationKind &kind : OperationKinds()) {
        SCOPED_TRACE(kind.opCode);
        CUninstallOperations operations;
        operations.toolsFolder = scratch.Path() + "\\";
        CItems watcher(operations);
        CTarget target(kind.target, scratch);
        OperationRequest request = target.Item(kind, operations.toolsFolder);

        int result = operations.ExecuteOperation(kind.opCode, request);

        EXPECT_TRUE(target.Gone());
        EXPECT_NE(kResultUnknownCode, result);
        ASSERT_EQ(1u, watcher.items.size());
        const ItemReport &report = watcher.items[0];
        EXPECT_EQ(kind.opCode, report.opCode);
        EXPECT_EQ(kind.target, report.kind);
        EXPECT_EQ(result, report.result);
        // Every handler names its item by the row's first field; a tool by its command line.
        const std::string &named = request.*kind.fields[0].field;
        if (kind.target == kTargetTool)
            EXPECT_EQ("\"" + named + "\" " + request.*kCommandLine, report.target);
        else
            EXPECT_EQ(named, report.target);
    }
}

}  // namespace
