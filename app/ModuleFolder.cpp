// Folder of a program path, multibyte-aware.
#include "ModuleFolder.h"

#include <mbstring.h>

void CutAfterLastBackslash(char *path)
{
    if (path == nullptr)
        return;
    unsigned char *last = _mbsrchr(reinterpret_cast<unsigned char *>(path), '\\');
    if (last != nullptr)
        last[1] = '\0';
}
