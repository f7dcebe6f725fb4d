// The 64-bit folder keywords under WOW64. Program Files and Common Files of 64-bit programs
// come from the variables Windows sets for 32-bit processes for that very purpose, or from the
// values the 64-bit registry view holds for 64-bit programs; the native System32 is Sysnative
// where Windows has that alias.
#include "NativeFolders.h"

#include <windows.h>

#include <cstring>

#include "DebugTrace.h"
#include "FolderKeywords.h"
#include "OperationResults.h"
#include "RegistryReader.h"
#include "Wow64.h"

namespace {

const char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const DWORD kRoom = 999;

bool FromVariable(const char *variable, std::string &folder)
{
    char value[kRoom + 1];
    DWORD length = GetEnvironmentVariableA(variable, value, kRoom);
    // A value that does not fit comes back as the room it would need: as good as not set.
    if (length == 0 || length >= kRoom)
        return false;
    folder.assign(value, length);
    return true;
}

bool FromNativeRegistry(const char *valueName, std::string &folder)
{
    COwnedKey key;
    if (OpenRegistryKey(HKEY_LOCAL_MACHINE, kCurrentVersionKey, KEY_QUERY_VALUE | KEY_WOW64_64KEY,
                        key) != ERROR_SUCCESS ||
        !ReadStringValue(key.Get(), valueName, kRoom, folder))
        return false;
    return !folder.empty();
}

int SystemFolder(const FolderKeyword &entry, std::string &folder, bool &redirectionOff)
{
    if (!FromVariable("systemroot", folder)) {
        DebugTrace("<<-- GetSpecialFolder(%s) ERROR systemroot %d", entry.name, 0);
        return kResultFolderUnavailable;
    }
    if (folder[folder.size() - 1] != '\\')
        folder += '\\';
    // Through Sysnative the item needs nothing else from the system; only without the alias
    // does the caller have to turn the redirection off around it.
    redirectionOff = !HasSysnativeAlias();
    folder += redirectionOff ? "System32" : "Sysnative";
    if (entry.below == kDriversFolder)
        folder += "\\drivers";
    return kResultDone;
}

}  // namespace

int NativeFolder(const FolderKeyword &entry, std::string &folder, bool &redirectionOff)
{
    redirectionOff = false;
    if (entry.source != kFromNative)
        return kResultUnknownCode;
    if (entry.below != kNoSubfolder)
        return SystemFolder(entry, folder, redirectionOff);
    if (FromVariable(entry.variable, folder) || FromNativeRegistry(entry.valueName, folder))
        return kResultDone;
    DebugTrace("<<-- GetSpecialFolder(%s) ERROR %s %d", entry.name, entry.variable, 0);
    return kResultFolderUnavailable;
}
