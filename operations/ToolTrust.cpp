// Reading who may write a tool and its folder, and comparing a tool's content with its pin.
#include "ToolTrust.h"

#include <windows.h>
#include <aclapi.h>

#include <vector>

#include "OwnedHandles.h"
#include "Sha256.h"
#include "UninstallOperations.h"

namespace {

typedef DWORD(WINAPI *NamedSecurityInfoFn)(LPSTR, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID *,
                                           PSID *, PACL *, PACL *, PSECURITY_DESCRIPTOR *);
typedef BOOL(WINAPI *SidToTextFn)(PSID, LPSTR *);
typedef BOOL(WINAPI *EqualSidFn)(PSID, PSID);
typedef BOOL(WINAPI *TextToSidFn)(LPCSTR, PSID *);
typedef BOOL(WINAPI *KernelObjectSecurityFn)(HANDLE, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR,
                                             DWORD, LPDWORD);
typedef BOOL(WINAPI *DescriptorOwnerFn)(PSECURITY_DESCRIPTOR, PSID *, LPBOOL);
typedef BOOL(WINAPI *DescriptorListFn)(PSECURITY_DESCRIPTOR, LPBOOL, PACL *, LPBOOL);

// Rights that change a file's content or let someone else change it (its rights, its owner,
// deleting it to put another in its place).
const DWORD kFileWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | WRITE_DAC |
                               WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
// In a folder: adding a file or folder, deleting a child, and the same rights over the folder.
const DWORD kFolderWriteRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD |
                                 DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

const char *const kTrustedSids[] = {
    "S-1-5-18",      // the system
    "S-1-5-32-544",  // Administrators
    "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",  // TrustedInstaller
};

struct SecurityCalls {
    NamedSecurityInfoFn namedSecurityInfo = nullptr;
    SidToTextFn sidToText = nullptr;
    TextToSidFn textToSid = nullptr;
    EqualSidFn equalSid = nullptr;
    KernelObjectSecurityFn handleSecurity = nullptr;
    DescriptorOwnerFn descriptorOwner = nullptr;
    DescriptorListFn descriptorList = nullptr;

    SecurityCalls()
    {
        HMODULE advapi = GetModuleHandleA("advapi32.dll");
        if (advapi == nullptr)
            return;
        namedSecurityInfo = LookupFunction<NamedSecurityInfoFn>(advapi, "GetNamedSecurityInfoA");
        sidToText = LookupFunction<SidToTextFn>(advapi, "ConvertSidToStringSidA");
        textToSid = LookupFunction<TextToSidFn>(advapi, "ConvertStringSidToSidA");
        equalSid = LookupFunction<EqualSidFn>(advapi, "EqualSid");
        handleSecurity =
            LookupFunction<KernelObjectSecurityFn>(advapi, "GetKernelObjectSecurity");
        descriptorOwner =
            LookupFunction<DescriptorOwnerFn>(advapi, "GetSecurityDescriptorOwner");
        descriptorList = LookupFunction<DescriptorListFn>(advapi, "GetSecurityDescriptorDacl");
    }
    bool Complete() const
    {
        return namedSecurityInfo != nullptr && sidToText != nullptr && textToSid != nullptr &&
               equalSid != nullptr;
    }
};

std::string SidText(const SecurityCalls &calls, PSID sid)
{
    LPSTR text = nullptr;
    if (!calls.sidToText(sid, &text) || text == nullptr)
        return "unknown";
    std::string result = text;
    LocalFree(text);
    return result;
}

// The account this process runs as: trusted, since a run with administrator rights is it.
std::string OwnAccount(const SecurityCalls &calls)
{
    HANDLE opened = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened))
        return std::string();
    COwnedHandle token(opened);
    DWORD needed = 0;
    GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &needed);
    if (needed == 0)
        return std::string();
    std::vector<BYTE> buffer(needed);
    if (!GetTokenInformation(token.Get(), TokenUser, buffer.data(), needed, &needed))
        return std::string();
    return SidText(calls, reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid);
}

bool IsTrusted(const std::string &sid, const std::string &own)
{
    if (!own.empty() && sid == own)
        return true;
    for (const char *trusted : kTrustedSids)
        if (sid == trusted)
            return true;
    return false;
}

// The first writer among the access list's entries that apply to the object itself.
std::string WriterInList(const SecurityCalls &calls, const ACL *list, DWORD rights,
                         const std::string &own)
{
    const BYTE *entry = reinterpret_cast<const BYTE *>(list) + sizeof(ACL);
    const BYTE *end = reinterpret_cast<const BYTE *>(list) + list->AclSize;
    for (WORD index = 0; index < list->AceCount; ++index) {
        if (entry + sizeof(ACE_HEADER) > end)
            return "unknown";
        const ACE_HEADER *header = reinterpret_cast<const ACE_HEADER *>(entry);
        if (header->AceSize < sizeof(ACE_HEADER) || entry + header->AceSize > end)
            return "unknown";
        bool applies = (header->AceFlags & INHERIT_ONLY_ACE) == 0;
        if (applies && header->AceType == ACCESS_ALLOWED_ACE_TYPE) {
            if (header->AceSize < sizeof(ACCESS_ALLOWED_ACE))
                return "unknown";
            const ACCESS_ALLOWED_ACE *allowed = reinterpret_cast<const ACCESS_ALLOWED_ACE *>(entry);
            if ((allowed->Mask & rights) != 0) {
                std::string sid =
                    SidText(calls, const_cast<DWORD *>(&allowed->SidStart));
                if (!IsTrusted(sid, own))
                    return sid;
            }
        } else if (applies && header->AceType != ACCESS_DENIED_ACE_TYPE &&
                   header->AceType != SYSTEM_AUDIT_ACE_TYPE &&
                   header->AceType != SYSTEM_ALARM_ACE_TYPE) {
            // An entry of a kind read no further might grant anything.
            return "unknown";
        }
        entry += header->AceSize;
    }
    return std::string();
}

