// Flat outlines over scroll bars.
#include "ScrollBarOverlay.h"

#include "FlatDrawing.h"

// Works out where the arrows and thumb of a scroll bar lie and draws flat outlines there.
// PaintScrollOverlay derives the bar rectangles from a window's frame and passes each to
// PaintScrollBar, which outlines the arrows, reads the scroll state and has PlaceThumb compute the
// thumb. ArrowSize serves both the drawing and the thumb arithmetic, so the two agree on where the
// track begins.
int ArrowSize(int barLength, int scrollSize)
{
    return barLength < 2 * scrollSize ? barLength / 2 : scrollSize;
}

ThumbPlacement PlaceThumb(const ThumbInput &input)
{
    ThumbPlacement none = {false, 0, 0};
    const SCROLLINFO &info = input.info;
    // Both ends count: 0 to 99 is a range of 100.
    int range = info.nMax - info.nMin + 1;
    if (range == 0)
        return none;
    int arrow = ArrowSize(input.barLength, input.scrollSize);
    int track = input.barLength - 2 * arrow;
    int thumb;
    if (info.nPage == 0) {
        thumb = input.defaultThumb;
    } else {
        // A 200 pixel bar with 17 pixel arrows has a track of 166; a page of 10 in a range of 100
        // gives 16.6, rounded to 17.
        thumb = MulDiv(static_cast<int>(info.nPage), track, range);
        // The minimum is taken from the unshortened scroll size.
        int minimum = input.windows9x ? input.scrollSize / 2 : 8;
        if (thumb < minimum)
            thumb = minimum;
    }
    // When the thumb would fill the track, a window's own bar shows none, while a control keeps
    // one of the track's full length.
    if (thumb >= track) {
        thumb = track;
        if (!input.isControl)
            return none;
    }
    int offset;
    // The divisor below would be 0 here. Only controls get this far with a page equal to the
    // range.
    if (range == static_cast<int>(info.nPage)) {
        offset = 0;
        thumb -= 1;
    } else {
        // With the numbers above, position 45 gives 45 * 149 / 90, rounded to 75, so the thumb
        // starts at 92. The last position, 90, puts its end exactly at the far arrow.
        offset = MulDiv(info.nPos - info.nMin, track - thumb, range - static_cast<int>(info.nPage));
    }
    // A bar too short for a track leaves no room for a thumb at all.
    if (thumb <= 0)
        return none;
    ThumbPlacement placed = {true, arrow + offset, thumb};
    return placed;
}

void PaintScrollBar(HDC dc, const RECT &bar, HWND window, int barKind, bool vertical,
                    int paintVariant)
{
    int scrollSize = GetSystemMetrics(SM_CXHSCROLL);
    int length = vertical ? bar.bottom - bar.top : bar.right - bar.left;
    int arrow = ArrowSize(length, scrollSize);

    // A piece of the bar from `from` along its length, `size` pixels long.
    auto piece = [&](int from, int size) {
        RECT r = bar;
        if (vertical) {
            r.top = bar.top + from;
            r.bottom = r.top + size;
        } else {
            r.left = bar.left + from;
            r.right = r.left + size;
        }
        return r;
    };
    flatdraw::DrawButtonOutline(dc, piece(0, arrow), paintVariant);
    flatdraw::DrawButtonOutline(dc, piece(length - arrow, arrow), paintVariant);

    bool isControl = barKind == SB_CTL;
    // A disabled control keeps its arrow outlines but gets no thumb.
    if (isControl && !IsWindowEnabled(window))
        return;

    ThumbInput input = {};
    input.barLength = length;
    input.scrollSize = scrollSize;
    input.defaultThumb = GetSystemMetrics(SM_CXHTHUMB);
    input.isControl = isControl;
    // The high bit of GetVersion is set on the 9x family.
    input.windows9x = (GetVersion() & 0x80000000) != 0;
    input.info.cbSize = sizeof(SCROLLINFO);
    input.info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
    if (!GetScrollInfo(window, barKind, &input.info))
        return;
    ThumbPlacement thumb = PlaceThumb(input);
    if (thumb.drawn)
        flatdraw::DrawButtonOutline(dc, piece(thumb.start, thumb.length), paintVariant);
}

void PaintScrollOverlay(HDC dc, const RECT &frame, HWND window, int paintVariant)
{
    LONG style = GetWindowLongA(window, GWL_STYLE);
    bool horizontal = (style & WS_HSCROLL) != 0;
    bool vertical = (style & WS_VSCROLL) != 0;
    int e = GetSystemMetrics(SM_CXEDGE);
    int s = GetSystemMetrics(SM_CXHSCROLL);
    if (horizontal && vertical) {
        // Each bar stops short of the corner square where they would meet. For a 200 by 100 frame
        // at the origin with e = 2 and s = 17, the horizontal bar ends at x = 181 and the vertical
        // one at y = 81. A lone bar runs on to the far edge.
        RECT h = {frame.left + e, frame.bottom - s - e, frame.right - s - e, frame.bottom - e};
        RECT v = {frame.right - s - e, frame.top + e, frame.right - e, frame.bottom - s - e};
        PaintScrollBar(dc, h, window, SB_HORZ, false, paintVariant);
        PaintScrollBar(dc, v, window, SB_VERT, true, paintVariant);
    } else if (vertical) {
        RECT v = {frame.right - s - e, frame.top + e, frame.right - e, frame.bottom - e};
        PaintScrollBar(dc, v, window, SB_VERT, true, paintVariant);
    } else if (horizontal) {
        RECT h = {frame.left + e, frame.bottom - s - e, frame.right - e, frame.bottom - e};
        PaintScrollBar(dc, h, window, SB_HORZ, false, paintVariant);
    }
}
