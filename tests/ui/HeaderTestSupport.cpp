// The test parent window, pumping, mouse input and screen pixels of the header tests.
#include "HeaderTestSupport.h"

#include <cstdio>

#include "TestSupport.h"

namespace headertest {

namespace {
const char kParentClass[] = "FlatHeaderTestParent";
}

BOOL CTestParent::Create(int x, int y, int width, int height)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = ::DefWindowProcA;
    windowClass.hInstance = ::GetModuleHandleA(nullptr);
    windowClass.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH));
    windowClass.lpszClassName = kParentClass;
    ::RegisterClassA(&windowClass);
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
        codes.push_back(code);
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

void Pump(DWORD ms)
{
    PumpUntil([] { return false; }, ms);
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    const DWORD start = ::GetTickCount();
    for (;;) {
        MSG message;
        while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageA(&message);
        }
        if (done())
            return true;
        if (::GetTickCount() - start >= timeoutMs)
            return done();
        ::Sleep(5);
    }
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
        input.mi.dx = static_cast<LONG>((x * 65536LL + 32768) / screenWidth);
        input.mi.dy = static_cast<LONG>((y * 65536LL + 32768) / screenHeight);
    }
    ::SendInput(1, &input, sizeof input);
}
}

void MoveMouse(int screenX, int screenY)
{
    SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, screenX, screenY);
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
    PumpUntil([] { return (::GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; }, 1000);
    Pump(30);
}

void ReleaseLeft()
{
    SendMouse(MOUSEEVENTF_LEFTUP, 0, 0);
    PumpUntil([] { return (::GetAsyncKeyState(VK_LBUTTON) & 0x8000) == 0; }, 1000);
    Pump(30);
}

CScreenShot::CScreenShot(const RECT& screenRect)
{
    HDC screen = ::GetDC(nullptr);
    *this = CScreenShot(screen, screenRect);
    ::ReleaseDC(nullptr, screen);
}

CScreenShot::CScreenShot(HDC source, const RECT& screenRect)
    : width(screenRect.right - screenRect.left), height(screenRect.bottom - screenRect.top)
{
    if (width <= 0 || height <= 0)
        return;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = source;
    HBITMAP section = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = ::CreateCompatibleDC(screen);
    HGDIOBJ previous = ::SelectObject(memory, section);
    ::BitBlt(memory, 0, 0, width, height, screen, screenRect.left, screenRect.top, SRCCOPY);
    ::GdiFlush();
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    const auto* row = static_cast<const DWORD*>(bits);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const DWORD p = row[i];
        pixels[i] = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    ::SelectObject(memory, previous);
    ::DeleteDC(memory);
    ::DeleteObject(section);
}

COLORREF CScreenShot::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return CLR_INVALID;
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
}

int CScreenShot::Count(COLORREF colour, const RECT& area) const
{
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            count += At(x, y) == colour;
    return count;
}

bool CScreenShot::Save(const std::string& path) const
{
    const int rowBytes = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(rowBytes * height);
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + header.biSizeImage;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    std::fwrite(&file, sizeof file, 1, out);
    std::fwrite(&header, sizeof header, 1, out);
    std::vector<unsigned char> row(static_cast<size_t>(rowBytes), 0);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const COLORREF p = At(x, y);
            row[static_cast<size_t>(x) * 3] = GetBValue(p);
            row[static_cast<size_t>(x) * 3 + 1] = GetGValue(p);
            row[static_cast<size_t>(x) * 3 + 2] = GetRValue(p);
        }
        std::fwrite(row.data(), 1, row.size(), out);
    }
    return std::fclose(out) == 0;
}

std::string ScreenshotPath(const std::string& name)
{
    return testsupport::TestBinFolder() + "\\..\\..\\" + name;
}

}  // namespace headertest
