// The console event handler that turns Ctrl+C and its kin into a stop between two items.
#include "RunCancel.h"

#include "OwnedHandles.h"
#include "UserProfiles.h"

namespace {

volatile LONG stopRequest = 0;
// Set once the run's ending is written. Windows ends the process as soon as the handler returns
// from a close, logoff or shutdown event, and at the latest after about five seconds.
HANDLE finishedEvent = nullptr;
const DWORD kEndingWaitMs = 4500;

}  // namespace

BOOL WINAPI CRunCancel::OnConsoleEvent(DWORD event)
{
    // A program run as the system account hears every user's logoff; none of them is its own.
    if (event == CTRL_LOGOFF_EVENT && RunsAsSystemAccount())
        return TRUE;
    InterlockedExchange(&stopRequest, 1);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT ||
        event == CTRL_SHUTDOWN_EVENT) {
        if (finishedEvent != nullptr)
            WaitForSingleObject(finishedEvent, kEndingWaitMs);
    }
    // Handled: a second Ctrl+C, like the first, only asks for the stop.
    return TRUE;
}

CRunCancel::CRunCancel()
{
    InterlockedExchange(&stopRequest, 0);
    finishedEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

CRunCancel::~CRunCancel()
{
    Finished();
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    COwnedHandle event(finishedEvent);
    finishedEvent = nullptr;
}

const volatile LONG *CRunCancel::Request() const
{
    return &stopRequest;
}

void CRunCancel::Finished()
{
    if (finishedEvent != nullptr)
        SetEvent(finishedEvent);
}
