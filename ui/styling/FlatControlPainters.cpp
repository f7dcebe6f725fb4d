// The spin, scroll-bar and trackbar painters.
#include <windows.h>
#include <commctrl.h>

#include "FlatDrawing.h"
#include "FlatPainters.h"
#include "ScrollBarOverlay.h"

// Draws the flat look of up-down, scroll-bar and trackbar controls, reading styles and geometry
// from the control at each paint. The up-down is outlined as two halves and passes its hot state
// on to its buddy or, without one, to its parent. The scroll bar leaves the drawing to
// PaintScrollBar and makes sure the control has taken in a new position or range before it is
// repainted. The trackbar asks for its channel and thumb, moves them into window coordinates and
// draws the channel first, then the thumb.
void CFlatSpinPainter::PaintFrame(HDC dc, const RECT &rect)
{
    RECT area = rect;
    LONG style = GetWindowLongA(window, GWL_STYLE);
    HWND buddy = reinterpret_cast<HWND>(SendMessageA(window, UDM_GETBUDDY, 0, 0));
    CFlatPainter *buddyPainter = PainterOfOther(*this, buddy);
    bool alignedLeft = (style & UDS_ALIGNLEFT) != 0;
    bool aligned = (style & (UDS_ALIGNLEFT | UDS_ALIGNRIGHT)) != 0;

    // A right-aligned up-down of 18 by 24 shrinks to 2..18 across and 2..22 down, so its halves
    // become 2..12 and 12..22. Without a painter for the buddy the full rectangle is used.
    if (aligned && buddyPainter != nullptr) {
        if (alignedLeft)
            area.right -= 2;
        else
            area.left += 2;
        area.top += 2;
        area.bottom -= 2;
        // The seam belongs to the normal look only; while the buddy is hot it is left out.
        if ((buddyPainter->state & kHot) == 0) {
            // The seam against the buddy's frame, which the buddy painter draws wider.
            int width = rect.right - rect.left;
            int height = rect.bottom - rect.top;
            flatdraw::FillSolid(dc, rect.left, rect.top + 1, width, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
            flatdraw::FillSolid(dc, rect.left, rect.bottom - 2, width, 1, GetSysColor(COLOR_BTNFACE));
            if (alignedLeft)
                flatdraw::FillSolid(dc, rect.left + 1, rect.top, 1, height, GetSysColor(COLOR_BTNHIGHLIGHT));
            else
                flatdraw::FillSolid(dc, rect.right - 2, rect.top, 1, height, GetSysColor(COLOR_BTNFACE));
        }
    }

    RECT first = area;
    RECT second = area;
    // The second half starts where the first ends, so an odd size gives it the extra pixel: 17
    // splits into 8 and 9.
    if (style & UDS_HORZ) {
        first.right = area.left + (area.right - area.left) / 2;
        second.left = first.right;
    } else {
        first.bottom = area.top + (area.bottom - area.top) / 2;
        second.top = first.bottom;
    }
    flatdraw::DrawButtonOutline(dc, first, paintVariant);
    flatdraw::DrawButtonOutline(dc, second, paintVariant);

    // The up-down and its buddy look hot together.
    HWND partner = buddy != nullptr ? buddy : GetParent(window);
    CFlatPainter *partnerPainter = PainterOfOther(*this, partner);
    if (partnerPainter != nullptr) {
        // Copies just the hot bit from this painter and keeps the partner's other state bits.
        WORD wanted = static_cast<WORD>((partnerPainter->state & ~kHot) | (state & kHot));
        // Without this comparison each paint of the up-down would repaint the partner, even with
        // nothing changed.
        if (wanted != partnerPainter->state) {
            // Stored before the redraw so that the partner paints with the new state; a disabled
            // partner takes the state but is not repainted.
            partnerPainter->state = wanted;
            if (IsWindowEnabled(partner))
                partnerPainter->Redraw();
        }
    }
}

LRESULT CFlatScrollBarPainter::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    bool redraws = (message == SBM_SETPOS && lParam != 0 && wParam != 0) ||
                   (message == SBM_SETSCROLLINFO && wParam != 0) || message == SBM_SETRANGEREDRAW;
    if (redraws) {
        // The control must take in the new values first, because the repaint that follows shows
        // its current state.
        Forward(message, wParam, lParam);
        Redraw();
        return 0;
    }
    // No redraw was asked for here, so the message goes to the control without passing through the
    // base painter.
    if (message == SBM_SETPOS || message == SBM_SETSCROLLINFO)
        return Forward(message, wParam, lParam);
    return CFlatPainter::OnMessage(message, wParam, lParam);
}

void CFlatScrollBarPainter::PaintFrame(HDC dc, const RECT &rect)
{
    bool vertical = (GetWindowLongA(window, GWL_STYLE) & SBS_VERT) != 0;
    // SB_CTL says that the window is itself the scroll bar, not a window with bars on its edges.
    PaintScrollBar(dc, rect, window, SB_CTL, vertical, paintVariant);
}

