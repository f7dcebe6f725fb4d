// One whole Run of the engine over a script, timed, with the number of status rows it gave.
#include <cstdio>

#include "BenchClock.h"
#include "UninstallEngine.h"

namespace {

int CountRow(const char *, int, void *context)
{
    ++*static_cast<int *>(context);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: BenchRun SCRIPT\n");
        return 2;
    }
    CUninstallEngine engine;
    int rows = 0;
    engine.SetStatusCallback(&CountRow, &rows);
    if (!engine.LoadScript(argv[1])) {
        fprintf(stderr, "LoadScript failed: %s\n", engine.GetErrorText());
        return 1;
    }
    double start = NowMilliseconds();
    int result = engine.Run();
    double elapsed = NowMilliseconds() - start;
    engine.UnloadScript();
    printf("run result=%d rows=%d ms=%.1f\n", result, rows, elapsed);
    return result == 1 ? 0 : 1;
}
