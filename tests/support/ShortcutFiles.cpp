// Real shortcut files for the tests, written the way the shell writes them.
#include "TestSupport.h"

#include <objbase.h>
#include <shlobj.h>

namespace testsupport {

namespace {

// A shell-link object filled in by describe, saved as the shortcut file.
template <typename Describe>
bool SaveShellLink(const std::string &shortcutPath, Describe describe)
{
    bool saved = false;
    // Success includes the case where COM was already initialised on this thread, which must be
    // balanced as well. After a failure, such as a different threading mode already chosen,
    // CoUninitialize must not be called.
    HRESULT entered = CoInitialize(nullptr);
    IShellLinkA *link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IShellLinkA, reinterpret_cast<void **>(&link)))) {
        IPersistFile *file = nullptr;
        if (describe(link) &&
            SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file)))) {
            wchar_t wide[MAX_PATH];
            // Saving needs a wide path; one that does not fit in MAX_PATH characters converts to
            // 0, and nothing is saved.
            if (MultiByteToWideChar(CP_ACP, 0, shortcutPath.c_str(), -1, wide, MAX_PATH) > 0)
                saved = SUCCEEDED(file->Save(wide, TRUE));
            file->Release();
        }
        link->Release();
    }
    if (SUCCEEDED(entered))
        CoUninitialize();
    return saved;
}

}  // namespace

bool MakeShortcut(const std::string &shortcutPath, const std::string &target)
{
    return SaveShellLink(shortcutPath, [&target](IShellLinkA *link) {
        return SUCCEEDED(link->SetPath(target.c_str()));
    });
}

bool MakeFolderItemShortcut(const std::string &shortcutPath, int folderId)
{
    // An item list can name shell items that have no file path, which SetPath could not express.
    // The list belongs to this function and is freed only after the link has been saved and
    // released.
    LPITEMIDLIST item = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, folderId, &item)))
        return false;
    bool saved = SaveShellLink(shortcutPath, [item](IShellLinkA *link) {
        return SUCCEEDED(link->SetIDList(item));
    });
    CoTaskMemFree(item);
    return saved;
}

}  // namespace testsupport
