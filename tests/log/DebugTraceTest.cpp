// The diagnostic log: the switch, the line prefix, the added line feed and the 1023-byte cut.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <vector>
#include <string>

#include "DebugTrace.h"
#include "TestSupport.h"

using testsupport::ReadFile;

// Checks DebugTrace through the file it writes: each test sets up a capture, traces, and then
// looks at the raw text, the parsed lines or whether the file exists. The capture alone gets
// logging going, so a test that wants it off or without a path changes the global setting after
// constructing it.
TEST(DebugTrace, SwitchedOffWritesNothingWhateverThePath)
{
    testsupport::TraceCapture capture;
    logEnabled = 0;
    DebugTrace("DelFile %s returned %d", "x.dll", 1007);
    EXPECT_FALSE(testsupport::Exists(capture.FilePath()));
}

TEST(DebugTrace, FileLineCarriesTimeMillisecondsAndProcessIdThenCrLf)
{
    testsupport::TraceCapture capture;
    DebugTrace("DelFile %s returned %d", "x.dll", 1007);
    std::string text = ReadFile(capture.FilePath());
    char pid[32];
    snprintf(pid, sizeof pid, "%lu", GetCurrentProcessId());
    // Matching the whole text also proves that nothing else was written. A fitting line is
    // "14:03:59.120 [4242] DelFile x.dll returned 1007" with CR LF behind it.
    std::regex line(std::string("^[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\\.[0-9]{3} \\[") + pid +
                    "\\] DelFile x\\.dll returned 1007\r\n$");
    EXPECT_TRUE(std::regex_match(text, line)) << text;
}

TEST(DebugTrace, LineFeedAddedOnlyWhenMissing)
{
    testsupport::TraceCapture capture;
    DebugTrace("first");
    DebugTrace("second\n");
    DebugTrace("%s", "");
    std::string text = ReadFile(capture.FilePath());
    // The empty message counts too: it still produces a line of its own.
    EXPECT_EQ(3u, capture.Lines().size()) << text;
    EXPECT_NE(std::string::npos, text.find("] first\r\n"));
    EXPECT_NE(std::string::npos, text.find("] second\r\n"));
    EXPECT_EQ(std::string::npos, text.find("second\r\n\r\n"));
}

TEST(DebugTrace, LongMessageIsCutTo1023BytesWithoutLineFeed)
{
    testsupport::TraceCapture capture;
    std::string longText(2000, 'a');
    DebugTrace("%s", longText.c_str());
    std::string text = ReadFile(capture.FilePath());
    // Skips the prefix, so the comparison runs from the message to the end of the file and would
    // show a stray line ending.
    size_t start = text.find("] ") + 2;
    EXPECT_EQ(std::string(1023, 'a'), text.substr(start));
}

// The boundary case: 1022 bytes and the line feed make exactly 1023.
TEST(DebugTrace, MessageOfExactly1022BytesGetsItsLineFeed)
{
    testsupport::TraceCapture capture;
    std::string body(1022, 'b');
    DebugTrace("%s", body.c_str());
    std::string text = ReadFile(capture.FilePath());
    size_t start = text.find("] ") + 2;
    EXPECT_EQ(body + "\r\n", text.substr(start));
}

TEST(DebugTrace, NoFileWhenPathIsEmpty)
{
    testsupport::TraceCapture capture;
    logFilePath[0] = '\0';
    DebugTrace("debugger only");
    EXPECT_FALSE(testsupport::Exists(capture.FilePath()));
}

DWORD WINAPI TraceFromAnotherThread(LPVOID)
{
    DebugTrace("from another thread");
    return 0;
}

TEST(DebugTrace, SilenceHoldsOnlyForItsThreadAndItsLifetime)
{
    testsupport::TraceCapture capture;
    {
        CTraceSilence quiet;
        DebugTrace("hidden");
        HANDLE other = CreateThread(nullptr, 0, TraceFromAnotherThread, nullptr, 0, nullptr);
        // Waiting inside the block makes the other thread write while this one is silenced, and
        // fixes the order of the two lines.
        WaitForSingleObject(other, INFINITE);
        CloseHandle(other);
    }
    DebugTrace("shown");
    std::vector<std::string> lines = capture.Lines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("from another thread", lines[0]);
    EXPECT_EQ("shown", lines[1]);
}
