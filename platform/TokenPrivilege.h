// A privilege of the process's own token, enabled for the calls that need it held: stopping
// other users' processes, restarting Windows.
#pragma once

#include <windows.h>

#include "OwnedHandles.h"

class CTokenPrivilege {
public:
    // Opens the process's token and looks the privilege up by its name, such as
    // "SeShutdownPrivilege". The 9x family has no tokens: nothing is found there.
    explicit CTokenPrivilege(const char *name);
    CTokenPrivilege(const CTokenPrivilege &) = delete;
    CTokenPrivilege &operator=(const CTokenPrivilege &) = delete;

    // True when the token was opened and the system knows the privilege.
    bool Found() const { return found_; }
    // True when the privilege is enabled now; false also when the token does not hold it.
    bool Enable();

private:
    COwnedHandle token_;
    LUID luid_;
    bool found_;
};
