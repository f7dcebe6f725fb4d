// The backup folder's access list, built from well-known SIDs so no account name is looked up.
#include "BackupFolderRights.h"

#include <vector>

#include "PathText.h"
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

std::string BackupFileWriter(HANDLE file)
{
    return GetPlatformId() != VER_PLATFORM_WIN32_NT ? std::string() : UntrustedFileWriter(file);
}

std::string UntrustedText(const std::string &writer)
{
    return "refused: " + writer + ", who has no administrator rights, could have written it "
           "(--trust-backup vouches for the backup)";
}

namespace {

// The folder above; empty for a drive root or a share's root, which no one renames.
std::string FolderAbove(const std::string &path)
{
    std::string trimmed = path;
    while (trimmed.size() > 3 && trimmed.back() == '\\')
        trimmed.pop_back();
    size_t separator = trimmed.find_last_of('\\');
    if (separator == std::string::npos || separator + 1 == trimmed.size())
        return std::string();
    if (trimmed.compare(0, 2, "\\\\") == 0) {
        size_t share = trimmed.find('\\', 2);
        if (share == std::string::npos || separator <= share)
            return std::string();
        return trimmed.substr(0, separator);
    }
    if (separator < 2)
        return std::string();
    return separator == 2 ? trimmed.substr(0, 3) : trimmed.substr(0, separator);
}

}  // namespace

DWORD MakeAdministratorsFolders(const std::string &path)
{
    std::string folder = WithoutTrailingSeparators(path);
    DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS;
    std::string above = FolderAbove(folder);
    if (!above.empty()) {
        DWORD made = MakeAdministratorsFolders(above);
        if (made != ERROR_SUCCESS)
            return made;
    }
    // One that appeared meanwhile is someone else's: it fails here rather than hold the backup.
    return MakeAdministratorsFolder(folder);
}

BackupSwapper FindBackupSwapper(const std::string &folder)
{
    if (GetPlatformId() != VER_PLATFORM_WIN32_NT)
        return BackupSwapper();
    // Renaming a folder takes the right to delete it or to delete in its parent; the rights
    // over who may do either give them too.
    const DWORD renameRights = DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_ALL;
    const DWORD childRights = FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER | GENERIC_ALL;
    // The backup folder's own rights were asked with everything a writer could do.
    std::string below = folder;
    for (std::string above = FolderAbove(below); !above.empty();
         below = above, above = FolderAbove(above)) {
        std::string who = below == folder ? std::string() : UntrustedHolder(below, renameRights);
        if (!who.empty())
            return {below, who};
        who = UntrustedHolder(above, childRights);
        if (!who.empty())
            return {above, who};
    }
    return BackupSwapper();
}

BackupSwapper FindSwapperBeforeMaking(const std::string &folder)
{
    std::string first = folder;
    for (std::string above = FolderAbove(first);
         !above.empty() && GetFileAttributesA(above.c_str()) == INVALID_FILE_ATTRIBUTES;
         above = FolderAbove(above))
        first = above;
    return FindBackupSwapper(first);
}

std::string SwappableText(const std::string &who)
{
    return "refused: " + who + ", who has no administrator rights, could rename or replace it "
           "and the backup folder with it (--trust-backup vouches for the backup)";
}
