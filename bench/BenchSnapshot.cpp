// The floors and loads of the snapshot and the draft:
//   bare: the roots a snapshot of this machine walks, listed with nothing but FindFirstFileExA
//         (basic information, large fetches) and RegEnumKeyExA / RegEnumValueA with the data,
//         nothing written; its time is what any snapshot must pay.
//   make BEFORE AFTER COMMON ADDED: two snapshots of this machine sharing COMMON entries, AFTER
//         holding ADDED more below one new folder, for the draft's time at two sizes.
//   draft BEFORE AFTER: the draft of the two, its time and the heap's peak above the start.
//   parts FILE: the snapshot's file walk (with and without the content marks), registry walk
//         and the rest, each timed alone.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "Draft.h"
#include "HeapCount.h"
#include "Snapshot.h"
#include "Wow64.h"

namespace {

// Matches FindFirstFileExA, which is looked up at run time and called through this pointer.
typedef HANDLE(WINAPI *FindFirstExFn)(LPCSTR, FINDEX_INFO_LEVELS, LPVOID, FINDEX_SEARCH_OPS,
                                      LPVOID, DWORD);

// One set of totals passed by reference through both recursive walks. Folders count among the
// files.
struct Counts {
    unsigned long long files = 0;
    unsigned long long keys = 0;
    unsigned long long values = 0;
};

// Recurses depth first and keeps one search handle open per folder level. A null findFirstEx
// selects plain FindFirstFileA.
void BareFolder(FindFirstExFn findFirstEx, const std::string &folder, Counts &counts)
{
    WIN32_FIND_DATAA data;
    // 1 asks for basic information, which leaves out the short name, and 2 for large fetches. Both
    // are given as numbers, so headers without these names will do.
    HANDLE listing = findFirstEx != nullptr
                         ? findFirstEx((folder + "\\*").c_str(), static_cast<FINDEX_INFO_LEVELS>(1),
                                       &data, FindExSearchNameMatch, nullptr, 2)
                         : FindFirstFileA((folder + "\\*").c_str(), &data);
    // A system that does not know the basic level or the flag refuses the first call, so the
    // standard level is tried before the folder is given up. A folder that cannot be listed costs
    // both calls and adds nothing.
    if (listing == INVALID_HANDLE_VALUE && findFirstEx != nullptr)
        listing = findFirstEx((folder + "\\*").c_str(), FindExInfoStandard, &data,
                              FindExSearchNameMatch, nullptr, 0);
    if (listing == INVALID_HANDLE_VALUE)
        return;
    do {
        if (strcmp(data.cFileName, ".") == 0 || strcmp(data.cFileName, "..") == 0)
            continue;
        ++counts.files;
        // A junction or other reparse point is counted as an entry but not entered, since it may
        // lead back to a folder above it and the recursion would not end.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
            (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
            BareFolder(findFirstEx, folder + "\\" + data.cFileName, counts);
    } while (FindNextFileA(listing, &data));
    FindClose(listing);
}

// The caller's buffer serves the whole recursion, so once it has grown for one large value it
// stays large for the keys that follow. The view goes along to each subkey, so the walk stays in
// the registry view it began in.
void BareKey(HKEY parent, const char *name, REGSAM view, std::vector<BYTE> &buffer,
             Counts &counts)
{
    HKEY key = nullptr;
    // A key that is missing or may not be read is passed over uncounted, with everything below it.
    if (RegOpenKeyExA(parent, name, 0, KEY_READ | view, &key) != ERROR_SUCCESS)
        return;
    ++counts.keys;
    char child[256];
    for (DWORD index = 0;; ++index) {
        // Both lengths are overwritten by the call with what it found, so they are set again for
        // every value.
        DWORD length = sizeof child;
        DWORD size = static_cast<DWORD>(buffer.size());
        DWORD type = 0;
        LONG result = RegEnumValueA(key, index, child, &length, nullptr, &type, buffer.data(),
                                    &size);
        if (result == ERROR_MORE_DATA) {
            buffer.resize(size + 1);
            // Cancels the loop's ++index so that the same value is asked for again. At index 0 the
            // unsigned index wraps round and the increment brings it back to 0.
            --index;
            continue;
        }
        if (result != ERROR_SUCCESS)
            break;
        ++counts.values;
    }
    // Subkeys come after the values. A key name has at most 255 characters, so child holds it with
    // its terminator.
    for (DWORD index = 0;; ++index) {
        DWORD length = sizeof child;
        if (RegEnumKeyExA(key, index, child, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        BareKey(key, child, view, buffer, counts);
    }
    RegCloseKey(key);
}

int Bare()
{
    // Taking the roots from the snapshot's own plan keeps the two times comparable. The plan is
    // built before the clock starts, so its cost is not in the result.
    SnapshotPlan plan = MachineSnapshotPlan();
    HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
    // Looked up by name because an older kernel may not export it; the null result then leads
    // BareFolder to FindFirstFileA.
    FindFirstExFn findFirstEx =
        kernel != nullptr ? reinterpret_cast<FindFirstExFn>(reinterpret_cast<void *>(
                                GetProcAddress(kernel, "FindFirstFileExA")))
                          : nullptr;
    double start = NowMilliseconds();
    Counts counts;
    for (const std::string &folder : plan.folders)
        BareFolder(findFirstEx, folder, counts);
    if (!plan.nativeFolders.empty()) {
        // Lives only for this block, so it covers the native folders and is gone before the
        // registry walk.
        CFileRedirectionOff off;
        for (const std::string &folder : plan.nativeFolders)
            BareFolder(findFirstEx, folder, counts);
    }
    std::vector<BYTE> buffer(4096);
    for (const std::vector<SnapshotKeyRoot> *keys : {&plan.keys, &plan.nativeKeys})
        for (const SnapshotKeyRoot &key : *keys)
            BareKey(key.root, key.subKey.c_str(), key.view, buffer, counts);
    printf("bare ms=%.1f files=%llu keys=%llu values=%llu\n", NowMilliseconds() - start,
           counts.files, counts.keys, counts.values);
    return 0;
}

// A file entry as a snapshot writes it, in a folder sorted before the next.
void WriteEntries(FILE *out, const char *folder, unsigned long long count)
{
    // The folder's own line comes first, then each subfolder's line just before its first file, so
    // a parent always precedes its content.
    fprintf(out, "file\tC:\\%s\t\tdir\t0\t00000010\t01DD000000000000\n", folder);
    for (unsigned long long index = 0; index < count; ++index) {
        if (index % 100 == 0)
            fprintf(out, "file\tC:\\%s\\d%08llu\t\tdir\t0\t00000010\t01DD000000000000\n", folder,
                    index / 100);
        // Everything derives from index, so two calls with the same arguments write the same
        // lines. File 12345 lies in d00000123 with size 2345 and a time ending in 3039. The zero
        // padding keeps number order and name order alike up to eight digits.
        fprintf(out, "file\tC:\\%s\\d%08llu\\f%08llu.dat\t\tfile\t%llu\t00000020\t01DD00000000%04llX\n",
                folder, index / 100, index, index % 5000, index % 65536);
    }
}

unsigned long long EntriesOf(unsigned long long count)
{
    // The folder itself, its files, and one subfolder per hundred files begun: 250 files give 1 +
    // 250 + 3 = 254. It must agree with the lines WriteEntries writes, because the end line states
    // this total.
    return 1 + count + (count + 99) / 100;
}

bool WriteSnapshotFile(const char *path, const char *time, unsigned long long common,
                       unsigned long long added)
{
    // Binary mode keeps each line end a single \n.
    FILE *out = fopen(path, "wb");
    if (out == nullptr)
        return false;
    fprintf(out, "uninstall-snapshot 1\nmachine\t%s\ntime\t%s\tbench\nsystem\tnt\tnative\n",
            SnapshotMachineName().c_str(), time);
    // "BenchCommon" sorts before "BenchZAdded", so the two folders stay in the walk's order.
    WriteEntries(out, "BenchCommon", common);
    unsigned long long entries = EntriesOf(common);
    if (added > 0) {
        WriteEntries(out, "BenchZAdded", added);
        entries += EntriesOf(added);
    }
    fprintf(out, "end\t%llu\t0\n", entries);
    // Closing writes out the last buffered lines, so its result counts as part of the writing.
    return fclose(out) == 0;
}

int Make(const char *before, const char *after, unsigned long long common,
         unsigned long long added)
{
    // The common entries come out the same in both files. Only the time line, the added folder and
    // the total at the end differ, and with ADDED 0 there is no added folder.
    if (!WriteSnapshotFile(before, "01DD000000000000", common, 0) ||
        !WriteSnapshotFile(after, "01DD000000000001", common, added)) {
        fprintf(stderr, "cannot write the snapshots\n");
        return 1;
    }
    return 0;
}

int DraftBench(const char *before, const char *after)
{
    DraftInput input;
    input.before = before;
    input.after = after;
    // The input is filled in before this point, so the reported peak covers the draft's work and
    // its result but not the paths. Resetting first makes the peak start from the same live bytes
    // that are subtracted later.
    heapcount::ResetPeak();
    long long startBytes = heapcount::LiveBytes();
    double start = NowMilliseconds();
    DraftResult result;
    std::string error;
    if (!DraftScript(input, result, error)) {
        fprintf(stderr, "draft: %s\n", error.c_str());
        return 1;
    }
    double ms = NowMilliseconds() - start;
    printf("draft ms=%.1f items=%u peak_bytes=%lld\n", ms,
           static_cast<unsigned>(result.items.size()), heapcount::PeakBytes() - startBytes);
    return 0;
}

// The snapshot's parts one by one, written to a scratch file, to tell where its time goes.
int Parts(const char *path)
{
    // The narrow functions capture nothing, so each converts to a plain function pointer. Each one
    // removes from a full plan what its part must not measure.
    struct Part {
        const char *name;
        void (*narrow)(SnapshotPlan &);
    };
    // The difference between files and files_unmarked is the price of the content marks. What rest
    // keeps is the shortcut folders, the processes and the restart queue.
    const Part parts[] = {
        {"whole", [](SnapshotPlan &) {}},
        {"files", [](SnapshotPlan &plan) {
             plan.keys.clear();
             plan.nativeKeys.clear();
             plan.shortcutFolders.clear();
             plan.processes = plan.restartQueue = false;
         }},
        {"files_unmarked", [](SnapshotPlan &plan) {
             plan.keys.clear();
             plan.nativeKeys.clear();
             plan.shortcutFolders.clear();
             plan.processes = plan.restartQueue = false;
             // Replaces the hashed folders with an empty default while the walked folders stay as
             // they are.
             plan.hashed = HashedFolders();
         }},
        {"registry", [](SnapshotPlan &plan) {
             plan.folders.clear();
             plan.nativeFolders.clear();
             plan.shortcutFolders.clear();
             plan.processes = plan.restartQueue = false;
         }},
        {"rest", [](SnapshotPlan &plan) {
             plan.folders.clear();
             plan.nativeFolders.clear();
             plan.keys.clear();
             plan.nativeKeys.clear();
         }},
    };
    for (const Part &part : parts) {
        // A new plan for every part, since narrow clears lists that the next part may need.
        SnapshotPlan plan = MachineSnapshotPlan();
        part.narrow(plan);
        // Each part overwrites the one before, so the file ends up holding the last part only.
        FILE *out = fopen(path, "wb");
        if (out == nullptr)
            return 1;
        double start = NowMilliseconds();
        SnapshotResult result;
        WriteSnapshot(plan, out, nullptr, result);
        // Closed before the clock is read, so that writing out the buffered rest counts towards
        // the part.
        fclose(out);
        printf("%s_ms=%.1f ", part.name, NowMilliseconds() - start);
    }
    printf("\n");
    return 0;
}

}  // namespace

// Each command needs its exact number of arguments; anything else falls through to the usage text
// and exit code 2. A count that is not a number reads as 0.
int main(int argc, char **argv)
{
    if (argc == 2 && strcmp(argv[1], "bare") == 0)
        return Bare();
    if (argc == 6 && strcmp(argv[1], "make") == 0)
        return Make(argv[2], argv[3], strtoull(argv[4], nullptr, 10),
                    strtoull(argv[5], nullptr, 10));
    if (argc == 3 && strcmp(argv[1], "parts") == 0)
        return Parts(argv[2]);
    if (argc == 4 && strcmp(argv[1], "draft") == 0)
        return DraftBench(argv[2], argv[3]);
    fprintf(stderr, "usage: BenchSnapshot bare | parts FILE | make BEFORE AFTER COMMON ADDED | "
                    "draft BEFORE AFTER\n");
    return 2;
}
