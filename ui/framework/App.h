// CWinApp: the one application object, its entry point, and the process-wide resource module.
//
// The program defines one static object of a class derived from CWinApp. WinMain (App.cpp's
// companion AppMain.cpp, linked only into programs that need a WinMain) calls its InitInstance;
// when that returns TRUE, Run pumps messages until WM_QUIT, then ExitInstance gives the exit code.
#pragma once

#include <windows.h>

class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // The application object of this process, or null.
    static CWinApp* Current();

    virtual BOOL InitInstance();
    virtual int Run();
    virtual int ExitInstance();

    HINSTANCE instance = nullptr;
    HWND mainWindow = nullptr;
    int exitCode = 0;
};

// The module dialog templates, icons and bitmaps are loaded from; the program's own module
// unless changed. Process-wide, not locked: set it around a call that needs another module.
HINSTANCE GetResourceHandle();
void SetResourceHandle(HINSTANCE module);

// The module that holds a resource: the resource module first, then the program's own;
// null when neither has it.
HINSTANCE FindResourceHandle(LPCSTR name, LPCSTR type);
