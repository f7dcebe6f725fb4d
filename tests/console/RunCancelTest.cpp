// The console's event handler: every event asks the run to stop; those after which Windows ends
// the process hold it until the run's ending is written.
#include <gtest/gtest.h>

#include <windows.h>

#include "RunCancel.h"

namespace {

struct EventCase {
    const char *name;
    DWORD event;
    // Windows ends the process once the handler returns from this event.
    bool waitsForTheEnding;
};

struct HandlerCall {
    DWORD event;
    BOOL handled;
};

DWORD WINAPI CallHandler(void *context)
{
    HandlerCall *call = static_cast<HandlerCall *>(context);
    call->handled = CRunCancel::OnConsoleEvent(call->event);
    return 0;
}

class RunCancelEvents : public ::testing::TestWithParam<EventCase> {};

TEST_P(RunCancelEvents, AskTheRunToStopAndHoldTheProcessWhileItEnds)
{
    const EventCase &c = GetParam();
    CRunCancel cancel;
    ASSERT_EQ(*cancel.Request(), 0);
    HandlerCall call = {c.event, FALSE};
    HANDLE thread = CreateThread(nullptr, 0, CallHandler, &call, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    if (c.waitsForTheEnding) {
        EXPECT_EQ(WaitForSingleObject(thread, 300), static_cast<DWORD>(WAIT_TIMEOUT));
        cancel.Finished();
    }
    EXPECT_EQ(WaitForSingleObject(thread, 3000), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(thread);
    EXPECT_EQ(call.handled, TRUE);
    EXPECT_NE(*cancel.Request(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Events, RunCancelEvents,
    ::testing::Values(EventCase{"CtrlC", CTRL_C_EVENT, false},
                      EventCase{"CtrlBreak", CTRL_BREAK_EVENT, false},
                      EventCase{"ConsoleClosed", CTRL_CLOSE_EVENT, true},
                      EventCase{"Logoff", CTRL_LOGOFF_EVENT, true},
                      EventCase{"Shutdown", CTRL_SHUTDOWN_EVENT, true}),
    [](const ::testing::TestParamInfo<EventCase> &testInfo) {
        return std::string(testInfo.param.name);
    });

TEST(RunCancel, ANewRunStartsUnstopped)
{
    {
        CRunCancel first;
        CRunCancel::OnConsoleEvent(CTRL_C_EVENT);
        ASSERT_NE(*first.Request(), 0);
    }
    CRunCancel second;
    EXPECT_EQ(*second.Request(), 0);
}

}  // namespace
