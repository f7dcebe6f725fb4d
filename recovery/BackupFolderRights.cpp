// The backup folder's access list, built from well-known SIDs so no account name is looked up.
#include "BackupFolderRights.h"

#include <vector>

#include "ToolTrust.h"
#include "UninstallOperations.h"

namespace {

// A SID of the NT authority: SYSTEM (18) or, below the built-in domain (32), Administrators
// (544).
class CWellKnownSid {
public:
    CWellKnownSid(DWORD first, DWORD second, BYTE count)
    {
        SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
        if (!AllocateAndInitializeSid(&nt, count, first, second, 0, 0, 0, 0, 0, 0, &sid_))
            sid_ = nullptr;
    }
    ~CWellKnownSid()
    {
        if (sid_ != nullptr)
            FreeSid(sid_);
    }
    CWellKnownSid(const CWellKnownSid &) = delete;
    CWellKnownSid &operator=(const CWellKnownSid &) = delete;
    PSID Get() const { return sid_; }

private:
    PSID sid_ = nullptr;
};

}  // namespace

DWORD MakeAdministratorsFolder(const std::string &path)
{
    if (GetPlatformId() != VER_PLATFORM_WIN32_NT)
        return CreateDirectoryA(path.c_str(), nullptr) ? ERROR_SUCCESS : GetLastError();
    CWellKnownSid administrators(SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 2);
    CWellKnownSid system(SECURITY_LOCAL_SYSTEM_RID, 0, 1);
    if (administrators.Get() == nullptr || system.Get() == nullptr)
        return GetLastError();
    DWORD listSize = sizeof(ACL) + 2 * sizeof(ACCESS_ALLOWED_ACE) +
                     GetLengthSid(administrators.Get()) + GetLengthSid(system.Get());
    std::vector<DWORD> listRoom(listSize / sizeof(DWORD) + 1);
    PACL list = reinterpret_cast<PACL>(listRoom.data());
    const DWORD inherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    SECURITY_DESCRIPTOR descriptor;
    if (!InitializeAcl(list, listSize, ACL_REVISION) ||
        !AddAccessAllowedAceEx(list, ACL_REVISION, inherit, FILE_ALL_ACCESS,
                               administrators.Get()) ||
        !AddAccessAllowedAceEx(list, ACL_REVISION, inherit, FILE_ALL_ACCESS, system.Get()) ||
        !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor, TRUE, list, FALSE) ||
        !SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED) ||
        !SetSecurityDescriptorOwner(&descriptor, administrators.Get(), FALSE))
        return GetLastError();
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, &descriptor, FALSE};
    if (CreateDirectoryA(path.c_str(), &attributes))
        return ERROR_SUCCESS;
    // An administrator whose token may not give the group as owner keeps the ownership; the
    // access list is the same.
    if (GetLastError() != ERROR_INVALID_OWNER)
        return GetLastError();
    SetSecurityDescriptorOwner(&descriptor, nullptr, FALSE);
    return CreateDirectoryA(path.c_str(), &attributes) ? ERROR_SUCCESS : GetLastError();
}

std::string BackupPartWriter(const std::string &path, bool folder)
{
    if (GetPlatformId() != VER_PLATFORM_WIN32_NT ||
        GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return std::string();
    return UntrustedWriter(path, folder);
}

std::string UntrustedText(const std::string &writer)
{
    return "refused: " + writer + ", who has no administrator rights, could have written it "
           "(--trust-backup vouches for the backup)";
}
