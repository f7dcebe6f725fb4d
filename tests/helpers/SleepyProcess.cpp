// A process for the termination tests: it waits until it is killed, so an exit code of 0 can only
// come from whoever stopped it.
//
// Arguments, both optional: the name of an event the test waits on, set once the program is
// ready, and the path of a library to load first (a process known by one of its libraries).
#include <windows.h>

#include "ReadySignal.h"

namespace {
const int kNeverExitsByItself = 7;
}

int main(int argc, char **argv)
{
    if (argc > 2 && LoadLibraryA(argv[2]) == nullptr)
        return 2;
    if (argc > 1 && !SignalReady(argv[1]))
        return 3;
    Sleep(INFINITE);
    return kNeverExitsByItself;
}