namespace {

// A thumb with a point: lit sides in the highlight, dark sides in the shadow, face lines inside.
void DrawPointedThumb(HDC dc, const RECT &thumb, bool vertical, bool pointsBack)
{
    int width = thumb.right - thumb.left;
    int height = thumb.bottom - thumb.top;
    // The point takes up half the thumb's breadth. A thumb 11 wide and 21 high at the origin,
    // pointing up, gets tip 5 and the corners (0,20), (0,5), (5,0), (10,5), (10,20).
    int tip = (vertical ? height : width) / 2;
    // The order is the same in all four directions, and the drawing below relies on it: 0 and 4
    // are the corners of the flat end, 1 and 3 the shoulders, 2 the tip.
    POINT p[5];
    if (!vertical) {
        int body = height - tip;
        if (pointsBack) {  // pointing up
            p[0] = {thumb.left, thumb.bottom - 1};
            p[1] = {thumb.left, thumb.top + tip};
            p[2] = {thumb.left + tip, thumb.top};
            p[3] = {thumb.right - 1, thumb.top + tip};
            p[4] = {thumb.right - 1, thumb.bottom - 1};
        } else {  // pointing down
            p[0] = {thumb.left, thumb.top};
            p[1] = {thumb.left, thumb.top + body};
            p[2] = {thumb.left + tip, thumb.bottom - 1};
            p[3] = {thumb.right - 1, thumb.top + body};
            p[4] = {thumb.right - 1, thumb.top};
        }
    } else {
        int body = width - tip;
        if (pointsBack) {  // pointing left
            p[0] = {thumb.right - 1, thumb.top};
            p[1] = {thumb.left + tip, thumb.top};
            p[2] = {thumb.left, thumb.top + tip};
            p[3] = {thumb.left + tip, thumb.bottom - 1};
            p[4] = {thumb.right - 1, thumb.bottom - 1};
        } else {  // pointing right
            p[0] = {thumb.left, thumb.top};
            p[1] = {thumb.left + body, thumb.top};
            p[2] = {thumb.right - 1, thumb.top + tip};
            p[3] = {thumb.left + body, thumb.bottom - 1};
            p[4] = {thumb.left, thumb.bottom - 1};
        }
    }
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HPEN face = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    HGDIOBJ old = SelectObject(dc, light);
    // LineTo leaves out its end pixel. Each segment starts where the one before stopped, and the
    // last ends on the first corner, so the outline has no gaps.
    auto segment = [dc](POINT a, POINT b) {
        MoveToEx(dc, a.x, a.y, nullptr);
        LineTo(dc, b.x, b.y);
    };
    // Lit: from the first corner round to the tip; dark: from the tip to the last corner and
    // the closing side.
    segment(p[0], p[1]);
    segment(p[1], p[2]);
    SelectObject(dc, dark);
    segment(p[2], p[3]);
    segment(p[3], p[4]);
    segment(p[4], p[0]);
    SelectObject(dc, face);
    // Shifts the side from corner 0 to corner 1 one pixel into the thumb: to the right on a
    // horizontal bar, down on a vertical one.
    POINT inner0 = {p[0].x + (vertical ? 0 : 1), p[0].y + (vertical ? 1 : 0)};
    POINT inner1 = {p[1].x + (vertical ? 0 : 1), p[1].y + (vertical ? 1 : 0)};
    segment(inner0, inner1);
    // A pen must not be deleted while selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(light);
    DeleteObject(dark);
    DeleteObject(face);
}

}  // namespace

void CFlatTrackbarPainter::PaintFrame(HDC dc, const RECT &)
{
    // Trackbar rectangles are in client coordinates; the frame DC is the window's.
    RECT windowRect;
    GetWindowRect(window, &windowRect);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    // The offset is the width of the window's own border: a window at screen x 100 whose client
    // area starts at 102 gives dx 2.
    int dx = origin.x - windowRect.left;
    int dy = origin.y - windowRect.top;

    LONG style = GetWindowLongA(window, GWL_STYLE);
    bool vertical = (style & TBS_VERT) != 0;
    RECT channel = {};
    SendMessageA(window, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    RECT thumb = {};
    SendMessageA(window, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    if (vertical) {
        // The channel is reported as if the bar lay flat: stand it upright on the thumb's line.
        int thickness = channel.bottom - channel.top;
        int centre = (thumb.left + thumb.right) / 2;
        // A channel reported as 8..92 across and 10..14 down, with a thumb spanning 5..25, has
        // thickness 4 and centre 15. It becomes 8..92 down and 13..17 across, or 14..18 with
        // TBS_LEFT or TBS_BOTH.
        RECT upright;
        upright.top = channel.left;
        upright.bottom = channel.right;
        upright.left = centre - thickness / 2 + ((style & (TBS_LEFT | TBS_BOTH)) ? 1 : 0);
        upright.right = upright.left + thickness;
        channel = upright;
    }
    OffsetRect(&channel, dx, dy);
    flatdraw::DrawOutline(dc, channel, COLOR_BTNSHADOW, COLOR_BTNSHADOW, COLOR_3DLIGHT,
                          COLOR_BTNHIGHLIGHT);
    // Checked only now because a bar without a thumb still needs its channel.
    if (style & TBS_NOTHUMB)
        return;
    OffsetRect(&thumb, dx, dy);
    // The fill covers what was there before; DrawPointedThumb draws lines only and would leave the
    // old inside showing.
    flatdraw::FillSolid(dc, thumb.left, thumb.top, thumb.right - thumb.left,
                        thumb.bottom - thumb.top, GetSysColor(COLOR_BTNFACE));
    // With ticks on both sides the thumb is a plain rectangle. Otherwise it has a point, and
    // TBS_TOP has the same value as TBS_LEFT, so one test covers pointing up and pointing left.
    if (style & TBS_BOTH)
        flatdraw::DrawOutline(dc, thumb, COLOR_BTNSHADOW, COLOR_BTNSHADOW, COLOR_BTNFACE, COLOR_BTNFACE);
    else
        DrawPointedThumb(dc, thumb, vertical, (style & TBS_TOP) != 0);
}
