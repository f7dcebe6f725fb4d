// CFlatHeaderDragWnd: the dragged column's cell, drawn with a frame in the header's colours.
#include "FlatHeaderDragWnd.h"

#include "FlatHeaderCtrl.h"
#include "Frame3d.h"
#include "OffscreenDC.h"
#include "PopupWindowClass.h"

// Paints one header cell in a popup with the header's own colours, metrics and cell drawing.
// Create stores the header, column index and item as plain pointers before the window exists,
// because OnDraw reads them on each paint; they must stay valid while the window can be painted.
// WM_PAINT reaches OnDraw either directly or through an off-screen bitmap, as the header's
// doubleBuffer says.
const char* const CFlatHeaderDragWnd::className = "MFCFHDragWnd";

CFlatHeaderDragWnd::CFlatHeaderDragWnd()
{
    // Win32 accepts a system colour index plus one in place of a class brush.
    RegisterPopupWindowClass(className,
                             reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)));
}

BOOL CFlatHeaderDragWnd::Create(const RECT& rect, CFlatHeaderCtrl* owner, int index, HDITEMA* shown)
{
    header = owner;
    itemIndex = index;
    item = shown;
    if (!CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, className, "", WS_POPUP | WS_DISABLED, rect.left,
                  rect.top, rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr))
        return FALSE;
    // Set only after creation succeeded, so PostNcDestroy does not delete an object whose Create
    // returned FALSE.
    ownsItself = true;
    return TRUE;
}

void CFlatHeaderDragWnd::OnDraw(CDC& dc)
{
    if (!header)
        return;
    RECT rect = GetClientRect();
    dc.FillSolidRect(rect, header->colourBack);
    Draw3dRect(dc, rect, header->colourLight, header->colourShadow);
    HGDIOBJ previousPen = ::GetCurrentObject(dc, OBJ_PEN);
    HGDIOBJ previousFont = dc.SelectObject(header->GetFont());
    dc.SetBkColor(header->colourBack);
    dc.SetTextColor(header->colourText);
    rect.left += header->spacing;
    rect.right -= header->spacing;
    // Insetting by spacing on both sides gives the content the same room as in PaintHeader.
    header->DrawHeaderItem(&dc, rect, item, itemIndex == header->sortColumn, header->sortAscending);
    dc.SelectObject(previousFont);
    dc.SelectObject(previousPen);
}

LRESULT CFlatHeaderDragWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        // Reports the background as erased; OnDraw fills the whole client area, so erasing first
        // would only flicker.
        return TRUE;
    case WM_PAINT: {
        CPaintDC paint(hwnd);
        if (header && header->doubleBuffer) {
            COffscreenDC offscreen(&paint);
            OnDraw(offscreen);
        } else {
            OnDraw(paint);
        }
        return 0;
    }
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

void CFlatHeaderDragWnd::PostNcDestroy()
{
    // Called once no message of this window is on the stack any more.
    if (ownsItself)
        delete this;
}
