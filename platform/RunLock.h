// One run at a time on the machine: the named mutex the dialog and the console's run hold
// while they change anything, so that a user's dialog and a deployment's run never meet.
#pragma once

#include "OwnedHandles.h"

// The mutex's name in the machine-wide namespace, seen from every session.
extern const char kRunLockName[];

enum RunLockResult {
    kRunLockTaken,
    // The run that held it ended without letting it go (it was killed): this one goes on.
    kRunLockTakenOver,
    // Another run is going.
    kRunLockHeld,
};

class CRunLock {
public:
    CRunLock() = default;
    ~CRunLock();
    CRunLock(const CRunLock &) = delete;
    CRunLock &operator=(const CRunLock &) = delete;

    // Takes the mutex without waiting. Whatever the result, a second call is not made.
    RunLockResult Take();

private:
    COwnedHandle mutex_;
    bool owned_ = false;
};
