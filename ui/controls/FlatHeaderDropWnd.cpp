// CFlatHeaderDropWnd: a 12-pixel popup shaped as two arrows, filled with its brush.
#include "FlatHeaderDropWnd.h"

#include "DropMarkerShape.h"
#include "PopupWindowClass.h"

const char* const CFlatHeaderDropWnd::className = "MFCFHDropWnd";

CFlatHeaderDropWnd::CFlatHeaderDropWnd(COLORREF colour) : brush(colour)
{
    // No class brush: the class outlives this marker's brush, and the marker fills itself.
    RegisterPopupWindowClass(className, nullptr);
}

BOOL CFlatHeaderDropWnd::Create(int headerHeight)
{
    markerHeight = headerHeight + kDropMarkerOverhang;
    if (!CreateEx(WS_EX_TOOLWINDOW, className, "", WS_POPUP | WS_DISABLED, 0, 0, kDropMarkerWidth,
                  markerHeight, nullptr, nullptr))
        return FALSE;
    ownsItself = true;
    shape.Attach(CreateDropMarkerRegion(markerHeight));
    // The window takes ownership of the region it is given, so it gets a copy of ours.
    HRGN windowShape = ::CreateRectRgn(0, 0, 0, 0);
    if (windowShape && shape.Get() && ::CombineRgn(windowShape, shape, nullptr, RGN_COPY) != ERROR)
        ::SetWindowRgn(hwnd, windowShape, FALSE);
    else if (windowShape)
        ::DeleteObject(windowShape);
    return TRUE;
}

void CFlatHeaderDropWnd::SetPosition(int x, int y)
{
    SetWindowPos(HWND_TOP, x - kDropMarkerWidth / 2, y - markerHeight / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

LRESULT CFlatHeaderDropWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ERASEBKGND) {
        RECT all = {0, 0, kDropMarkerWidth, markerHeight};
        ::FillRect(reinterpret_cast<HDC>(wParam), &all, brush);
        return TRUE;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CFlatHeaderDropWnd::PostNcDestroy()
{
    shape.DeleteObject();
    if (ownsItself)
        delete this;
}
