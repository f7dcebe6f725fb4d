// A run with administrator rights starts a tool that someone without them could have written,
// or put in its folder, only when the item pins the tool's content by its SHA-256 digest.
// Wine shows a folder or file whose access list lets everyone write as world-writable, and
// reads it back that way, so the planted cases are real access lists.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AdministratorRights.h"
#include "Sha256.h"
#include "TestSupport.h"
#include "ToolTrust.h"
#include "UninstallOperations.h"

using testsupport::Exists;
using testsupport::MakeFolder;
using testsupport::ReadFile;
using testsupport::ScopedVariable;
using testsupport::ScratchFolder;
using testsupport::TraceCapture;
using testsupport::UniqueName;

namespace {

std::string Upper(std::string text)
{
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Everyone may write the folder or file, as in a folder made where users may create and change.
bool LetEveryoneWrite(const std::string &path, bool folder)
{
    const std::string inherit = folder ? "OICI" : "";
    std::string sddl = "D:P(A;" + inherit + ";FA;;;SY)(A;" + inherit + ";0x1301bf;;;WD)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr))
        return false;
    BOOL present = FALSE, defaulted = FALSE;
    PACL list = nullptr;
    GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted);
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    DWORD result = SetNamedSecurityInfoA(name.data(), SE_FILE_OBJECT,
                                         DACL_SECURITY_INFORMATION |
                                             PROTECTED_DACL_SECURITY_INFORMATION,
                                         nullptr, nullptr, list, nullptr);
    LocalFree(descriptor);
    return result == ERROR_SUCCESS;
}

class PlantedTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(HasAdministratorRights()) << "the rule is for runs with administrator rights";
        NewToolsFolder();
        std::string bytes = ReadFile(program_);
        digest_ = Sha256Hex(bytes.data(), bytes.size());
    }

    // Wine keeps a folder's or file's access list as its host mode, and a file once
    // world-writable stays so: each case gets a tools folder and a program of its own.
    void NewToolsFolder()
    {
        tools_ = scratch_ / UniqueName("tools");
        MakeFolder(tools_);
        program_ = tools_ + "\\CvUnregister.exe";
        ASSERT_TRUE(CopyFileA((testsupport::TestBinFolder() + "\\ExecToolProbe.exe").c_str(),
                              program_.c_str(), FALSE));
        operations_.toolsFolder = tools_ + "\\";
    }

    // Starts the tool as the walker hands an item over; true when it ran.
    int Start(const std::string &sha256, bool &ran)
    {
        std::string record = scratch_ / UniqueName("record") + ".txt";
        ScopedVariable recordTo("EXEC_TOOL_PROBE_RECORD", record.c_str());
        OperationRequest request;
        request.first = program_;
        request.third = "yes";
        request.sha256 = sha256;
        int result = operations_.ExecuteOperation("exec_tool", request);
        ran = Exists(record);
        return result;
    }

    ScratchFolder scratch_{"planted"};
    std::string tools_;
    std::string program_;
    std::string digest_;
    CUninstallOperations operations_;
};

TEST_F(PlantedTool, StartsWhatOnlyAdministratorsCouldWrite)
{
    ASSERT_EQ("", UntrustedWriter(tools_, true));
    ASSERT_EQ("", UntrustedWriter(program_, false));
    bool ran = false;

    EXPECT_EQ(kResultDone, Start("", ran));
    EXPECT_TRUE(ran);
}

TEST_F(PlantedTool, RefusesWhatOthersCouldHavePlantedUnlessItsContentIsPinned)
{
    const std::string other(64, '0');
    struct Case {
        const char *description;
        bool folderOpen, fileOpen;
        std::string sha256;
        const char *refusal;  // null: starts
    } const cases[] = {
        {"a folder everyone may add to", true, false, "",
         "someone without administrator rights (S-1-1-0) could have put it in its folder, and "
         "no sha256 attribute pins it"},
        {"a file everyone may write", false, true, "",
         "someone without administrator rights (S-1-1-0) could have written it, and no sha256 "
         "attribute pins it"},
        {"pinned to its own content", true, true, digest_, nullptr},
        {"pinned in capitals", true, true, Upper(digest_), nullptr},
        {"pinned to other content", true, false, other,
         "its content is not the one its sha256 attribute names"},
        {"pinned to other content though sound", false, false, other,
         "its content is not the one its sha256 attribute names"},
        {"a pin that is no digest", false, false, "sha256:abc",
         "its sha256 attribute is no SHA-256 digest"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.description);
        NewToolsFolder();
        if (c.folderOpen) {
            ASSERT_TRUE(LetEveryoneWrite(tools_, true));
        }
        if (c.fileOpen) {
            ASSERT_TRUE(LetEveryoneWrite(program_, false));
        }
        TraceCapture trace;
        bool ran = false;

        int result = Start(c.sha256, ran);

        EXPECT_EQ(c.refusal == nullptr, ran);
        if (c.refusal == nullptr) {
            EXPECT_EQ(kResultDone, result);
            continue;
        }
        EXPECT_EQ(kResultToolRefused, result);
        std::vector<std::string> lines = trace.Lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(0u, lines[0].find("Refusing to start " + program_ + ": " + c.refusal))
            << lines[0];
    }
}

// Without administrator rights nothing is gained by planting, and the 9x family has no rights:
// both start what they find, as before.
TEST_F(PlantedTool, ARunWithoutAdministratorRightsStartsWhatItFinds)
{
    ASSERT_TRUE(LetEveryoneWrite(tools_, true));
    COwnedHandle held;

    EXPECT_FALSE(PlantedToolRefusal(program_, "", false, held).Refused());
    EXPECT_TRUE(PlantedToolRefusal(program_, "", true, held).Refused());
}

// A pinned tool is held open, shared for reading only, until it has started.
TEST_F(PlantedTool, APinnedToolCannotBeReplacedBeforeItStarts)
{
    COwnedHandle held;
    ASSERT_FALSE(PlantedToolRefusal(program_, digest_, true, held).Refused());
    ASSERT_TRUE(held.Valid());

    EXPECT_FALSE(DeleteFileA(program_.c_str()));
    HANDLE writer = CreateFileA(program_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(INVALID_HANDLE_VALUE, writer);
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
}

}  // namespace
