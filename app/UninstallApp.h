// CUninstallApp: start-up (library search, flat look, the program's folder), the main dialog
// run modally, and the restart of Windows the user agreed to.
#pragma once

#include "App.h"

class CUninstallApp : public CWinApp {
public:
    CUninstallApp();

    BOOL InitInstance() override;
    // Asks Windows to restart; the result of ExitWindowsEx.
    BOOL RestartWindows();

    // The program's own folder with its trailing "\"; empty when it cannot be found.
    char modulePath[520];
};

// The program's folder as the application object holds it; empty without one.
const char *ProgramFolder();
