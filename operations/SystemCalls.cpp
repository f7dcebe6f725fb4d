// The real Win32 calls behind the system-changing table.
#include "SystemCalls.h"

#include <shlwapi.h>

#include "RegistryViewDeletion.h"
#include "WininitFile.h"

const SystemCalls &RealSystemCalls()
{
    static const SystemCalls calls = {
        DeleteFileA,   RemoveDirectoryA, SetFileAttributesA, MoveFileExA,    EditWininitAddDelete,
        SHDeleteKeyA,  DeleteKeyTreeInView, RegDeleteValueA, TerminateProcess, CreateProcessA,
        WritePrivateProfileStringA,
    };
    return calls;
}
