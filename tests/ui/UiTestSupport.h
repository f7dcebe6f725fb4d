// What the window tests share: pumping messages, reading a window's pixels back, screenshots,
// and acting from inside a modal loop.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace uitest {

// Processes this thread's messages for about that long.
void Pump(DWORD milliseconds = 60);
// Processes this thread's messages until done() holds or the time is up; returns done().
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 2000);

// Pixels read back: a window's whole window rectangle from its window DC, a rectangle of the
// screen, or a rectangle of any device context. Coordinates count from the rectangle's corner.
class Capture {
public:
    explicit Capture(HWND window);
    explicit Capture(const RECT& screenRect);
    Capture(HDC source, const RECT& rect);
    int Width() const { return width; }
    int Height() const { return height; }
    COLORREF At(int x, int y) const;
    // Number of pixels of exactly that colour inside area.
    int Count(COLORREF colour, const RECT& area) const;
    // Rows of area holding at least one pixel of that colour.
    std::vector<int> RowsWith(COLORREF colour, const RECT& area) const;
    // The pixels of area, row by row, for comparing two areas.
    std::vector<COLORREF> Area(const RECT& area) const;
    // Writes a .bmp into the build folder's ui-screenshots folder; returns its path.
    std::string Save(const std::string& name) const;

private:
    void Read(HDC source, const RECT& rect);
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;
};

// A child's rectangle in its top-level window's coordinates.
RECT ChildArea(HWND top, HWND child);

// Runs action from a thread timer of the calling thread, so it runs inside the modal loop of
// whatever call follows; returns false from the action to be called again on the next tick.
class TimerAction {
public:
    explicit TimerAction(std::function<bool()> action, UINT interval = 40);
    ~TimerAction();
    TimerAction(const TimerAction&) = delete;
    TimerAction& operator=(const TimerAction&) = delete;
    int Calls() const;

private:
    UINT_PTR timer = 0;
};

// The visible dialog windows of this thread.
std::vector<HWND> ThreadDialogs();

}
