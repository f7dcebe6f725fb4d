// Imports one function from each system library the delivered programs import, and does nothing
// else: whatever a planted library shows loaded in this program is brought in by those system
// libraries themselves before any program code runs, not by a program's choice.
#include <windows.h>
#include <shlwapi.h>
#include <objbase.h>

#include <cstdio>

int main()
{
    const void *volatile imports[] = {
        reinterpret_cast<const void *>(&::GetTickCount),
        reinterpret_cast<const void *>(&::GetDesktopWindow),
        reinterpret_cast<const void *>(&::GetStockObject),
        reinterpret_cast<const void *>(&::RegCloseKey),
        reinterpret_cast<const void *>(&::PathFindFileNameA),
        reinterpret_cast<const void *>(&::CoUninitialize),
    };
    int present = 0;
    for (const void *function : imports)
        present += function != nullptr;
    printf("%d system functions imported\n", present);
    return 0;
}
