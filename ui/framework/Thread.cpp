// BeginThread: _beginthreadex, started suspended so the priority is set before it runs.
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

CWorkerThread::~CWorkerThread()
{
    if (handle)
        ::CloseHandle(handle);
}

std::unique_ptr<CWorkerThread> BeginThread(ThreadFunction function, LPVOID parameter, int priority,
                                           unsigned stackSize)
{
    if (!function)
        return nullptr;
    auto* record = new (std::nothrow) StartRecord{function, parameter};
    if (!record)
        return nullptr;
    unsigned id = 0;
    auto handle = reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, stackSize, &ThreadStart, record, CREATE_SUSPENDED, &id));
    if (!handle) {
        delete record;
        return nullptr;
    }
    ::SetThreadPriority(handle, priority);
    std::unique_ptr<CWorkerThread> thread(new (std::nothrow) CWorkerThread(handle, id));
    ::ResumeThread(handle);
    if (!thread) {
        ::CloseHandle(handle);
        return nullptr;
    }
    return thread;
}
