// Telling this machine's own shares from another's, and learning the folders they serve.
#include <windows.h>
#include <lm.h>

#include "LocalShares.h"

#include <cstring>

#include "NetworkAddresses.h"
#include "OwnedHandles.h"
#include "SystemLibrary.h"

namespace {

// NetShareGetInfo and NetApiBufferFree are reached through pointers of these types, so
// NETAPI32.DLL is loaded only when a share is asked about.
typedef NET_API_STATUS(WINAPI *ShareInfoFn)(LPWSTR server, LPWSTR share, DWORD level,
                                            LPBYTE *buffer);
typedef NET_API_STATUS(WINAPI *BufferFreeFn)(LPVOID buffer);
typedef BOOL(WINAPI *ComputerNameExFn)(COMPUTER_NAME_FORMAT format, LPSTR name, LPDWORD size);

// Case-blind match in which two empty strings do not count as equal, so an empty server or a
// computer name that came back empty matches nothing.
bool SameName(const std::string &a, const std::string &b)
{
    return !a.empty() && a.size() == b.size() && _stricmp(a.c_str(), b.c_str()) == 0;
}

bool IsOwnName(const std::string &server)
{
    if (SameName(server, "localhost"))
        return true;
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    // Goes in as the room and comes back as the name's length without its terminator, which is why
    // the string is built from it.
    DWORD size = sizeof name;
    if (GetComputerNameA(name, &size) && SameName(server, std::string(name, size)))
        return true;
    // Looked up at run time: where kernel32 does not export it, the NetBIOS name above is the last
    // one compared.
    ComputerNameExFn nameEx = LookupFunction<ComputerNameExFn>(GetModuleHandleA("kernel32.dll"),
                                                               "GetComputerNameExA");
    if (nameEx == nullptr)
        return false;
    const COMPUTER_NAME_FORMAT formats[] = {ComputerNameDnsHostname,
                                            ComputerNameDnsFullyQualified};
    for (COMPUTER_NAME_FORMAT format : formats) {
        char dns[256] = {};
        DWORD length = sizeof dns;
        // A DNS name that does not fit the buffer makes the call fail, and the loop goes on to the
        // next format.
        if (nameEx(format, dns, &length) && length < sizeof dns &&
            SameName(server, std::string(dns, length)))
            return true;
    }
    return false;
}

// The folder the system's file server names for the share; false when it does not answer.
bool AskTheServer(const std::string &share, std::string &path)
{
    CLoadedLibrary library("NETAPI32.DLL");
    if (library.Get() == nullptr)
        return false;
    ShareInfoFn shareInfo = LookupFunction<ShareInfoFn>(library.Get(), "NetShareGetInfo");
    BufferFreeFn bufferFree = LookupFunction<BufferFreeFn>(library.Get(), "NetApiBufferFree");
    wchar_t name[NNLEN + 1] = {};
    // Both functions must be there before the question is asked, since a buffer from the first can
    // only be released by the second. A share name longer than NNLEN makes the conversion return 0
    // and ends here too.
    if (shareInfo == nullptr || bufferFree == nullptr ||
        MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, share.c_str(), -1, name, NNLEN + 1) ==
            0)
        return false;
    LPBYTE buffer = nullptr;
    // A null server means this machine; level 2 is the record that carries the folder's path.
    if (shareInfo(nullptr, name, 2, &buffer) != NERR_Success || buffer == nullptr)
        return false;
    const SHARE_INFO_2 *info = reinterpret_cast<const SHARE_INFO_2 *>(buffer);
    char local[MAX_PATH] = {};
    BOOL lost = FALSE;
    // The path lies inside the buffer, so it is converted before the buffer is freed. The length
    // counts the terminator: "C:\Data" gives 8, and 7 characters are kept; an empty path gives 1.
    int length = info->shi2_path == nullptr
                     ? 0
                     : WideCharToMultiByte(CP_ACP, 0, info->shi2_path, -1, local, MAX_PATH,
                                           nullptr, &lost);
    bufferFree(buffer);
    // A folder the code page cannot name is one no rule could compare.
    if (length <= 1 || lost)
        return false;
    path.assign(local, static_cast<size_t>(length - 1));
    return true;
}

// The administrative shares every NT machine makes: a drive's root as "C$", the Windows folder
// as "ADMIN$".
bool AdministrativeShare(const std::string &share, std::string &path)
{
    // "c$" becomes "c:\" by its form alone; whether such a drive exists is not checked.
    if (share.size() == 2 && share[1] == '$' &&
        ((share[0] >= 'A' && share[0] <= 'Z') || (share[0] >= 'a' && share[0] <= 'z'))) {
        path = std::string(1, share[0]) + ":\\";
        return true;
    }
    if (_stricmp(share.c_str(), "ADMIN$") != 0)
        return false;
    char windows[MAX_PATH];
    UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
    // A buffer too small is answered with the room needed, so a length of MAX_PATH or more means
    // nothing usable was written.
    if (length == 0 || length >= MAX_PATH)
        return false;
    path.assign(windows, length);
    return true;
}

}  // namespace

bool IsThisMachine(const std::string &server)
{
    unsigned char v4[4], v6[16];
    if (ParseIpv4(server, v4))
        return IsOwnAddress(v4, sizeof v4);
    if (ParseIpv6Literal(server, v6))
        return IsOwnAddress(v6, sizeof v6);
    return IsOwnName(server);
}

bool LocalFolderOfShare(const std::string &share, std::string &folder)
{
    std::string path;
    // The file server's answer comes first, as it knows the real folder; the fixed rule for
    // administrative shares serves only when it gives none.
    if (!AskTheServer(share, path) && !AdministrativeShare(share, path))
        return false;
    // A share served from another share would lead the question round again.
    if (path.size() < 3 || path[1] != ':' || path[2] != '\\')
        return false;
    folder = path;
    return true;
}
