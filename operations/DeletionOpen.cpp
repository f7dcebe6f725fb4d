// The open a deletion makes beside the file's holders, asked without deleting.
#include "DeletionOpen.h"

#include "OwnedHandles.h"

DWORD OpenAsDeletionDoes(const char *path, bool folder, DWORD alsoAccess)
{
    DWORD flags = folder ? FILE_FLAG_BACKUP_SEMANTICS : FILE_ATTRIBUTE_NORMAL;
    COwnedHandle handle(CreateFileA(path, kDeletionAccess | alsoAccess, kDeletionSharing, nullptr,
                                    OPEN_EXISTING, flags, nullptr));
    return handle.Valid() ? 0 : GetLastError();
}
