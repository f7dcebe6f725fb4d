// Removes one folder tree with the tool's own folder removal and prints how long it took.
#include <cstdio>

#include "BenchClock.h"
#include "UninstallOperations.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: BenchDelDir FOLDER\n");
        return 2;
    }
    CUninstallOperations operations;
    double start = NowMilliseconds();
    int result = operations.DelDir(argv[1]);
    double elapsed = NowMilliseconds() - start;
    bool gone = GetFileAttributesA(argv[1]) == INVALID_FILE_ATTRIBUTES;
    printf("deldir result=%d gone=%d restart=%d ms=%.1f\n", result, gone ? 1 : 0,
           operations.restartNeeded, elapsed);
    return result == 0 && gone ? 0 : 1;
}
