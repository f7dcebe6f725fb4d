// Stopping a run from outside: Ctrl+C, Ctrl+Break, the console's window closed, a logoff or a
// shutdown stop it between two items; the run then ends as any run does, with its summary,
// its log and its backup's manifest, and the process ends only after that.
#pragma once

#include <windows.h>

class CRunCancel {
public:
    // From here on the console's events stop the run instead of ending the process.
    CRunCancel();
    // Lets a waiting close, logoff or shutdown end the process, and gives the events back.
    ~CRunCancel();
    CRunCancel(const CRunCancel &) = delete;
    CRunCancel &operator=(const CRunCancel &) = delete;

    // Nonzero once the run was asked to stop: what the engine looks at between two items.
    const volatile LONG *Request() const;
    // Everything the run writes is written: a close, logoff or shutdown waiting for it may end
    // the process now.
    void Finished();

    // The handler itself, as the system calls it on its own thread for each event.
    static BOOL WINAPI OnConsoleEvent(DWORD event);
};
