// Keywords, churn and the short list of the system's own changes a draft leaves out.
#include "DraftPaths.h"

#include <windows.h>

#include "FolderKeywords.h"
#include "PathText.h"
#include "OperationResults.h"
#include "UninstallOperations.h"

namespace {

// Explorer's own bookkeeping and the system's random seed change on every use of the machine.
const char *const kChurnKeys[] = {
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer",
    "HKCU\\Software\\Microsoft\\Windows\\ShellNoRoam",
    "HKCU\\Software\\Microsoft\\Windows\\Shell\\Bags",
    "HKCU\\Software\\Microsoft\\Windows\\Shell\\BagMRU",
    "HKLM\\SOFTWARE\\Microsoft\\Cryptography\\RNG",
    // Under Wine, the menu entries its shell writes for every new shortcut.
    "HKCU\\Software\\Wine\\MenuFiles",
};

std::string FullPath(const std::string &path)
{
    char full[MAX_PATH] = "";
    DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH)
        return path;
    std::string longForm = AskedLongForm(full);
    return longForm.empty() ? std::string(full) : longForm;
}

}  // namespace

std::vector<KeywordFolder> ResolvedKeywordFolders(CUninstallOperations &operations,
                                                  bool nativeView)
{
    std::vector<KeywordFolder> folders;
    if (nativeView) {
        // Walked with the redirection off, System32 is the native one under its own name.
        char windows[MAX_PATH] = "";
        UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
        if (length > 0 && length < MAX_PATH) {
            std::string system = std::string(windows) + "\\System32";
            folders.push_back({"windows_system64", system});
            folders.push_back({"windows_system_drivers64", system + "\\drivers"});
        }
        return folders;
    }
    for (const FolderKeyword &row : FolderKeywords()) {
        if (row.source == kFromAppPath)
            continue;
        std::string folder;
        if (operations.GetSpecialFolder(row.name, folder) != kResultDone || folder.empty())
            continue;
        folders.push_back({row.name, WithoutTrailingSeparators(folder)});
    }
    return folders;
}

bool KeywordOf(const std::vector<KeywordFolder> &folders, const std::string &path,
               std::string &keyword, std::string &name)
{
    const KeywordFolder *best = nullptr;
    for (const KeywordFolder &folder : folders)
        if (IsPathAtOrBelow(path, folder.folder) &&
            (best == nullptr || folder.folder.size() > best->folder.size()))
            best = &folder;
    if (best == nullptr)
        return false;
    keyword = best->keyword;
    name = path.size() > best->folder.size() ? path.substr(best->folder.size() + 1) : "";
    return true;
}

CChurn::CChurn(const std::vector<std::string> &ownFiles)
{
    char folder[MAX_PATH] = "";
    DWORD length = GetTempPathA(MAX_PATH, folder);
    if (length > 0 && length < MAX_PATH)
        folders_.push_back(WithoutTrailingSeparators(FullPath(folder)));
    UINT windowsLength = GetWindowsDirectoryA(folder, MAX_PATH);
    if (windowsLength > 0 && windowsLength < MAX_PATH) {
        windows_ = folder;
        folders_.push_back(windows_ + "\\Temp");
        folders_.push_back(windows_ + "\\Prefetch");
        // Under WOW64 the 32-bit system folder is walked as System32 already; its other name
        // would only repeat it.
        folders_.push_back(windows_ + "\\SysWOW64");
    }
    for (const std::string &file : ownFiles)
        files_.push_back(FullPath(file));
}

bool CChurn::FileChurn(const std::string &path) const
{
    for (const std::string &folder : folders_)
        if (IsPathAtOrBelow(path, folder))
            return true;
    for (const std::string &file : files_)
        if (FoldedCase(file) == FoldedCase(path))
            return true;
    // The logs the system keeps in its own folder.
    size_t slash = path.find_last_of('\\');
    if (slash != std::string::npos &&
        FoldedCase(path.substr(slash + 1)).compare(0, 7, "ntuser.") == 0)
        for (const std::string &profile : profiles_)
            if (FoldedCase(path.substr(0, slash)) == FoldedCase(profile))
                return true;
    if (!windows_.empty() && slash != std::string::npos &&
        FoldedCase(path.substr(0, slash)) == FoldedCase(windows_) && path.size() > 4 &&
        FoldedCase(path.substr(path.size() - 4)) == FoldedCase(".log"))
        return true;
    return false;
}

void CChurn::AddProfileFolder(const std::string &folder)
{
    profiles_.push_back(WithoutTrailingSeparators(folder));
}

bool CChurn::KeyChurn(const std::string &path) const
{
    for (const char *key : kChurnKeys)
        if (IsPathAtOrBelow(path, key))
            return true;
    return false;
}
