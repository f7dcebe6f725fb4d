// The frame painter: the behaviour every painter shares.
#include "FlatPainter.h"

#include "FlatDrawing.h"
#include "ScrollBarOverlay.h"

namespace {

IFlatPainterHost *currentHost = nullptr;

}  // namespace

void SetPainterHost(IFlatPainterHost *host)
{
    currentHost = host;
}

CFlatPainter::CFlatPainter()
    : host(currentHost), window(nullptr), previousProc(nullptr), paintVariant(0), state(0),
      previousState(0), hotItem(-1)
{
}

CFlatPainter::~CFlatPainter() = default;

LRESULT CFlatPainter::Forward(UINT message, WPARAM wParam, LPARAM lParam)
{
    // previousProc and window start out null; whoever attaches the painter must fill them before
    // messages arrive.
    return CallWindowProcA(previousProc, window, message, wParam, lParam);
}

bool CFlatPainter::HasClientEdge() const
{
    return (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0;
}

LRESULT CFlatPainter::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        Redraw();
        return Forward(message, wParam, lParam);
    case WM_SIZE:
    case WM_ENABLE:
    case WM_PAINT:
    case WM_NCPAINT:
    case WM_NCMOUSEMOVE:
    case WM_NCLBUTTONUP:
    case WM_HSCROLL:
    case WM_VSCROLL:
        // The control paints first and the frame goes on top; in the other order the control would
        // draw over it.
        Forward(message, wParam, lParam);
        Redraw();
        return 0;
    case WM_NCLBUTTONDOWN:
        Forward(message, wParam, lParam);
        Redraw();
        PostMessageA(window, WM_NCMOUSEMOVE, 2, lParam);
        return 0;
    case WM_NCDESTROY: {
        // The handle is copied because Unstyle needs it as its argument while it deletes the
        // painter that holds it.
        HWND self = window;
        Forward(message, wParam, lParam);
        // Deletes this painter: nothing of it may be touched afterwards.
        if (host != nullptr)
            host->Unstyle(self);
        return 0;
    }
    default:
        return Forward(message, wParam, lParam);
    }
}

bool CFlatPainter::HitChanged(POINT)
{
    // For a plain control the whole window is the hot part, so the answer is yes exactly when it
    // isn't the hot window already. Painters with items override this.
    return window != (host != nullptr ? host->HotWindow() : nullptr);
}

void CFlatPainter::GetFrameDC(HDC &dc, HWND &dcOwner, RECT &rect)
{
    GetWindowRect(window, &rect);
    // A window DC has its origin at the window's top left corner, so the screen rectangle is
    // shifted to start at (0, 0).
    OffsetRect(&rect, -rect.left, -rect.top);
    dc = GetWindowDC(window);
    dcOwner = window;
}

void CFlatPainter::Redraw()
{
    HDC dc = nullptr;
    HWND dcOwner = nullptr;
    RECT rect;
    GetFrameDC(dc, dcOwner, rect);
    if (dc == nullptr)
        return;
    if (HasClientEdge()) {
        // A plain border inside the client edge: the frame sits one pixel further in.
        RECT windowRect;
        GetWindowRect(window, &windowRect);
        POINT origin = {0, 0};
        ClientToScreen(window, &origin);
        // The client edge is normally two pixels wide, so an offset of 3 means one more border
        // pixel: window left 100, client left 103. The frame rectangle then shrinks by one pixel
        // on each side.
        if (origin.x == windowRect.left + 3)
            InflateRect(&rect, -1, -1);
    }
    // The state bits are brought up to date before PaintFrame, so an override can rely on them.
    if (IsFocused())
        state |= kFocused;
    else
        state &= static_cast<WORD>(~kFocused);
    if (rect.bottom - rect.top < 30)
        state |= kSmall;
    else
        state &= static_cast<WORD>(~kSmall);
    PaintFrame(dc, rect);
    previousState = state;
    // GetFrameDC may hand out another window's DC, and it must be released against that same
    // window, hence dcOwner rather than window.
    ReleaseDC(dcOwner, dc);
}

void CFlatPainter::PaintFrame(HDC dc, const RECT &rect)
{
    PaintPlainFrame(dc, rect);
}

void CFlatPainter::PaintPlainFrame(HDC dc, const RECT &rect)
{
    flatdraw::DrawOutline(dc, rect, COLOR_3DDKSHADOW, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT,
                          COLOR_BTNHIGHLIGHT);
    PaintScrollOverlay(dc, rect, window, paintVariant);
}
