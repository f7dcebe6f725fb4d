// The names of the restart-time queues, shared by what writes them, edits them and previews them.
#include "RestartQueueFormat.h"

const char kSessionManagerKey[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const char kPendingRenamesValue[] = "PendingFileRenameOperations";

bool WininitPath(std::string &file, DWORD &error)
{
    char windows[MAX_PATH];
    SetLastError(ERROR_SUCCESS);
    UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        DWORD reason = GetLastError();
        error = reason != ERROR_SUCCESS ? reason : ERROR_BUFFER_OVERFLOW;
        return false;
    }
    file.assign(windows, length);
    if (file[file.size() - 1] != '\\')
        file += '\\';
    file += "wininit.ini";
    return true;
}
