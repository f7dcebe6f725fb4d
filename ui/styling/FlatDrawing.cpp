// The drawing primitives of the flat look.
#include "FlatDrawing.h"

namespace flatdraw {

// Builds the flat edges from solid fills: DrawOutline resolves system colour indices and nests two
// Draw3dRect frames, each made of four FillSolid strips. FillSolid puts the DC's background colour
// back after every strip.
void FillSolid(HDC dc, int x, int y, int cx, int cy, COLORREF colour)
{
    RECT rect = {x, y, x + cx, y + cy};
    COLORREF previous = SetBkColor(dc, colour);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    SetBkColor(dc, previous);
}

// The bottom-right strips run full length and own the shared corners: for 10 by 5, the top strip
// is 9 wide and the left one 4 high, while right and bottom take 5 and 10.
void Draw3dRect(HDC dc, int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
    FillSolid(dc, x, y, cx - 1, 1, topLeft);
    FillSolid(dc, x, y, 1, cy - 1, topLeft);
    FillSolid(dc, x + cx - 1, y, 1, cy, bottomRight);
    FillSolid(dc, x, y + cy - 1, cx, 1, bottomRight);
}

void DrawOutline(HDC dc, const RECT &rect, int outerTopLeft, int outerBottomRight,
                 int innerTopLeft, int innerBottomRight)
{
    int cx = rect.right - rect.left;
    int cy = rect.bottom - rect.top;
    Draw3dRect(dc, rect.left, rect.top, cx, cy, GetSysColor(outerTopLeft),
               GetSysColor(outerBottomRight));
    Draw3dRect(dc, rect.left + 1, rect.top + 1, cx - 2, cy - 2, GetSysColor(innerTopLeft),
               GetSysColor(innerBottomRight));
}

void DrawButtonOutline(HDC dc, const RECT &rect, int paintVariant)
{
    DrawOutline(dc, rect, paintVariant ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW, COLOR_BTNSHADOW,
                COLOR_BTNFACE, COLOR_BTNFACE);
}

}  // namespace flatdraw
