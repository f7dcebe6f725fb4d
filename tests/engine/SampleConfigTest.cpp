// The config.xml shipped beside the program: the three supported versions, both families, every
// section with its usual op code, and items the walkers will not skip.
#include <gtest/gtest.h>

#include "EngineHarness.h"
#include "ScriptQueries.h"
#include "SectionTable.h"

using namespace enginetest;

namespace {

struct SectionRule {
    const char *section;
    const char *opCode;
    std::vector<const char *> keywords;  // attributes that hold a folder keyword
};

const std::vector<SectionRule> kSections = {
    {"exec_tools", "exec_tool", {}},
    {"kill_processes", "kill_process", {}},
    {"special_files", "del_file", {"path"}},
    {"special_folders", "del_folder", {"path"}},
    {"shortcuts", "del_shortcut", {"rel_shortcut", "rel_target"}},
    {"reg_keys", "del_regkey", {}},
    {"reg_values", "del_regvalue", {"rel_name"}},
};

class SampleConfig : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string path = testsupport::SourceFolder() + "\\config.xml";
        ASSERT_EQ(1, engine_.LoadScript(path.c_str())) << engine_.GetErrorText();
    }

    CUninstallEngine engine_;
};

TEST_F(SampleConfig, ListsTheThreeSupportedVersionsLastFirst)
{
    ASSERT_EQ(3, engine_.ReadVersionList());
    std::vector<std::string> keys;
    std::vector<std::string> names;
    for (const VersionEntry &entry : engine_.versions) {
        keys.push_back(entry.key);
        names.push_back(entry.displayName);
    }
    EXPECT_EQ((std::vector<std::string>{"version9", "version8", "version7"}), keys);
    EXPECT_EQ((std::vector<std::string>{"Corvantis v.9.x", "Corvantis v.8.x", "Corvantis v.7.x"}),
              names);
}

TEST_F(SampleConfig, EveryVersionSaysWhereItIsInstalled)
{
    ASSERT_EQ(3, engine_.ReadVersionList());
    for (const VersionEntry &entry : engine_.versions) {
        SCOPED_TRACE(entry.key);
        char value[ScriptBufferSize];
        ASSERT_EQ(1, engine_.GetPathAttribute(entry.key.c_str(), "app_path", "key", value,
                                              sizeof value));
        EXPECT_EQ(0, strncmp(value, "HKLM\\", 5)) << value;
        EXPECT_EQ(1, engine_.GetPathAttribute(entry.key.c_str(), "app_path", "name", value,
                                              sizeof value));
        ASSERT_EQ(1, engine_.GetPathAttribute(entry.key.c_str(), "install_folder", "name", value,
                                              sizeof value));
        EXPECT_NE('\0', value[0]);
    }
}

TEST_F(SampleConfig, BothFamiliesHoldEverySectionWithItsUsualOpCode)
{
    ASSERT_EQ(3, engine_.ReadVersionList());
    CUninstallOperations operations;
    operations.appPath = "C:\\Corvantis";
    for (const VersionEntry &entry : engine_.versions) {
        for (const char *family : {"win_nt", "win_9x"}) {
            std::string branch = "uninstall_information\\" + entry.key + "\\" + family;
            for (const SectionRule &rule : kSections) {
                SCOPED_TRACE(branch + "\\" + rule.section);
                CXmlElement *section = engine_.FindSection(branch.c_str(), rule.section);
                ASSERT_NE(nullptr, section);
                char value[ScriptBufferSize];
                ASSERT_EQ(1, engine_.GetAttribute(section, "op_code", value, sizeof value));
                EXPECT_STREQ(rule.opCode, value);
                ASSERT_GT(section->ChildCount(), 0);
                for (CXmlElement *item = section->NextChild(nullptr); item != nullptr;
                     item = section->NextChild(item)) {
                    // Read as a run reads it, which skips an item it cannot carry out.
                    OperationRequest request;
                    EXPECT_EQ(kItemRead, ReadItem(engine_, *FindSectionLayout(rule.section),
                                                  item, request)
                                             .outcome);
                    for (const char *attribute : rule.keywords) {
                        if (!engine_.GetAttribute(item, attribute, value, sizeof value) ||
                            value[0] == '\0')
                            continue;
                        std::string folder;
                        EXPECT_NE(kResultUnknownCode,
                                  operations.GetSpecialFolder(value, folder))
                            << attribute << "=" << value;
                        // The common shell folders exist only on the NT family.
                        if (std::string(family) == "win_9x") {
                            EXPECT_NE(0, strncmp(value, "common_desktop", 14)) << value;
                            EXPECT_NE(0, strncmp(value, "common_start_menu", 17)) << value;
                        }
                    }
                }
            }
        }
    }
}

