// A program with a window that refuses every request to close or end its session, so only a
// forced stop ends it. Argument: the name of an event set once the window exists; the window
// is a message-only one titled with that name, so a test finds it without a display.
#include <windows.h>

#include "ReadySignal.h"

namespace {

const char kClassName[] = "FaultStubbornWindow";

LRESULT CALLBACK RefusingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
    case WM_ENDSESSION:
        return 0;
    case WM_QUERYENDSESSION:
        return FALSE;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = RefusingProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassA(&windowClass))
        return 2;
    HWND window = CreateWindowA(kClassName, commandLine, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                instance, nullptr);
    if (window == nullptr)
        return 3;
    if (!SignalReady(commandLine))
        return 4;
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        DispatchMessageA(&message);
    return 5;
}
