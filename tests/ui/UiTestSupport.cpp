// Message pumping, pixel read-back and screenshots for the window tests.
#include "UiTestSupport.h"

#include "TestSupport.h"

#include <cstdio>

namespace uitest {

// Drives windows on the calling thread and reads back what they have drawn. Pump is PumpUntil with
// a condition that never holds, so both share one message loop. The Capture constructors all end
// in Read, which fills the size and the pixels once; the queries and Save then work on that copy.
// TimerAction keeps its action, call count and done flag in file-level variables, because a thread
// timer's callback is handed no pointer of the caller's, so one TimerAction may be alive at a
// time.
void Pump(DWORD milliseconds)
{
    PumpUntil([] { return false; }, milliseconds);
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    const DWORD start = ::GetTickCount();
    for (;;) {
        MSG message;
        // The queue is emptied before done() is asked, so even a timeout of 0 handles what is
        // already waiting.
        while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageA(&message);
        }
        if (done())
            return true;
        // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 gives 32
        // ms.
        if (::GetTickCount() - start >= timeoutMs)
            return done();
        ::Sleep(5);
    }
}

Capture::Capture(HWND window)
{
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    ::OffsetRect(&rect, -rect.left, -rect.top);
    // A window DC has its origin at the window's outer corner, frame included, hence the rectangle
    // moved to 0,0.
    HDC source = ::GetWindowDC(window);
    Read(source, rect);
    ::ReleaseDC(window, source);
}

Capture::Capture(const RECT& screenRect)
{
    HDC screen = ::GetDC(nullptr);
    Read(screen, screenRect);
    ::ReleaseDC(nullptr, screen);
}

Capture::Capture(HDC source, const RECT& rect)
{
    Read(source, rect);
}

void Capture::Read(HDC source, const RECT& rect)
{
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0 || !source)
        return;
    HDC memory = ::CreateCompatibleDC(source);
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format.bmiHeader.biWidth = width;
    // A negative height stores the top row first, which the index in At relies on; 32 bits per
    // pixel leave no padding between rows.
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(source, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) {
        ::DeleteDC(memory);
        // With a size of zero At refuses every coordinate and never indexes the empty pixels.
        width = height = 0;
        return;
    }
    // BitBlt writes into bits only while the section is selected; GdiFlush completes batched
    // drawing before that memory is read directly.
    HGDIOBJ previous = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, source, rect.left, rect.top, SRCCOPY);
    ::GdiFlush();
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    const auto* quads = static_cast<const RGBQUAD*>(bits);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = RGB(quads[i].rgbRed, quads[i].rgbGreen, quads[i].rgbBlue);
    ::SelectObject(memory, previous);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
}

COLORREF Capture::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return CLR_INVALID;
    // In a capture 10 wide, the pixel at (3, 2) is element 2 * 10 + 3 = 23.
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
}

int Capture::Count(COLORREF colour, const RECT& area) const
{
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            count += At(x, y) == colour;
    return count;
}

std::vector<int> Capture::RowsWith(COLORREF colour, const RECT& area) const
{
    std::vector<int> rows;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            if (At(x, y) == colour) {
                rows.push_back(y);
                break;
            }
        }
    }
    return rows;
}

std::vector<COLORREF> Capture::Area(const RECT& area) const
{
    std::vector<COLORREF> result;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            result.push_back(At(x, y));
    return result;
}

std::string Capture::Save(const std::string& name) const
{
    std::string folder = testsupport::TestBinFolder() + "\\..\\ui-screenshots";
    ::CreateDirectoryA(folder.c_str(), nullptr);
    std::string path = folder + "\\" + name + ".bmp";
    FILE* file = std::fopen(path.c_str(), "wb");
    // A folder that could not be made shows up here, since CreateDirectoryA's result also fails
    // for one that exists.
    if (!file)
        return std::string();
    BITMAPFILEHEADER header = {};
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = -height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    DWORD bytes = static_cast<DWORD>(pixels.size() * 4);
    header.bfType = 0x4D42;
    header.bfOffBits = sizeof(header) + sizeof(info);
    // The headers take 14 + 40 = 54 bytes, so a 200 by 120 capture gives 54 + 96000 = 96054.
    header.bfSize = header.bfOffBits + bytes;
    std::fwrite(&header, sizeof(header), 1, file);
    std::fwrite(&info, sizeof(info), 1, file);
    for (COLORREF colour : pixels) {
        RGBQUAD quad = {GetBValue(colour), GetGValue(colour), GetRValue(colour), 0};
        std::fwrite(&quad, sizeof(quad), 1, file);
    }
    std::fclose(file);
    return path;
}

RECT ChildArea(HWND top, HWND child)
{
    RECT topRect = {};
    RECT rect = {};
    ::GetWindowRect(top, &topRect);
    ::GetWindowRect(child, &rect);
    ::OffsetRect(&rect, -topRect.left, -topRect.top);
    return rect;
}

namespace {
std::function<bool()>* pendingAction = nullptr;
int actionCalls = 0;
bool actionDone = false;

void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD)
{
    if (!pendingAction || actionDone)
        return;
    ++actionCalls;
    actionDone = (*pendingAction)();
}
}

TimerAction::TimerAction(std::function<bool()> action, UINT interval)
{
    pendingAction = new std::function<bool()>(std::move(action));
    actionCalls = 0;
    actionDone = false;
    // Without a window the system picks the timer id, and the destructor needs that returned id to
    // stop it.
    timer = ::SetTimer(nullptr, 0, interval, &OnTimer);
}

TimerAction::~TimerAction()
{
    ::KillTimer(nullptr, timer);
    delete pendingAction;
    // A timer message already queued can still arrive after KillTimer; OnTimer sees the null and
    // does nothing.
    pendingAction = nullptr;
}

int TimerAction::Calls() const
{
    return actionCalls;
}

namespace {
BOOL CALLBACK CollectDialog(HWND window, LPARAM list)
{
    char name[16] = {};
    ::GetClassNameA(window, name, sizeof(name));
    if (::IsWindowVisible(window) && lstrcmpA(name, "#32770") == 0)
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}
}

std::vector<HWND> ThreadDialogs()
{
    std::vector<HWND> found;
    ::EnumThreadWindows(::GetCurrentThreadId(), &CollectDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

}
