// How a helper program tells the test that started it that it is ready: it sets the event the
// test named on its command line.
#pragma once

#include <windows.h>

// False when no event of that name exists.
inline bool SignalReady(const char *eventName)
{
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, eventName);
    if (ready == nullptr)
        return false;
    SetEvent(ready);
    CloseHandle(ready);
    return true;
}
