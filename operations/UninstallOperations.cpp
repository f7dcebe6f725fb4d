// Construction of the operations object and the helpers every primitive shares.
#include "UninstallOperations.h"

#include "ProtectedFolders.h"
#include "ProtectedKeys.h"
#include "SystemFolders.h"

// Sets up the operations object and hands out the rule sets that decide what a removal may take.
// Each set is built on first request and shared by later items until StartRun drops it.
// FolderRuleInputs passes these lookups on as callbacks, and AppPathRefusal keeps the verdict they
// lead to. The getters return references or pointers into these caches, so none may be held across
// StartRun.
int GetPlatformId()
{
    // The extended record first; Windows 95 and NT 4 before SP6 only know the plain one.
    OSVERSIONINFOEXA extended = {};
    extended.dwOSVersionInfoSize = sizeof extended;
    if (GetVersionExA(reinterpret_cast<OSVERSIONINFOA *>(&extended)))
        return static_cast<int>(extended.dwPlatformId);
    OSVERSIONINFOA plain = {};
    plain.dwOSVersionInfoSize = sizeof plain;
    if (GetVersionExA(&plain))
        return static_cast<int>(plain.dwPlatformId);
    return kResultVersionQueryFailed;
}

std::string JoinPath(const std::string &folder, const std::string &name)
{
    std::string joined = folder;
    // "C:\" and "a" give "C:\a", "C:\T" and "a" give "C:\T\a"; an empty folder gives "\a", the
    // root of the current drive.
    if (joined.empty() || joined[joined.size() - 1] != '\\')
        joined += '\\';
    joined += name;
    return joined;
}

CUninstallOperations::CUninstallOperations()
    : userProfile(nullptr),
      platformId(GetPlatformId()),
      restartNeeded(0),
      singleViewLogged(false),
      systemCalls(RealSystemCalls()),
      toolWaitMilliseconds(kToolWaitMilliseconds)
{
}

void CUninstallOperations::StartRun()
{
    protectedFolders_.reset();
    protectedKeys_.reset();
    systemFolders_.reset();
    userProtectedFolders_.clear();
    longForms_ = CLongForms();
    // Makes the next AppPathRefusal judge again even when appPath is unchanged.
    appPathChecked_ = false;
}

const CProtectedFolders &CUninstallOperations::ProtectedFolders()
{
    if (!protectedFolders_) {
        // The set is the running account's, whoever the item under way acts for.
        const UserProfile *user = userProfile;
        // The lookup receives this object, whose folder keywords follow userProfile; left set,
        // another user's folders would enter a set kept for the whole run.
        userProfile = nullptr;
        protectedFolders_ = std::make_shared<CProtectedFolders>(LookUpProtectedFolders(*this));
        userProfile = user;
    }
    return *protectedFolders_;
}

const CProtectedKeys &CUninstallOperations::ProtectedKeys()
{
    if (!protectedKeys_)
        protectedKeys_ = std::make_shared<CProtectedKeys>();
    return *protectedKeys_;
}

const CSystemFolders &CUninstallOperations::SystemFolders()
{
    if (!systemFolders_)
        systemFolders_ = std::make_shared<CSystemFolders>();
    return *systemFolders_;
}

const CProtectedFolders *CUninstallOperations::UserProtectedFolders()
{
    if (userProfile == nullptr)
        return nullptr;
    const UserProfile &user = *userProfile;
    std::vector<std::string> folders = {user.desktop, user.startMenu, user.programs,
                                        user.appData, user.localAppData};
    // "|" is in no path, so the key tells each list of folders apart.
    std::string key;
    // An empty folder still adds its "|", so the same path as desktop or as start menu gives
    // different keys.
    for (const std::string &folder : folders)
        key += folder + "|";
    // A new key inserts a null pointer; through the reference, the set made below lands in the
    // map.
    std::shared_ptr<const CProtectedFolders> &set = userProtectedFolders_[key];
    if (!set)
        set = std::make_shared<CProtectedFolders>(folders);
    return set.get();
}

FolderRules CUninstallOperations::FolderRuleInputs()
{
    // The callbacks capture this object, so the returned rules must not be used after it is gone.
    return {[this]() -> const CProtectedFolders & { return ProtectedFolders(); },
            [this]() -> const CSystemFolders & { return SystemFolders(); },
            [this]() { return UserProtectedFolders(); },
            [this](const std::string &canonical) { return longForms_.Of(canonical); },
            systemCalls};
}

const PathRefusal &CUninstallOperations::AppPathRefusal()
{
    // The flag is needed besides the comparison: before the first check, an empty appPath would
    // equal the empty checkedAppPath_ and pass unjudged.
    if (!appPathChecked_ || checkedAppPath_ != appPath) {
        appPathRefusal_ = FolderRefusal(FolderRuleInputs(), appPath);
        checkedAppPath_ = appPath;
        appPathChecked_ = true;
    }
    return appPathRefusal_;
}
