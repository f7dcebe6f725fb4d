// Whole runs against running programs: one that refuses to close is still stopped; of two
// programs with the same name one kill item stops exactly one; a program of another name runs
// on through it all.
#include <gtest/gtest.h>

#include <string>

#include "FaultSupport.h"

using enginetest::CRecordingEngine;
using faulttest::AllOkRows;
using faulttest::CHelperProcess;
using faulttest::CNamedProgram;
using testsupport::OneVersionScript;
using testsupport::Sections;
using testsupport::UniqueName;

namespace {

const DWORD kStopMilliseconds = 5000;
// Long enough for a program that would obey a close request to have done so.
const DWORD kCloseGraceMilliseconds = 500;
// The tool stops a program with this exit code; the helpers never end with it by themselves.
const DWORD kStoppedByTheTool = 0;

std::string KillItems(const std::string &moduleName, int count)
{
    std::string items;
    for (int index = 0; index < count; ++index)
        items += "<process target_name=\"" + moduleName + "\"/>";
    return items;
}

void RunKilling(const std::string &moduleName, int items)
{
    CRecordingEngine run;
    ASSERT_EQ(1, run.Load(OneVersionScript(Sections({{"kill_processes", KillItems(moduleName, items)}}))));
    ASSERT_EQ(1, run.RunAndUnload());
    EXPECT_EQ(AllOkRows(), run.rows);
}

TEST(ProcessFaults, AProgramThatRefusesToCloseIsStillStopped)
{
    const std::string name = UniqueName("stubborn") + ".exe";
    CNamedProgram program("StubbornWindow.exe", name);
    CHelperProcess stubborn;
    ASSERT_TRUE(stubborn.Start(program.Path(), ""));
    HWND window = FindWindowExA(HWND_MESSAGE, nullptr, "FaultStubbornWindow",
                                stubborn.EventName().c_str());
    ASSERT_NE(nullptr, window);
    DWORD_PTR answer = 1;
    EXPECT_NE(0, SendMessageTimeoutA(window, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, kStopMilliseconds,
                                     &answer));
    ASSERT_TRUE(PostMessageA(window, WM_CLOSE, 0, 0));
    ASSERT_EQ(STILL_ACTIVE, stubborn.ExitCode(kCloseGraceMilliseconds));

    RunKilling(name, 1);
    EXPECT_EQ(kStoppedByTheTool, stubborn.ExitCode(kStopMilliseconds));
}

TEST(ProcessFaults, OfTwoProgramsWithTheSameNameOneItemStopsOneAndTwoStopBoth)
{
    const std::string name = UniqueName("twin") + ".exe";
    CNamedProgram program("SleepyProcess.exe", name);
    CNamedProgram otherProgram("SleepyProcess.exe", UniqueName("other") + ".exe");
    CHelperProcess first;
    CHelperProcess second;
    CHelperProcess other;
    ASSERT_TRUE(first.Start(program.Path(), ""));
    ASSERT_TRUE(second.Start(program.Path(), ""));
    ASSERT_TRUE(other.Start(otherProgram.Path(), ""));

    RunKilling(name, 1);
    // Whichever the system lists first goes; the other one is left running.
    DWORD firstCode = first.ExitCode(kStopMilliseconds / 2);
    DWORD secondCode = second.ExitCode(firstCode == STILL_ACTIVE ? kStopMilliseconds / 2 : 0);
    EXPECT_EQ(1, (firstCode == kStoppedByTheTool ? 1 : 0) + (secondCode == kStoppedByTheTool ? 1 : 0));
    EXPECT_EQ(1, (firstCode == STILL_ACTIVE ? 1 : 0) + (secondCode == STILL_ACTIVE ? 1 : 0));
    EXPECT_TRUE(other.Running());

    CHelperProcess *survivor = firstCode == STILL_ACTIVE ? &first : &second;
    RunKilling(name, 1);
    EXPECT_EQ(kStoppedByTheTool, survivor->ExitCode(kStopMilliseconds));
    EXPECT_TRUE(other.Running());

    // Named twice in one script, both go at once.
    ASSERT_TRUE(first.Start(program.Path(), ""));
    ASSERT_TRUE(second.Start(program.Path(), ""));
    RunKilling(name, 2);
    EXPECT_EQ(kStoppedByTheTool, first.ExitCode(kStopMilliseconds));
    EXPECT_EQ(kStoppedByTheTool, second.ExitCode(kStopMilliseconds));
    EXPECT_TRUE(other.Running());
}

}  // namespace
