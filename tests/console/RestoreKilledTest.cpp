// restore of the delivered program killed from outside, by its process id, while it writes a
// large file: the next restore puts that file back whole, and keeps it as it is where someone
// else changed it since.
#include <gtest/gtest.h>

#include <string>

#include "ConsoleProgram.h"
#include "ScriptBuilder.h"
#include "TestSupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::ScratchFolder;
using testsupport::WriteFile;

// Past what restore holds in memory at once, so that it is written piece by piece.
const size_t kLargeBytes = 40u << 20;

std::string LargeBytes()
{
    std::string bytes(kLargeBytes, '\0');
    for (size_t index = 0; index < bytes.size(); ++index)
        bytes[index] = static_cast<char>(index * 31 + index / 4093);
    return bytes;
}

unsigned long long SizeOf(const std::string &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Starts restore and kills it, by its id, once the file has some of its bytes and not all;
// false when restore ended before that could be seen.
bool KillWhileWriting(const std::string &backup, const std::string &file)
{
    std::string line = "\"" + consoletest::DeliveredConsole() + "\" restore \"" + backup + "\"";
    PROCESS_INFORMATION process = {};
    if (!testsupport::StartProcess(line, process, CREATE_NO_WINDOW))
        return false;
    bool killed = false;
    DWORD started = GetTickCount();
    while (!killed && GetTickCount() - started < 120000 &&
           WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
        unsigned long long size = SizeOf(file);
        if (size > 0 && size < kLargeBytes) {
            // From outside, by the id alone, as a deployment system or a user ending it would.
            HANDLE byId = OpenProcess(PROCESS_TERMINATE, FALSE, process.dwProcessId);
            killed = byId != nullptr && TerminateProcess(byId, 1);
            if (byId != nullptr)
                CloseHandle(byId);
        }
    }
    WaitForSingleObject(process.hProcess, 120000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return killed && SizeOf(file) < kLargeBytes;
}

TEST(RestoreKilled, AFileCutShortComesBackWholeUnlessSomeoneElseChangedIt)
{
    const std::string bytes = LargeBytes();
    struct KilledCase {
        const char *label;
        const char *changedTo;  // written over the cut file after the kill; null for nothing
    };
    const KilledCase cases[] = {{"left as the kill left it", nullptr},
                                {"changed by someone else after the kill", "the user's own"}};
    for (const KilledCase &c : cases) {
        SCOPED_TRACE(c.label);
        ScratchFolder root("restore-killed");
        std::string product = root / "Product";
        std::string large = product + "\\data.bin";
        std::string small = product + "\\readme.txt";
        testsupport::MakeFolder(product);
        WriteFile(large, bytes);
        WriteFile(small, "read me");
        std::string script = root / "config.xml";
        WriteFile(script, testsupport::OneVersionScript(testsupport::Section(
                              "special_folders", "del_folder", testsupport::FolderItem(product))));
        consoletest::ConsoleResult run =
            consoletest::RunConsole({"run", script, "--backup", root / "backup"});
        ASSERT_EQ(run.exitCode, 0u) << run.out;
        ASSERT_FALSE(testsupport::Exists(product));

        bool cut = false;
        for (int attempt = 0; attempt < 5 && !cut; ++attempt) {
            testsupport::RemoveTree(product);
            cut = KillWhileWriting(root / "backup", large);
        }
        ASSERT_TRUE(cut) << "no restore was seen in the middle of the file";
        ASSERT_LT(SizeOf(large), kLargeBytes);
        if (c.changedTo != nullptr)
            WriteFile(large, c.changedTo);

        consoletest::ConsoleResult restore = consoletest::RunConsole({"restore", root / "backup"});
        if (c.changedTo == nullptr) {
            EXPECT_EQ(restore.exitCode, 0u) << restore.out;
            EXPECT_TRUE(ReadFile(large) == bytes) << SizeOf(large) << " bytes";
        } else {
            EXPECT_EQ(ReadFile(large), c.changedTo);
            EXPECT_NE(restore.out.find("Kept\tfile " + large +
                                       ": it exists (--force overwrites it)"),
                      std::string::npos)
                << restore.out;
        }
        EXPECT_EQ(ReadFile(small), "read me");
    }
}

}  // namespace
