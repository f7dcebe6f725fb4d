// wininit.ini on the 9x family under strain, run as a Windows 98 process: held open without
// sharing by another program, 64 KB long, without a final line break. The queue either takes
// the entry in the right place or refuses with the file left byte for byte as it was.
#include <gtest/gtest.h>

#include <string>

#include "FaultSupport.h"
#include "RestartQueue.h"

using faulttest::CDecoys;
using faulttest::CHelperProcess;
using restartqueue::CWininitBackup;
using restartqueue::ShortPath;
using restartqueue::WininitPath;
using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::ScratchFolder;
using testsupport::WriteFile;

namespace {

const int kResultScheduledAtRestart = 1007;
const int kResultScheduleFailed = 1012;
// Entries of files that do not exist: a session restart finds nothing to remove for them.
const char kEarlierEntries[] = "NUL=C:\\FAULTA~1.TMP\r\nNUL=C:\\FAULTB~1.TMP\r\n";

std::string FileHolderProgram()
{
    return testsupport::TestBinFolder() + "\\FileHolder.exe";
}

class WininitFaults : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(VER_PLATFORM_WIN32_WINDOWS, GetPlatformId()) << "run as a Windows 98 process";
        target_ = folder_ / "held.dll";
        WriteFile(target_, "in use");
        decoys_.File(folder_ / "beside.dll");
        // The file in use stays in use until the test lets go: deletion fails now.
        ASSERT_TRUE(fileHolder_.Start(FileHolderProgram(), "\"" + target_ + "\""));
    }

    CWininitBackup backup_;
    ScratchFolder folder_{"fault wininit"};
    std::string target_;
    CDecoys decoys_;
    CHelperProcess fileHolder_;
};

TEST_F(WininitFaults, HeldOpenByAnotherProgramTheEditFailsAndNoByteChanges)
{
    const std::string before = std::string("[boot]\r\nshell=x\r\n[rename]\r\n") + kEarlierEntries +
                               "[last]\r\nK=\xe4\x01 no final break";
    WriteFile(WininitPath(), before);
    CHelperProcess iniHolder;
    ASSERT_TRUE(iniHolder.Start(FileHolderProgram(), "\"" + WininitPath() + "\""));

    // A file in use, and one marked for the restart only: neither can be queued.
    std::string marked = folder_ / "#####marked.dll";
    WriteFile(folder_ / "marked.dll", "marked");
    ASSERT_TRUE(Exists(folder_ / "marked.dll"));
    CUninstallOperations operations;
    for (const std::string &path : {target_, marked}) {
        OperationRequest request;
        request.first = path;
        EXPECT_EQ(kResultScheduleFailed, operations.ExecuteOperation("del_file", request)) << path;
    }
    EXPECT_EQ(0, operations.restartNeeded);
    ASSERT_TRUE(iniHolder.Stop());
    EXPECT_EQ(before, ReadFile(WininitPath()));
    EXPECT_TRUE(Exists(target_));
    EXPECT_TRUE(Exists(folder_ / "marked.dll"));
    EXPECT_EQ(std::vector<std::string>(), decoys_.Damage());
}

// A file of exactly 64 KB: the head, a filler section, then the tail.
std::string SixtyFourKilobytes(const std::string &head, const std::string &tail)
{
    const size_t kSize = 64 * 1024;
    std::string filler;
    for (int line = 0; head.size() + filler.size() + tail.size() < kSize; ++line)
        filler += "Key" + std::to_string(line) + "=value of the line\r\n";
    std::string text = head + "[filler]\r\n" + filler;
    text.resize(kSize - tail.size(), ';');
    return text + tail;
}

std::string Inserted(const std::string &text, size_t at, const std::string &piece)
{
    return text.substr(0, at) + piece + text.substr(at);
}

TEST_F(WininitFaults, ALargeFileOrOneWithoutAFinalLineBreakTakesTheEntryAndTheRestartDoesIt)
{
    const std::string entry = "NUL=" + ShortPath(target_) + "\r\n";
    // The entry goes in after the last entry of [rename]; every other byte stays in place.
    const std::string section = std::string("[rename]\r\n") + kEarlierEntries;
    const std::string sectionLast = SixtyFourKilobytes("[boot]\r\n", section);
    const std::string sectionFirst = SixtyFourKilobytes(section, "");
    const std::string unterminated = section + "NUL=C:\\FAULTC~1.TMP";
    ASSERT_EQ(64u * 1024u, sectionLast.size());
    ASSERT_EQ(64u * 1024u, sectionFirst.size());
    struct Case {
        const char *name;
        std::string before;
        std::string after;
    } const cases[] = {
        {"64 KB, the section last", sectionLast, sectionLast + entry},
        {"64 KB, the section first", sectionFirst, Inserted(sectionFirst, section.size(), entry)},
        {"no final line break", unterminated, unterminated + "\r\n" + entry},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        WriteFile(WininitPath(), each.before);
        CUninstallOperations operations;
        EXPECT_EQ(kResultScheduledAtRestart, operations.DelFile(target_.c_str()));
        EXPECT_EQ(1, operations.restartNeeded);
        EXPECT_EQ(each.after, ReadFile(WininitPath()));
    }

    ASSERT_TRUE(fileHolder_.Stop());
    ASSERT_TRUE(restartqueue::RestartSession());
    EXPECT_FALSE(Exists(target_));
    EXPECT_EQ(std::vector<std::string>(), decoys_.Damage());
}

}  // namespace
