// CUninstallApp: the whole run of the tool, and the restart.
#include "UninstallApp.h"

#include <cstdlib>

#include "FlatLook.h"
#include "FlatMessageBox.h"
#include "MainDialog.h"
#include "ModuleFolder.h"
#include "RunLock.h"
#include "SilentRun.h"
#include "SystemLibrary.h"
#include "TokenPrivilege.h"
#include "WindowsVersion.h"

namespace {
// SHTDN_REASON_FLAG_PLANNED | SHTDN_REASON_MAJOR_OTHER | SHTDN_REASON_MINOR_INSTALLATION
const DWORD kRestartReason = 0x80000002;
// As the console's run ends when another run holds the machine: deployment systems retry.
const int kExitAnotherRun = 1618;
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
    if (RunSilentlyIfAsked(__argc > 0 ? __argc - 1 : 0, __argc > 0 ? __argv + 1 : __argv,
                           exitCode))
        return FALSE;
    FlatLook().InstallHook(0, static_cast<DWORD>(-1), 1);

    DWORD length = ::GetModuleFileNameA(nullptr, modulePath, sizeof modulePath);
    if (length == 0 || length >= sizeof modulePath)
        modulePath[0] = '\0';
    else
        CutAfterLastBackslash(modulePath);

    // Held while the dialog is open: a deployment's run started meanwhile waits its turn.
    CRunLock lock;
    if (lock.Take() == kRunLockHeld) {
        FlatMessageBox(nullptr,
                       "Another run of the uninstall tool is in progress on this computer.\n"
                       "Try again once it has ended.",
                       "Uninstall Tool", MB_OK | MB_ICONEXCLAMATION);
        exitCode = kExitAnotherRun;
        return FALSE;
    }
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