// The file stays open, shared for reading only, so that nobody can change or replace it between
// the comparison and the start.
bool SameContent(const std::string &program, const std::string &pinned, COwnedHandle &file)
{
    file = COwnedHandle(CreateFileA(program.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.Valid())
        return false;
    CSha256 hash;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read,
                      nullptr))
            return false;
        if (read == 0)
            break;
        hash.Add(buffer.data(), read);
    }
    return _stricmp(hash.HexDigest().c_str(), pinned.c_str()) == 0;
}

std::string FolderOf(const std::string &program)
{
    size_t separator = program.find_last_of('\\');
    if (separator == std::string::npos)
        return std::string();
    // A drive's root keeps its separator.
    return program.substr(0, separator == 2 && program[1] == ':' ? 3 : separator);
}

// Asked for every file a restore reads: the entry points and this process's own account
// stay the same for the process's life, and asking for them again cost as much as reading
// the file's security itself.
const SecurityCalls &Security()
{
    static const SecurityCalls calls;
    return calls;
}

const std::string &OwnAccountOnce()
{
    static const std::string own =
        Security().Complete() ? OwnAccount(Security()) : std::string();
    return own;
}

// The judgement of an owner and an access list, however they were read.
std::string HolderAmong(PSID owner, const ACL *list, DWORD rights)
{
    const SecurityCalls &calls = Security();
    const std::string &own = OwnAccountOnce();
    if (owner == nullptr)
        return "unknown";
    std::string ownerText = SidText(calls, owner);
    // The owner may always give itself any right.
    if (!IsTrusted(ownerText, own))
        return ownerText;
    // No access list at all lets everyone do anything.
    if (list == nullptr)
        return "S-1-1-0";
    return WriterInList(calls, list, rights, own);
}

}  // namespace

std::string UntrustedWriter(const std::string &path, bool folder)
{
    return UntrustedHolder(path, folder ? kFolderWriteRights : kFileWriteRights);
}

std::string UntrustedHolder(const std::string &path, DWORD rights)
{
    const SecurityCalls &calls = Security();
    if (!calls.Complete())
        return "unknown";
    PSID owner = nullptr;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    if (calls.namedSecurityInfo(name.data(), SE_FILE_OBJECT,
                                OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                nullptr, &list, nullptr, &descriptor) != ERROR_SUCCESS)
        return "unknown";
    std::string writer = HolderAmong(owner, list, rights);
    LocalFree(descriptor);
    return writer;
}

std::string UntrustedFileWriter(HANDLE file)
{
    const SecurityCalls &calls = Security();
    if (!calls.Complete() || calls.handleSecurity == nullptr ||
        calls.descriptorOwner == nullptr || calls.descriptorList == nullptr)
        return "unknown";
    // Room for what a file's owner and a few entries take: the descriptor comes in one call,
    // a larger one in a second.
    std::vector<DWORD> room(256);
    DWORD needed = 0;
    const SECURITY_INFORMATION asked = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD size = static_cast<DWORD>(room.size() * sizeof(DWORD));
    if (!calls.handleSecurity(file, asked, room.data(), size, &needed)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= size)
            return "unknown";
        room.resize(needed / sizeof(DWORD) + 1);
        size = static_cast<DWORD>(room.size() * sizeof(DWORD));
        if (!calls.handleSecurity(file, asked, room.data(), size, &needed))
            return "unknown";
    }
    PSID owner = nullptr;
    BOOL ownerDefaulted = FALSE;
    BOOL listPresent = FALSE;
    PACL list = nullptr;
    BOOL listDefaulted = FALSE;
    if (!calls.descriptorOwner(room.data(), &owner, &ownerDefaulted) ||
        !calls.descriptorList(room.data(), &listPresent, &list, &listDefaulted))
        return "unknown";
    return HolderAmong(owner, listPresent ? list : nullptr, kFileWriteRights);
}

PathRefusal PlantedToolRefusal(const std::string &program, const std::string &pinnedSha256,
                               bool administratorRights, COwnedHandle &heldOpen)
{
    if (!pinnedSha256.empty()) {
        if (!IsSha256Hex(pinnedSha256))
            return PathRefusal{"its sha256 attribute is no SHA-256 digest", ""};
        if (GetFileAttributesA(program.c_str()) == INVALID_FILE_ATTRIBUTES)
            return PathRefusal();
        if (!SameContent(program, pinnedSha256, heldOpen)) {
            heldOpen = COwnedHandle();
            return PathRefusal{"its content is not the one its sha256 attribute names", ""};
        }
        return PathRefusal();
    }
    if (GetPlatformId() != VER_PLATFORM_WIN32_NT || !administratorRights ||
        GetFileAttributesA(program.c_str()) == INVALID_FILE_ATTRIBUTES)
        return PathRefusal();
    std::string writer = UntrustedWriter(program, false);
    if (!writer.empty())
        return PathRefusal{"someone without administrator rights (" + writer +
                               ") could have written it, and no sha256 attribute pins it",
                           program};
    const std::string folder = FolderOf(program);
    writer = folder.empty() ? std::string("unknown") : UntrustedWriter(folder, true);
    if (!writer.empty())
        return PathRefusal{"someone without administrator rights (" + writer +
                               ") could have put it in its folder, and no sha256 attribute pins it",
                           folder};
    return PathRefusal();
}
