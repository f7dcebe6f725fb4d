// Flat outlines over scroll bars: the arrow buttons and the thumb, for a window's built-in bars
// and for scroll-bar controls.
#pragma once

#include <windows.h>

// Where the thumb lies along a bar, from the bar's start; absent when no thumb is drawn.
struct ThumbPlacement {
    bool drawn;
    int start;
    int length;
};

struct ThumbInput {
    int barLength;       // along the bar, in pixels
    int scrollSize;      // SM_CXHSCROLL
    int defaultThumb;    // SM_CXHTHUMB
    bool isControl;      // a scroll-bar control rather than a window's own bar
    bool windows9x;      // the 9x family keeps a larger minimum thumb
    SCROLLINFO info;
};

// The arrow size along the bar: the scroll size, or half the bar when it is too short for two.
int ArrowSize(int barLength, int scrollSize);
ThumbPlacement PlaceThumb(const ThumbInput &input);

// Outlines one bar (rectangle in the DC's coordinates) of the window; bar is SB_HORZ, SB_VERT
// or SB_CTL, vertical tells the direction.
void PaintScrollBar(HDC dc, const RECT &bar, HWND window, int barKind, bool vertical,
                    int paintVariant);

// The built-in bars of a window inside its frame rectangle, by its WS_HSCROLL and WS_VSCROLL.
void PaintScrollOverlay(HDC dc, const RECT &frame, HWND window, int paintVariant);
