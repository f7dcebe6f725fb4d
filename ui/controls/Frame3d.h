// A one-pixel 3D rectangle: top and left edges in one colour, bottom and right in another.
#pragma once

#include "Dc.h"

inline void Draw3dRect(CDC& dc, const RECT& rect, COLORREF topLeft, COLORREF bottomRight)
{
    const int x = rect.left, y = rect.top;
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    dc.FillSolidRect(x, y, width - 1, 1, topLeft);
    dc.FillSolidRect(x, y, 1, height - 1, topLeft);
    dc.FillSolidRect(x + width - 1, y, 1, height, bottomRight);
    dc.FillSolidRect(x, y + height - 1, width, 1, bottomRight);
}
