// The choice of branch, made once for the run and for whatever reads the script as it does.
#include "ScriptBranch.h"

#include <windows.h>

const char kInformationElement[] = "uninstall_information";
const char kNtBranch[] = "win_nt";
const char kNineXBranch[] = "win_9x";
const char kAppPathElement[] = "app_path";
const char kInstallFolderElement[] = "install_folder";

const char *BranchFor(int platformId)
{
    // An undetermined platform is treated as the older family.
    return platformId == VER_PLATFORM_WIN32_NT ? kNtBranch : kNineXBranch;
}

std::string BranchPath(const std::string &versionKey, const std::string &branch)
{
    return std::string(kInformationElement) + "\\" + versionKey + "\\" + branch;
}
