// Loads one large script with the engine and parses the same file with Expat alone (no
// handlers, no tree), best of a few rounds each, and reports the tree's peak heap use.
#include <expat.h>

#include <cstdio>
#include <cstdlib>

#include "BenchClock.h"
#include "HeapCount.h"
#include "UninstallEngine.h"
#include "XmlParser.h"

namespace {

const int kRounds = 3;

// Read the way the engine's loader reads: the same block size through the same C library.
bool BareParse(const char *path)
{
    FILE *file = fopen(path, "rb");
    if (file == nullptr)
        return false;
    XML_Parser parser = XML_ParserCreate(nullptr);
    char *block = static_cast<char *>(malloc(CXmlParser::BlockSize));
    bool ok = parser != nullptr && block != nullptr;
    while (ok) {
        size_t length = fread(block, 1, CXmlParser::BlockSize, file);
        int isFinal = feof(file) ? 1 : 0;
        if (XML_Parse(parser, block, static_cast<int>(length), isFinal) == XML_STATUS_ERROR)
            ok = false;
        if (isFinal)
            break;
    }
    free(block);
    if (parser != nullptr)
        XML_ParserFree(parser);
    fclose(file);
    return ok;
}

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
    double load = 1e30;
    long long treePeak = 0;
    for (int round = 0; round < kRounds; ++round) {
        double start = NowMilliseconds();
        if (!BareParse(path)) {
            fprintf(stderr, "bare parse failed\n");
            return 1;
        }
        double elapsed = NowMilliseconds() - start;
        if (elapsed < bare)
            bare = elapsed;

        CUninstallEngine engine;
        heapcount::ResetPeak();
        long long before = heapcount::LiveBytes();
        start = NowMilliseconds();
        if (!engine.LoadScript(path)) {
            fprintf(stderr, "LoadScript failed: %s\n", engine.GetErrorText());
            return 1;
        }
        elapsed = NowMilliseconds() - start;
        if (elapsed < load)
            load = elapsed;
        treePeak = heapcount::PeakBytes() - before;
        engine.UnloadScript();
    }
    printf("load bytes=%lld bare_ms=%.1f load_ms=%.1f peak_bytes=%lld\n", size, bare, load,
           treePeak);
    return 0;
}
