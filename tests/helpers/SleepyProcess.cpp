// A process for the termination tests: it waits until it is killed, so an exit code of 0 can only
// come from whoever stopped it.
//
// Arguments, both optional: the name of an event the test waits on, set once the program is
// ready, and the path of a library to load first (a process known by one of its libraries).
#include <windows.h>

namespace {
const int kNeverExitsByItself = 7;
}

int main(int argc, char **argv)
{
    if (argc > 2 && LoadLibraryA(argv[2]) == nullptr)
        return 2;
    if (argc > 1) {
        HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[1]);
        if (ready == nullptr)
            return 3;
        SetEvent(ready);
        CloseHandle(ready);
    }
    Sleep(INFINITE);
    return kNeverExitsByItself;
}
