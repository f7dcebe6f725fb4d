// The floors the console's backup, restore and check are measured against: a bare CopyFileA
// loop over a folder tree (removing each file after its copy, for a backup's removal), registry
// values read and written once, and a bare Expat parse of a script.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BareParse.h"

namespace {

const char kValuesKey[] = "Software\\Bench Values";
const char kCopiesKey[] = "Software\\Bench Values Copy";

// files counts registry values and parsed scripts as well, and includes the entries that failed.
struct Tally {
    long files = 0;
    long failures = 0;
};

void CopyTree(const std::string &from, const std::string &to, bool remove, Tally &tally)
{
    // The result is not checked, as the folder may exist already. Parents are made before their
    // children, but the folder above the topmost target must exist.
    CreateDirectoryA(to.c_str(), nullptr);
    WIN32_FIND_DATAA entry;
    HANDLE listing = FindFirstFileA((from + "\\*").c_str(), &entry);
    if (listing == INVALID_HANDLE_VALUE)
        return;
    do {
        if (strcmp(entry.cFileName, ".") == 0 || strcmp(entry.cFileName, "..") == 0)
            continue;
        std::string source = from + "\\" + entry.cFileName;
        std::string target = to + "\\" + entry.cFileName;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            CopyTree(source, target, remove, tally);
            continue;
        }
        // TRUE refuses to overwrite, so targets left by an earlier run count as failures. In a
        // move, the source is deleted only after its copy succeeded.
        if (!CopyFileA(source.c_str(), target.c_str(), TRUE))
            ++tally.failures;
        else if (remove && !DeleteFileA(source.c_str()))
            ++tally.failures;
        ++tally.files;
    } while (FindNextFileA(listing, &entry));
    // Closed before the removal below, since an open listing keeps the folder in use.
    // RemoveDirectoryA takes only an empty folder, so one with a file left in it stays.
    FindClose(listing);
    if (remove)
        RemoveDirectoryA(from.c_str());
}

std::string ValueName(int index)
{
    char name[16];
    wsprintfA(name, "v%05d", index);
    return name;
}

// make: the values a script removes; floor: each read, kept in a copy key and deleted; back:
// each copy read and written back.
int Values(const char *mode, int count, Tally &tally)
{
    bool make = strcmp(mode, "make") == 0;
    bool back = strcmp(mode, "back") == 0;
    HKEY from = nullptr;
    HKEY to = nullptr;
    // make and back write to kValuesKey, floor writes to kCopiesKey. The modes therefore build on
    // each other: make, then floor, then back.
    if (RegCreateKeyA(HKEY_CURRENT_USER, make || back ? kCopiesKey : kValuesKey, &from) !=
            ERROR_SUCCESS ||
        RegCreateKeyA(HKEY_CURRENT_USER, make || back ? kValuesKey : kCopiesKey, &to) !=
            ERROR_SUCCESS)
        return 1;
    for (int index = 0; index < count; ++index) {
        std::string name = ValueName(index);
        char data[64];
        // Set anew for each value, because RegQueryValueExA replaces it with the length it read.
        DWORD size = sizeof data;
        DWORD type = REG_SZ;
        if (make) {
            // The registry size includes the terminator, which wsprintfA does not count: "value
            // number 7" has 14 characters and is stored as 15 bytes.
            size = static_cast<DWORD>(wsprintfA(data, "value number %d", index) + 1);
        } else if (RegQueryValueExA(from, name.c_str(), nullptr, &type,
                                    reinterpret_cast<BYTE *>(data), &size) != ERROR_SUCCESS) {
            ++tally.failures;
            continue;
        }
        if (RegSetValueExA(to, name.c_str(), 0, type, reinterpret_cast<BYTE *>(data), size) !=
            ERROR_SUCCESS)
            ++tally.failures;
        // Only floor deletes what it read; back leaves the copies in place.
        if (!make && !back)
            RegDeleteValueA(from, name.c_str());
        ++tally.files;
    }
    RegCloseKey(from);
    RegCloseKey(to);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    Tally tally;
    if (argc == 4 && strcmp(argv[1], "copy") == 0) {
        CopyTree(argv[2], argv[3], false, tally);
    } else if (argc == 4 && strcmp(argv[1], "move") == 0) {
        CopyTree(argv[2], argv[3], true, tally);
    } else if (argc == 4 && strcmp(argv[1], "values") == 0) {
        // A nonzero result means a key could not be opened; failures of single values are in the
        // tally.
        if (Values(argv[2], atoi(argv[3]), tally) != 0)
            return 1;
    } else if (argc == 3 && strcmp(argv[1], "expat") == 0) {
        if (!BareExpatParse(argv[2], false))
            return 1;
        ++tally.files;
    } else {
        fprintf(stderr, "usage: BenchFloors copy|move FROM TO | values make|floor|back COUNT | "
                        "expat FILE\n");
        return 2;
    }
    printf("floor %s done=%ld failures=%ld\n", argv[1], tally.files, tally.failures);
    // Exit code 0 needs a run without failures; a wrong command line has already ended with 2.
    return tally.failures == 0 ? 0 : 1;
}
