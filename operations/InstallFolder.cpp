// Reading the installation folder from the registry, and storing the folder the engine found.
#include <cstring>

#include "RegistryReader.h"
#include "UninstallOperations.h"

const char kFallbackProgramFiles[] = "c:\\program files\\";

namespace {

// The value is read with a declared room of 999 bytes into a buffer one larger, so the text
// always ends inside the buffer.
const DWORD kRegistryValueRoom = 999;

// An expanded folder may take as many bytes as a script's value: 1023 and the NUL.
const DWORD kExpandedRoom = 1024;

// The text with its variables expanded in this process's environment; empty when the
// expansion does not fit, which then counts as no folder at all.
std::string Expanded(const std::string &text)
{
    char expanded[kExpandedRoom];
    DWORD needed = ExpandEnvironmentStringsA(text.c_str(), expanded, kExpandedRoom);
    if (needed == 0 || needed > kExpandedRoom)
        return std::string();
    return std::string(expanded);
}

}  // namespace

std::string CUninstallOperations::ReadRegistryString(const char *keyPath, const char *valueName,
                                                     RegistryView view)
{
    HKEY root = nullptr;
    std::string subKey;
    if (ParseRegistryPath(keyPath, root, subKey) != kResultDone)
        return std::string();

    // Full access, as the product's own installer opened it; a key the user may only read
    // therefore gives no folder.
    COwnedKey key;
    if (OpenRegistryKey(root, subKey.c_str(), KEY_ALL_ACCESS | ViewAccess(view), key) !=
        ERROR_SUCCESS)
        return std::string();
    // Whatever the type, the bytes up to the first NUL.
    DWORD type = 0;
    std::string text;
    if (ReadValueText(key.Get(), valueName != nullptr ? valueName : "", kRegistryValueRoom, type,
                      text) != ERROR_SUCCESS)
        return std::string();
    // Installers write %ProgramFiles%\... as an expandable string and mean the folder it
    // stands for; a plain string holding "%" is a name as it stands, as Windows reads it.
    if (type == REG_EXPAND_SZ)
        return Expanded(text);
    return text;
}

void CUninstallOperations::SetAppPath(const char *folder, int belowProgramFiles)
{
    std::string name = folder != nullptr ? folder : "";
    if (!belowProgramFiles) {
        appPath = name;
        return;
    }
    std::string programFiles;
    if (GetSpecialFolder(kProgramFilesKeyword, programFiles) == kResultDone)
        appPath = JoinPath(programFiles, name);
    else
        appPath = kFallbackProgramFiles + name;
}