// What an item of special_folders or reg_keys names with the attribute given: the keyword and
// the name below it, or the key path; in lower case, as the system compares them. Empty when
// the item has no such attribute.
std::string Named(CUninstallEngine &engine, CXmlElement *item, bool folder, const char *name)
{
    char value[ScriptBufferSize];
    if (!engine.GetAttribute(item, name, value, sizeof value))
        return std::string();
    std::string named = value;
    if (folder && engine.GetAttribute(item, "path", value, sizeof value))
        named = std::string(value) + "|" + named;
    for (char &c : named)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return named;
}

bool IsAtOrAbove(const std::string &outer, const std::string &inner)
{
    return inner == outer || inner.compare(0, outer.size() + 1, outer + "\\") == 0;
}

// The vendor's items name their folder or key with name_if_empty alone: a tool that does not
// know if_empty reads only name, finds none, and skips them. Whatever else it does read must
// not reach a vendor's folder or key either.
TEST_F(SampleConfig, EachVendorFolderAndKeyIsRemovedIfEmptyAfterEverythingBelowIt)
{
    ASSERT_EQ(3, engine_.ReadVersionList());
    for (const VersionEntry &entry : engine_.versions) {
        for (const char *family : {"win_nt", "win_9x"}) {
            std::string branch = "uninstall_information\\" + entry.key + "\\" + family;
            unsigned vendorItems = 0;
            for (const char *sectionName : {"special_folders", "reg_keys"}) {
                SCOPED_TRACE(branch + "\\" + sectionName);
                bool folder = std::string(sectionName) == "special_folders";
                CXmlElement *section = engine_.FindSection(branch.c_str(), sectionName);
                ASSERT_NE(nullptr, section);
                std::vector<std::string> ifEmpty;
                std::vector<std::string> whole;
                for (CXmlElement *item = section->NextChild(nullptr); item != nullptr;
                     item = section->NextChild(item)) {
                    std::string named = Named(engine_, item, folder, "name");
                    std::string vendor = Named(engine_, item, folder, "name_if_empty");
                    char value[ScriptBufferSize];
                    EXPECT_EQ(0, engine_.GetAttribute(item, "if_empty", value, sizeof value))
                        << named << ": the form an older tool removes whole";
                    EXPECT_NE(named.empty(), vendor.empty()) << named << vendor;
                    // Nothing that lies below a vendor's folder or key comes after its item.
                    for (const std::string &earlier : ifEmpty)
                        EXPECT_FALSE(IsAtOrAbove(earlier, named + vendor))
                            << named << vendor << " after " << earlier;
                    if (!vendor.empty())
                        ifEmpty.push_back(vendor);
                    else
                        whole.push_back(named);
                }
                for (const std::string &named : whole)
                    for (const std::string &vendor : ifEmpty)
                        EXPECT_FALSE(IsAtOrAbove(named, vendor)) << named << " takes " << vendor;
                vendorItems += static_cast<unsigned>(ifEmpty.size());
            }
            // Program Files and Common Files; the keys of both roots, each with its product key.
            EXPECT_EQ(6u, vendorItems) << branch;
        }
    }
}

}  // namespace
