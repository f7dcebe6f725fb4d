// The combo, date-time and IP-address painters: frames that repaint when an inner part gets focus.
#include <windows.h>
#include <commctrl.h>

#include "FlatDrawing.h"
#include "FlatPainters.h"

namespace {
const WORD kInnerEditSetFocus = 0x100;   // EN_SETFOCUS: an inner field got the focus
const WORD kInnerEditKillFocus = 0x200;  // EN_KILLFOCUS: an inner field lost it
}  // namespace

LRESULT CFlatComboPainter::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Both cases repaint before the control handles the message, and they bypass the base
    // painter's OnMessage.
    if ((message == WM_COMMAND && HIWORD(wParam) == kInnerEditSetFocus) ||
        (message == WM_LBUTTONUP && lParam == -1)) {
        Redraw();
        return Forward(message, wParam, lParam);
    }
    return CFlatPainter::OnMessage(message, wParam, lParam);
}

void CFlatComboPainter::PaintDropButton(HDC dc, const RECT &rect)
{
    RECT button = rect;
    InflateRect(&button, -2, -2);
    // The button sits two pixels inside the frame at the right end, as wide as a scroll-bar arrow.
    // In a 100 by 20 rectangle with a 17-pixel arrow it covers 81 to 98 across and 2 to 18 down.
    button.left = button.right - GetSystemMetrics(SM_CXHSCROLL);
    // A disabled control gets all four edges in the face colour, which makes the button's outline
    // vanish into the face.
    if (IsWindowEnabled(window))
        flatdraw::DrawButtonOutline(dc, button, paintVariant);
    else
        flatdraw::DrawOutline(dc, button, COLOR_BTNFACE, COLOR_BTNFACE, COLOR_BTNFACE, COLOR_BTNFACE);
}

void CFlatComboPainter::PaintFrame(HDC dc, const RECT &rect)
{
    PaintPlainFrame(dc, rect);
    PaintDropButton(dc, rect);
}

void CFlatDateTimePainter::PaintFrame(HDC dc, const RECT &rect)
{
    // With DTS_UPDOWN the control shows an up-down instead of a drop-down arrow, so there is no
    // drop button to outline.
    if (GetWindowLongA(window, GWL_STYLE) & DTS_UPDOWN)
        PaintPlainFrame(dc, rect);
    else
        CFlatComboPainter::PaintFrame(dc, rect);
}

LRESULT CFlatIpAddressPainter::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Unlike the combo, this repaints when a field loses the focus as well as when one gains it.
    if (message == WM_COMMAND &&
        (HIWORD(wParam) == kInnerEditSetFocus || HIWORD(wParam) == kInnerEditKillFocus)) {
        Redraw();
        return Forward(message, wParam, lParam);
    }
    return CFlatPainter::OnMessage(message, wParam, lParam);
}
