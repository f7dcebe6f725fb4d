// Taking and giving back the one-run-at-a-time mutex.
#include "RunLock.h"

const char kRunLockName[] = "Global\\UninstallTool.OneRunAtATime";

namespace {

// Windows before 2000 (and the 9x family) knows no "Global\" namespace and refuses a name
// holding a backslash; there the plain name is machine-wide already.
HANDLE CreateRunMutex()
{
    HANDLE mutex = ::CreateMutexA(nullptr, FALSE, kRunLockName);
    if (mutex != nullptr || ::GetLastError() == ERROR_ACCESS_DENIED)
        return mutex;
    return ::CreateMutexA(nullptr, FALSE, kRunLockName + sizeof "Global\\" - 1);
}

}  // namespace

CRunLock::~CRunLock()
{
    if (owned_)
        ::ReleaseMutex(mutex_.Get());
}

RunLockResult CRunLock::Take()
{
    *mutex_.Receive() = CreateRunMutex();
    // Denied: another account's run made it and holds it.
    if (!mutex_.Valid())
        return kRunLockHeld;
    switch (::WaitForSingleObject(mutex_.Get(), 0)) {
    case WAIT_OBJECT_0:
        owned_ = true;
        return kRunLockTaken;
    case WAIT_ABANDONED:
        owned_ = true;
        return kRunLockTakenOver;
    default:
        return kRunLockHeld;
    }
}
