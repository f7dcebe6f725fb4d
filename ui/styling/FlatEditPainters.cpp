// The edit painters: a plain edit with a client edge, and the edit of a simple combo box.
#include <windows.h>
#include <commctrl.h>

#include "FlatDrawing.h"
#include "FlatPainters.h"

namespace {

// The up-down control right after the edit in the window list whose buddy is that edit.
HWND BuddyUpDown(HWND edit)
{
    HWND next = GetWindow(edit, GW_HWNDNEXT);
    if (next == nullptr)
        return nullptr;
    char className[64] = "";
    GetClassNameA(next, className, sizeof className);
    if (lstrcmpiA(className, "msctls_updown32") != 0)
        return nullptr;
    // Being next in the window list isn't enough, since the up-down may serve another control.
    if (reinterpret_cast<HWND>(SendMessageA(next, UDM_GETBUDDY, 0, 0)) != edit)
        return nullptr;
    return next;
}

}  // namespace

LRESULT CFlatEditPainter::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_ENABLE)
        return CFlatPainter::OnMessage(message, wParam, lParam);
    // The control handles the change first, so the new frame is drawn over whatever it repaints.
    Forward(message, wParam, lParam);
    Redraw();
    // PaintFrame colours a line inside the up-down by the edit's enabled state, so the up-down has
    // to repaint as well.
    HWND upDown = BuddyUpDown(window);
    if (upDown != nullptr)
        SendMessageA(upDown, WM_PAINT, 0, 0);
    return 0;
}

void CFlatEditPainter::PaintFrame(HDC dc, const RECT &rect)
{
    RECT frame = rect;
    HWND upDown = BuddyUpDown(window);
    if (upDown != nullptr) {
        LONG upDownStyle = GetWindowLongA(upDown, GWL_STYLE);
        if (upDownStyle & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
            RECT upDownRect;
            GetWindowRect(upDown, &upDownRect);
            int width = upDownRect.right - upDownRect.left;
            int height = upDownRect.bottom - upDownRect.top;
            // Stretches the frame around both controls, less one edge width: a 17 pixel up-down
            // with a 2 pixel edge adds 15.
            int widen = width - GetSystemMetrics(SM_CXEDGE);
            if (upDownStyle & UDS_ALIGNRIGHT)
                frame.right += widen;
            else
                frame.left -= widen;
            COLORREF line = GetSysColor(IsWindowEnabled(window) ? COLOR_BTNHIGHLIGHT : COLOR_BTNFACE);
            HDC upDownDc = GetWindowDC(upDown);
            if (upDownDc != nullptr) {
                flatdraw::FillSolid(upDownDc, 1, 1, width - 2, 1, line);
                // On a left-aligned up-down the frame's left side lies on that control, so the
                // inner line continues down its left column.
                if (upDownStyle & UDS_ALIGNLEFT)
                    flatdraw::FillSolid(upDownDc, 1, 1, 1, height - 2, line);
                ReleaseDC(upDown, upDownDc);
            }
        }
    }
    // Read again at each paint, because EM_SETREADONLY can change the style at run time.
    if (GetWindowLongA(window, GWL_STYLE) & ES_READONLY)
        state |= kReadOnly;
    else
        state &= static_cast<WORD>(~kReadOnly);
    PaintPlainFrame(dc, frame);
}

// Draws on the combo box's window DC instead of the edit's own. A 100 by 20 edit gives the
// rectangle 0, 0, 106, 26, which treats the edit as lying three pixels in from the combo's corner.
void CFlatSimpleComboEditPainter::GetFrameDC(HDC &dc, HWND &dcOwner, RECT &rect)
{
    HWND parent = GetParent(window);
    GetWindowRect(window, &rect);
    InflateRect(&rect, 3, 3);
    OffsetRect(&rect, -rect.left, -rect.top);
    dc = GetWindowDC(parent);
    dcOwner = parent;
}
