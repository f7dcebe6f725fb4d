// Starting a worker thread with the run-time library's thread start, owning its handle.
#pragma once

#include <windows.h>

#include <memory>

#include "OwnedHandles.h"

using ThreadFunction = UINT (*)(LPVOID parameter);

class CWorkerThread {
public:
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    HANDLE Handle() const { return handle.Get(); }
    unsigned Id() const { return id; }

private:
    friend std::unique_ptr<CWorkerThread> BeginThread(ThreadFunction, LPVOID, int, unsigned);
    CWorkerThread(HANDLE thread, unsigned threadId) : handle(thread), id(threadId) {}
    COwnedHandle handle;
    unsigned id;
};

// Starts function(parameter) on a new thread at the given priority; null when the thread
// cannot be started, and then function never runs. Dropping the object closes the handle;
// the thread runs on.
std::unique_ptr<CWorkerThread> BeginThread(ThreadFunction function, LPVOID parameter,
                                           int priority = THREAD_PRIORITY_NORMAL,
                                           unsigned stackSize = 0);
