// What the header and status-list tests share: a parent window that records and answers
// notifications, message pumping, real mouse input, and pixels read back from the screen.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "Wnd.h"

namespace headertest {

// A popup parent window; records the notification codes it receives and answers begin-drag
// and end-drag with the values set here.
class CTestParent : public CWnd {
public:
    BOOL Create(int x, int y, int width, int height);
    std::vector<UINT> codes;
    std::vector<int> itemClicks;  // iItem of each HDN_ITEMCLICK
    LRESULT beginDragAnswer = 0;
    LRESULT endDragAnswer = 0;
    int Count(UINT code) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// Dispatches the thread's messages for ms milliseconds.
void Pump(DWORD ms);
// Dispatches messages until done() holds or timeoutMs pass; returns done().
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 2000);

// Real mouse input through SendInput, each followed by pumping until the system has it.
void MoveMouse(int screenX, int screenY);
void PressLeft();
void ReleaseLeft();

// A snapshot of a screen rectangle.
class CScreenShot {
public:
    explicit CScreenShot(const RECT& screenRect);
    // A rectangle of any device context.
    CScreenShot(HDC source, const RECT& rect);
    COLORREF At(int x, int y) const;  // relative to the rectangle's top-left corner
    int Width() const { return width; }
    int Height() const { return height; }
    // Number of pixels of that colour in the rectangle [left, right) x [top, bottom).
    int Count(COLORREF colour, const RECT& area) const;
    // Writes a 24-bit BMP file; FALSE when it cannot be written.
    bool Save(const std::string& path) const;

private:
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
};

// A file path in the build folder for screenshots people look at.
std::string ScreenshotPath(const std::string& name);

}  // namespace headertest
