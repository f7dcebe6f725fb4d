// Loads each library named on its command line by its bare name, as a careless program would,
// optionally after restricting the library search as the tool's programs do first.
// Usage: BareNameLoader [--restrict] NAME...   Prints one line per name: where it came from.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "SystemLibrary.h"

int main(int argc, char **argv)
{
    int first = 1;
    if (argc > 1 && strcmp(argv[1], "--restrict") == 0) {
        RestrictLibrarySearch();
        first = 2;
    }
    for (int index = first; index < argc; ++index) {
        HMODULE library = LoadLibraryA(argv[index]);
        char path[MAX_PATH] = "not loaded";
        if (library != nullptr && GetModuleFileNameA(library, path, MAX_PATH) == 0)
            strcpy(path, "loaded, path unknown");
        printf("%s: %s\n", argv[index], path);
    }
    return 0;
}
