// CWinApp and the resource-module setting.
#include "App.h"

namespace {
CWinApp* application = nullptr;
HINSTANCE resourceModule = nullptr;
}

CWinApp::CWinApp()
{
    // The first object constructed stays the current one; later ones do not replace it.
    if (!application)
        application = this;
    instance = ::GetModuleHandleA(nullptr);
}

CWinApp::~CWinApp()
{
    if (application == this)
        application = nullptr;
}

CWinApp* CWinApp::Current()
{
    return application;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::Run()
{
    MSG message;
    // GetMessage returns 0 for WM_QUIT and -1 on failure, and both end the loop.
    while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
    // WM_QUIT carries the value given to PostQuitMessage in wParam.
    exitCode = static_cast<int>(message.wParam);
    return ExitInstance();
}

int CWinApp::ExitInstance()
{
    return exitCode;
}

HINSTANCE GetResourceHandle()
{
    // Null stands for the program's own module.
    return resourceModule ? resourceModule : ::GetModuleHandleA(nullptr);
}

void SetResourceHandle(HINSTANCE module)
{
    resourceModule = module;
}

HINSTANCE FindResourceHandle(LPCSTR name, LPCSTR type)
{
    HINSTANCE module = GetResourceHandle();
    if (::FindResourceA(module, name, type))
        return module;
    HINSTANCE program = ::GetModuleHandleA(nullptr);
    // Skips a second search when the resource module is already the program.
    if (program != module && ::FindResourceA(program, name, type))
        return program;
    return nullptr;
}
