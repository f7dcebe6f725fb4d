// BeginThread: _beginthreadex, started suspended so that it runs only once nothing can fail.
#include "Thread.h"

#include <process.h>

#include <new>

namespace {
struct StartRecord {
    ThreadFunction function;
    LPVOID parameter;
};

unsigned __stdcall ThreadStart(void* argument)
{
    StartRecord record = *static_cast<StartRecord*>(argument);
    delete static_cast<StartRecord*>(argument);
    return record.function(record.parameter);
}
}

std::unique_ptr<CWorkerThread> BeginThread(ThreadFunction function, LPVOID parameter, int priority,
                                           unsigned stackSize)
{
    if (!function)
        return nullptr;
    // Whatever can fail is done before the thread may run: a caller told there is no thread
    // frees what it handed the thread.
    std::unique_ptr<StartRecord> record(new (std::nothrow) StartRecord{function, parameter});
    std::unique_ptr<CWorkerThread> thread(new (std::nothrow) CWorkerThread(nullptr, 0));
    if (!record || !thread)
        return nullptr;
    unsigned id = 0;
    auto handle = reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, stackSize, &ThreadStart, record.get(), CREATE_SUSPENDED, &id));
    if (!handle)
        return nullptr;
    thread->handle = COwnedHandle(handle);
    thread->id = id;
    ::SetThreadPriority(handle, priority);
    StartRecord* handedOver = record.release();
    if (::ResumeThread(handle) == static_cast<DWORD>(-1)) {
        // It never ran a step of its own, so nothing of the caller's is in use; the owner
        // closes the handle.
        ::TerminateThread(handle, 0);
        ::WaitForSingleObject(handle, INFINITE);
        delete handedOver;
        return nullptr;
    }
    return thread;
}
