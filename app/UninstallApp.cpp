// CUninstallApp: the whole run of the tool, and the restart.
#include "UninstallApp.h"

#include "FlatLook.h"
#include "MainDialog.h"
#include "ModuleFolder.h"
#include "SystemLibrary.h"
#include "TokenPrivilege.h"
#include "WindowsVersion.h"

namespace {
// SHTDN_REASON_FLAG_PLANNED | SHTDN_REASON_MAJOR_OTHER | SHTDN_REASON_MINOR_INSTALLATION
const DWORD kRestartReason = 0x80000002;
}

CUninstallApp::CUninstallApp()
{
    // The tool runs elevated from wherever it was unpacked: no library may come from there,
    // so the search is narrowed before anything else can load one.
    RestrictLibrarySearch();
    modulePath[0] = '\0';
}

BOOL CUninstallApp::InitInstance()
{
    CWinApp::InitInstance();
    FlatLook().InstallHook(0, static_cast<DWORD>(-1), 1);

    DWORD length = ::GetModuleFileNameA(nullptr, modulePath, sizeof modulePath);
    if (length == 0 || length >= sizeof modulePath)
        modulePath[0] = '\0';
    else
        CutAfterLastBackslash(modulePath);

    {
        CMainDialog dialog;
        dialog.DoModal();
        if (dialog.restartRequested == 1)
            RestartWindows();
    }
    return FALSE;
}

BOOL CUninstallApp::RestartWindows()
{
    // The NT family restarts only for a process that holds this privilege enabled.
    if (IsNtFamily())
        CTokenPrivilege("SeShutdownPrivilege").Enable();
    return ::ExitWindowsEx(EWX_REBOOT, kRestartReason);
}

const char *ProgramFolder()
{
    auto *app = dynamic_cast<CUninstallApp *>(CWinApp::Current());
    return app ? app->modulePath : "";
}
