// Reading a whole file with the Win32 calls, whatever other programs share with us.
#include "WholeFile.h"

#include <windows.h>

#include "OwnedHandles.h"

bool ReadWholeFile(const std::string &path, std::string &bytes)
{
    COwnedHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        return false;
    DWORD high = 0;
    DWORD size = GetFileSize(file.Get(), &high);
    // What restore reads is a manifest and registry files: far below 4 GB, or not ours.
    if ((size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || high != 0)
        return false;
    bytes.assign(size, '\0');
    DWORD got = 0;
    return size == 0 || (ReadFile(file.Get(), &bytes[0], size, &got, nullptr) && got == size);
}
