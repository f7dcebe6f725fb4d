// The drawing primitives of the flat look: solid one-pixel rectangles in system colours.
#pragma once

#include <windows.h>

namespace flatdraw {

// A solid rectangle, drawn as an opaque empty text run (the cheapest fill GDI has).
void FillSolid(HDC dc, int x, int y, int cx, int cy, COLORREF colour);

// Top and left edges in topLeft (all but the last pixel), right and bottom edges in bottomRight.
void Draw3dRect(HDC dc, int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);

// Two 3D rectangles, the second inset by one pixel; the four colours are GetSysColor indices.
void DrawOutline(HDC dc, const RECT &rect, int outerTopLeft, int outerBottomRight,
                 int innerTopLeft, int innerBottomRight);

// The outline of arrow buttons and thumbs: the outer top-left is the shadow, or the highlight
// in the other paint variant.
void DrawButtonOutline(HDC dc, const RECT &rect, int paintVariant);

}  // namespace flatdraw
