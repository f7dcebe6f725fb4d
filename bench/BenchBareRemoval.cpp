// The least a program can do to remove a folder tree: list, delete each file, remove each
// folder after its content. The baseline the tool's folder removal is measured against; the
// optional extras add, one at a time, the per-entry calls the tool makes, to price each.
#include <windows.h>

#include <shlwapi.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "BenchClock.h"

namespace {

// Extra calls per file, named on the command line after the folder.
bool askIsFolder = false;     // PathIsDirectoryA before each deletion
bool clearAttributes = false; // SetFileAttributesA(NORMAL) before each deletion
bool queryAttributes = false; // GetFileAttributesA before each deletion

bool IsDotEntry(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

void RemoveFile(const std::string &path)
{
    if (askIsFolder && PathIsDirectoryA(path.c_str()))
        return;
    if (queryAttributes && GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return;
    if (clearAttributes)
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
}

void RemoveTree(const std::string &folder)
{
    WIN32_FIND_DATAA entry;
    HANDLE listing = FindFirstFileA((folder + "\\*.*").c_str(), &entry);
    if (listing != INVALID_HANDLE_VALUE) {
        do {
            if (IsDotEntry(entry.cFileName))
                continue;
            std::string child = folder + "\\" + entry.cFileName;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(child);
            else
                RemoveFile(child);
        } while (FindNextFileA(listing, &entry));
        FindClose(listing);
    }
    RemoveDirectoryA(folder.c_str());
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: BenchBareRemoval FOLDER [isdir] [setattr] [getattr]\n");
        return 2;
    }
    for (int index = 2; index < argc; ++index) {
        askIsFolder = askIsFolder || strcmp(argv[index], "isdir") == 0;
        clearAttributes = clearAttributes || strcmp(argv[index], "setattr") == 0;
        queryAttributes = queryAttributes || strcmp(argv[index], "getattr") == 0;
    }
    double start = NowMilliseconds();
    RemoveTree(argv[1]);
    double elapsed = NowMilliseconds() - start;
    bool gone = GetFileAttributesA(argv[1]) == INVALID_FILE_ATTRIBUTES;
    printf("bare gone=%d ms=%.1f\n", gone ? 1 : 0, elapsed);
    return gone ? 0 : 1;
}
