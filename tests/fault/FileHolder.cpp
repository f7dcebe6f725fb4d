// A program that keeps one file open without sharing until it is stopped, as another program
// using the file would. Arguments: the file, then the name of an event set once it is held.
#include <windows.h>

#include "ReadySignal.h"

namespace {
const int kNeverExitsByItself = 7;
}

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    HANDLE file = CreateFileA(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 3;
    if (!SignalReady(argv[2]))
        return 4;
    Sleep(INFINITE);
    CloseHandle(file);
    return kNeverExitsByItself;
}
