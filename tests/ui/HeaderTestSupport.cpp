// The test parent window and the mouse input of the header tests.
#include "HeaderTestSupport.h"

namespace headertest {

namespace {
const char kParentClass[] = "FlatHeaderTestParent";
}

BOOL CTestParent::Create(int x, int y, int width, int height)
{
    // On a second call the class already exists and registering fails; the result is ignored
    // because the window can use the existing class.
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = ::DefWindowProcA;
    windowClass.hInstance = ::GetModuleHandleA(nullptr);
    windowClass.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH));
    windowClass.lpszClassName = kParentClass;
    ::RegisterClassA(&windowClass);
    // Topmost keeps ordinary windows from covering the parent, where they would take the mouse
    // input and show up in screen captures.
    return CreateEx(WS_EX_TOPMOST, kParentClass, "header test", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                    x, y, width, height, nullptr, nullptr);
}

int CTestParent::Count(UINT code) const
{
    int count = 0;
    for (UINT c : codes)
        count += c == code;
    return count;
}

LRESULT CTestParent::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY) {
        const auto* notice = reinterpret_cast<const NMHDR*>(lParam);
        const UINT code = notice->code;
        // Recorded before any answer is returned, so drag notifications are counted too.
        codes.push_back(code);
        // A nonzero answer to begin-drag tells the header not to start its own drag.
        if (code == HDN_BEGINDRAG)
            return beginDragAnswer;
        if (code == HDN_ENDDRAG)
            return endDragAnswer;
        if (code == HDN_ITEMCLICKA || code == HDN_ITEMCLICKW)
            itemClicks.push_back(reinterpret_cast<const NMHEADERA*>(lParam)->iItem);
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

namespace {
void SendMouse(DWORD flags, int x, int y)
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    if (flags & MOUSEEVENTF_ABSOLUTE) {
        // Normalised coordinates name the pixel whose area holds them; aim at its middle.
        const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
        const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
        // For x = 100 on a screen 1920 wide this gives 3430, which maps back to 100.49 and so to
        // pixel 100. The LL suffix keeps the product in 64 bits.
        input.mi.dx = static_cast<LONG>((x * 65536LL + 32768) / screenWidth);
        input.mi.dy = static_cast<LONG>((y * 65536LL + 32768) / screenHeight);
    }
    ::SendInput(1, &input, sizeof input);
}
}

void MoveMouse(int screenX, int screenY)
{
    SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, screenX, screenY);
    // SendInput can return before the cursor has moved, so this waits for the exact pixel, with a
    // limit. The short pump afterwards lets the windows handle the resulting messages.
    PumpUntil([&] {
        POINT at = {};
        ::GetCursorPos(&at);
        return at.x == screenX && at.y == screenY;
    }, 1000);
    Pump(30);
}

void PressLeft()
{
    SendMouse(MOUSEEVENTF_LEFTDOWN, 0, 0);
    // The high bit means the button is down now.
    PumpUntil([] { return (::GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; }, 1000);
    Pump(30);
}

void ReleaseLeft()
{
    SendMouse(MOUSEEVENTF_LEFTUP, 0, 0);
    PumpUntil([] { return (::GetAsyncKeyState(VK_LBUTTON) & 0x8000) == 0; }, 1000);
    Pump(30);
}

}  // namespace headertest
