// Loads one large script with the engine and parses the same file with Expat alone (no
// handlers, no tree), best of a few rounds each, and reports the tree's peak heap use. A third
// parse with handlers that do nothing tells Expat's own cost of reporting from the tree's.
#include <expat.h>

#include <cstdio>
#include <cstdlib>

#include "BareParse.h"
#include "BenchClock.h"
#include "HeapCount.h"
#include "UninstallEngine.h"
#include "XmlParser.h"

namespace {

const int kRounds = 3;

long long FileSize(const char *path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: BenchScriptLoad SCRIPT\n");
        return 2;
    }
    const char *path = argv[1];
    long long size = FileSize(path);
    double bare = 1e30;
    double handlers = 1e30;
    double load = 1e30;
    long long treePeak = 0;
    long long treeAllocations = 0;
    for (int round = 0; round < kRounds; ++round) {
        double start = NowMilliseconds();
        if (!BareExpatParse(path, false)) {
            fprintf(stderr, "bare parse failed\n");
            return 1;
        }
        double elapsed = NowMilliseconds() - start;
        if (elapsed < bare)
            bare = elapsed;
        start = NowMilliseconds();
        BareExpatParse(path, true);
        elapsed = NowMilliseconds() - start;
        if (elapsed < handlers)
            handlers = elapsed;

        CUninstallEngine engine;
        heapcount::ResetPeak();
        long long before = heapcount::LiveBytes();
        long long allocationsBefore = heapcount::Allocations();
        start = NowMilliseconds();
        if (!engine.LoadScript(path)) {
            fprintf(stderr, "LoadScript failed: %s\n", engine.GetErrorText());
            return 1;
        }
        elapsed = NowMilliseconds() - start;
        if (elapsed < load)
            load = elapsed;
        treePeak = heapcount::PeakBytes() - before;
        treeAllocations = heapcount::Allocations() - allocationsBefore;
        engine.UnloadScript();
    }
    printf("load bytes=%lld bare_ms=%.1f handlers_ms=%.1f load_ms=%.1f peak_bytes=%lld "
           "allocations=%lld\n",
           size, bare, handlers, load, treePeak, treeAllocations);
    return 0;
}
