// The console's own main, compiled here under another name, with the first allocation of the
// program refused as a full memory would: the program ends with the run's failure code and the
// log says why, instead of the process ending unannounced.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "TestSupport.h"

int ConsoleMainUnderTest(int argc, char **argv);

namespace {

std::atomic<bool> refuseNextAllocation{false};

}  // namespace

void *operator new(std::size_t size)
{
    if (refuseNextAllocation.exchange(false))
        throw std::bad_alloc();
    void *memory = std::malloc(size != 0 ? size : 1);
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}

void operator delete(void *memory) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}

TEST(ConsoleMain, AnAllocationThatFailsEndsTheProgramWithTheRunsFailureCode)
{
    testsupport::ScratchFolder scratch("console-main");
    std::string script = scratch / "a script whose name no short string holds.xml";
    testsupport::WriteFile(script, "<?xml version=\"1.0\"?><corvantis/>");
    std::string program = "UninstallConsole.exe";
    std::string command = "check";
    char *argv[] = {&program[0], &command[0], &script[0], nullptr};

    testsupport::TraceCapture trace;
    refuseNextAllocation = true;
    int code = ConsoleMainUnderTest(3, argv);
    bool refused = !refuseNextAllocation.exchange(false);

    EXPECT_TRUE(refused);
    EXPECT_EQ(1603, code);
    EXPECT_TRUE(trace.Contains("UninstallConsole failed: out of memory"))
        << testing::PrintToString(trace.Lines());
}
