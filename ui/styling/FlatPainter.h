// One styled control: replaces the control's window procedure and overpaints its sunken
// border and scroll bars with flat outlines after the control has painted itself. This base
// class is the frame painter; the other painters change what the frame looks like.
#pragma once

#include <windows.h>

class CFlatPainter;

// What a painter asks of the look that attached it: which control is under the pointer, the
// painter of another window, and to be taken off its window. The painters know only this, so
// they need not know the look that makes them.
class IFlatPainterHost {
public:
    virtual HWND HotWindow() const = 0;
    virtual CFlatPainter *PainterOf(HWND window) const = 0;
    virtual bool Unstyle(HWND window) = 0;

protected:
    ~IFlatPainterHost() = default;
};

// The host that every painter made from now on asks; the look names itself when it starts.
void SetPainterHost(IFlatPainterHost *host);

class CFlatPainter {
public:
    enum StateBits : WORD {
        kHot = 1,
        kSmall = 2,       // less than 30 pixels tall
        kFocused = 4,     // follows IsFocused, which no painter answers with true
        kReadOnly = 8,    // an edit with ES_READONLY
    };

    CFlatPainter();
    virtual ~CFlatPainter();
    CFlatPainter(const CFlatPainter &) = delete;
    CFlatPainter &operator=(const CFlatPainter &) = delete;

    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // Whether this window's hot part changed with the pointer at this screen position.
    virtual bool HitChanged(POINT screenPoint);
    // The DC to paint the frame in, the window that DC belongs to, and the frame rectangle.
    virtual void GetFrameDC(HDC &dc, HWND &dcOwner, RECT &rect);
    virtual void PaintFrame(HDC dc, const RECT &rect);
    virtual bool IsFocused() { return false; }

    void Redraw();
    LRESULT Forward(UINT message, WPARAM wParam, LPARAM lParam);
    bool HasClientEdge() const;

    IFlatPainterHost *host;
    HWND window;
    WNDPROC previousProc;
    int paintVariant;
    WORD state;
    WORD previousState;
    int hotItem;

protected:
    // The frame painter's own look: a dark line with a white line inside, then the bars.
    void PaintPlainFrame(HDC dc, const RECT &rect);
};

// The painter the same host attached to another window; null without one.
inline CFlatPainter *PainterOfOther(const CFlatPainter &painter, HWND other)
{
    return painter.host != nullptr ? painter.host->PainterOf(other) : nullptr;
}
