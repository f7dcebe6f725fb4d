// CFlatHeaderCtrl: its state, the column records kept in step with the items, and the mouse
// handling that decides which messages reach the standard header.
#include "FlatHeaderCtrl.h"

#include "CommonControls.h"
#include "FlatHeaderDragWnd.h"
#include "FlatHeaderDropWnd.h"
#include "OffscreenDC.h"

#include <windowsx.h>

#include <cstddef>
#include <new>
#include <utility>

// Handles the column header's messages and keeps a HeaderColumnProps record beside each item, so
// inserts and deletes change columnProps together with the standard header. WM_NCHITTEST stores
// the item under the cursor in lastHit, hotItem and hotOrder, and the cursor and button handling
// that follows relies on them. A press copies the item and its limits. Moves then go to the
// standard header for a divider or to the drag methods for a column, and the release ends either
// one.
const CRuntimeClass CFlatHeaderCtrl::runtimeClass = {"CFlatHeaderCtrl", &CFlatHeaderCtrl::CreateObject};

namespace {
const CRuntimeClassRegistration registration(CFlatHeaderCtrl::runtimeClass);
const int kUnlimitedWidth = 16384;

// The macros sign-extend, which is needed for screen points left of or above the primary monitor.
POINT PointOf(LPARAM lParam)
{
    return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}
}

CWnd* CFlatHeaderCtrl::CreateObject()
{
    return new CFlatHeaderCtrl;
}

CFlatHeaderCtrl::CFlatHeaderCtrl()
{
    headerFont.AttachStock(DEFAULT_GUI_FONT);
    // pressedItem points into this object's own buffer, so the text copied on a press lives as
    // long as the control.
    pressedItem.pszText = pressedText;
    pressedItem.cchTextMax = static_cast<int>(sizeof pressedText);
}

CFlatHeaderCtrl::~CFlatHeaderCtrl()
{
    DestroyDragWindows();
}

void CFlatHeaderCtrl::DestroyDragWindows()
{
    // Both windows delete their objects once they are gone.
    if (CFlatHeaderDragWnd* image = dragWindow) {
        // The pointer is cleared before the call, so code reached during the destruction finds no
        // window to use.
        dragWindow = nullptr;
        image->DestroyWindow();
    }
    if (CFlatHeaderDropWnd* marker = dropMarker) {
        dropMarker = nullptr;
        marker->DestroyWindow();
    }
}

void CFlatHeaderCtrl::PreSubclassWindow()
{
    CHeaderCtrl::PreSubclassWindow();
    const int count = GetItemCount();
    if (count > 0 && columnProps.size() < static_cast<size_t>(count))
        columnProps.resize(static_cast<size_t>(count));
}

void CFlatHeaderCtrl::SetSortColumn(int column, BOOL ascending)
{
    sortColumn = column;
    sortAscending = ascending;
    Invalidate(TRUE);
}

int CFlatHeaderCtrl::GetSortColumn(BOOL* ascending) const
{
    if (ascending)
        *ascending = sortAscending;
    return sortColumn;
}

// A fixed-width column reports its present width as both limits, whatever its record says: at 120
// pixels wide it gives 120 and 120. If the width cannot be read, the stored limits stand.
BOOL CFlatHeaderCtrl::GetColumnProps(int index, HeaderColumnProps* out) const
{
    if (index < 0 || static_cast<size_t>(index) >= columnProps.size() || !out)
        return FALSE;
    *out = columnProps[static_cast<size_t>(index)];
    if (out->flags & fixedWidth) {
        HDITEMA item = {};
        item.mask = HDI_WIDTH;
        if (GetItem(index, &item)) {
            out->minWidth = item.cxy;
            out->maxWidth = item.cxy;
        }
    }
    return TRUE;
}

// Left empty because WM_PAINT hands the drawing to PaintHeader.
void CFlatHeaderCtrl::DrawItem(DRAWITEMSTRUCT*)
{
}

// Windows sends no WM_NCHITTEST while the mouse is captured, so during a drag these fields keep
// naming the pressed column. When no item is hit, hotOrder and hotResizable keep old values, so
// hotItem must be checked first.
void CFlatHeaderCtrl::HitTestScreenPoint(LPARAM screenPoint)
{
    lastHit = HDHITTESTINFO{};
    lastHit.pt = PointOf(screenPoint);
    ::ScreenToClient(hwnd, &lastHit.pt);
    HitTest(&lastHit);
    hotItem = lastHit.iItem;
    if (hotItem < 0) {
        hotItem = -1;
        return;
    }
    hotOrder = IndexToOrder(hotItem);
    HeaderColumnProps props;
    if (GetColumnProps(hotItem, &props))
        hotResizable = (props.flags & fixedWidth) == 0;
}

BOOL CFlatHeaderCtrl::OnFixedDivider() const
{
    return hotItem >= 0 && (lastHit.flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) != 0 && !hotResizable;
}

// Holds the cursor to the range that gives the column an allowed width, leaving the vertical
// bounds as they were. base is where the cursor would stand at width 0: with the cursor at 500 and
// a column 100 wide it is 400, so limits of 40 and 200 clip to 440 and 600. OnLButtonUp lifts the
// clip.
void CFlatHeaderCtrl::ConfineToColumnLimits()
{
    RECT item = {};
    if (!GetItemRect(hotItem, &item))
        return;
    ClientToScreen(&item);
    POINT cursor = {};
    ::GetCursorPos(&cursor);
    RECT clip = {};
    ::GetClipCursor(&clip);
    const int maxWidth = pressedProps.maxWidth > 0 ? pressedProps.maxWidth : kUnlimitedWidth;
    const int base = cursor.x - (item.right - item.left);
    clip.left = base + pressedProps.minWidth;
    clip.right = base + maxWidth;
    ::ClipCursor(&clip);
}

LRESULT CFlatHeaderCtrl::OnLButtonDown(WPARAM flags, POINT point)
{
    mouseFlags = static_cast<UINT>(flags);
    pressPoint = point;
    if (hotItem < 0)
        return Default();
    pressedItem.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_LPARAM | HDI_BITMAP | HDI_IMAGE | HDI_ORDER;
    // GetItem may point pszText at other memory instead of filling the buffer, so pointer and
    // length are set anew for each press.
    pressedItem.pszText = pressedText;
    pressedItem.cchTextMax = static_cast<int>(sizeof pressedText);
    pressedText[0] = '\0';
    GetItem(hotItem, &pressedItem);
    pressedProps = HeaderColumnProps{};
    GetColumnProps(hotItem, &pressedProps);
    if (lastHit.flags & HHT_ONHEADER) {
        RECT item = {};
        if (GetItemRect(hotItem, &item))
            InvalidateRect(&item, TRUE);
        pressed = TRUE;
    } else if (lastHit.flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) {
        // The press is kept from the standard header, which would otherwise start resizing a fixed
        // column.
        if (!hotResizable)
            return 0;
        pressed = TRUE;
        if (pressedProps.minWidth > 0 || pressedProps.maxWidth > 0)
            ConfineToColumnLimits();
        trackingDivider = TRUE;
    }
    return Default();
}

LRESULT CFlatHeaderCtrl::OnMouseMove(POINT point)
{
    // The standard header never sees a plain move: it would start its own column drag.
    if (!pressed || !(mouseFlags & MK_LBUTTON) || hotItem < 0)
        return 0;
    // Resizing is left to the standard header; a column drag is done by this class and needs
    // HDS_DRAGDROP.
    if (trackingDivider)
        return Default();
    if (!(lastHit.flags & HHT_ONHEADER))
        return 0;
    if (dragging)
        DragMove(point);
    else if (GetStyle() & HDS_DRAGDROP)
        DragStart(point);
    return 0;
}

LRESULT CFlatHeaderCtrl::OnLButtonUp(WPARAM flags, POINT point)
{
    mouseFlags = static_cast<UINT>(flags);
    pressPoint = point;
    pressed = FALSE;
    if (hotItem >= 0) {
        if ((lastHit.flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) && trackingDivider)
            ::ClipCursor(nullptr);
        if (lastHit.flags & HHT_ONHEADER) {
            if (dragging) {
                DragEnd();
            } else {
                RECT item = {};
                if (GetItemRect(hotItem, &item))
                    InvalidateRect(&item, TRUE);
            }
        }
    }
    LRESULT result = Default();
    trackingDivider = FALSE;
    return result;
}

LRESULT CFlatHeaderCtrl::OnInsertItem(WPARAM index)
{
    // Compared unsigned, so a negative index appends, as the standard header does.
    const size_t at = static_cast<size_t>(index) < columnProps.size() ? static_cast<size_t>(index)
                                                                      : columnProps.size();
    // The record goes in before the item, so a notification or repaint during the insert finds one
    // for the new column. If memory runs out neither is added, and if the header refuses the item
    // the record is taken out again.
    try {
        columnProps.insert(columnProps.begin() + static_cast<std::ptrdiff_t>(at), HeaderColumnProps{});
    } catch (const std::bad_alloc&) {
        return -1;
    }
    LRESULT result = Default();
    if (result < 0)
        columnProps.erase(columnProps.begin() + static_cast<std::ptrdiff_t>(at));
    return result;
}

LRESULT CFlatHeaderCtrl::OnDeleteItem(WPARAM index)
{
    // An index without a record is refused here, and the standard header does not see the message.
    if (static_cast<size_t>(index) >= columnProps.size())
        return FALSE;
    columnProps.erase(columnProps.begin() + static_cast<std::ptrdiff_t>(index));
    return Default();
}

LRESULT CFlatHeaderCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        CPaintDC paint(hwnd);
        if (doubleBuffer) {
            COffscreenDC offscreen(&paint);
            PaintHeader(offscreen);
        } else {
            PaintHeader(paint);
        }
        return 0;
    }
    // Reported as erased, so the old pixels stay until WM_PAINT replaces them and the header does
    // not flash.
    case WM_ERASEBKGND:
        return TRUE;
    case WM_NCHITTEST:
        HitTestScreenPoint(lParam);
        return Default();
    case WM_SETCURSOR:
        // Shows the plain arrow instead of the resize cursor, matching OnLButtonDown, which
        // ignores a press there.
        if (OnFixedDivider()) {
            ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
            return TRUE;
        }
        return Default();
    case WM_LBUTTONDBLCLK:
        if (OnFixedDivider())
            return 0;
        return Default();
    case WM_LBUTTONDOWN:
        return OnLButtonDown(wParam, PointOf(lParam));
    case WM_LBUTTONUP:
        return OnLButtonUp(wParam, PointOf(lParam));
    case WM_MOUSEMOVE:
        return OnMouseMove(PointOf(lParam));
    case WM_CANCELMODE: {
        LRESULT result = Default();
        if (dragging) {
            // pressed can still be TRUE here; clearing the button flag keeps OnMouseMove from
            // starting another drag before the next press. A cancelled drag neither reorders nor
            // sends HDN_ENDDRAG.
            mouseFlags = 0;
            DragFinish();
        }
        return result;
    }
    case WM_SETFONT: {
        LRESULT result = Default();
        LOGFONTA description = {};
        // The header keeps its own copy of the font, and the old copy stays if a new one cannot be
        // made. WM_GETFONT returns this copy, not the handle passed in.
        if (CFont::Describe(reinterpret_cast<HFONT>(wParam), &description)) {
            CFont replacement;
            if (replacement.CreateFontIndirect(description))
                headerFont = std::move(replacement);
        }
        return result;
    }
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(headerFont.Get());
    case HDM_INSERTITEMA:
    case HDM_INSERTITEMW:
        return OnInsertItem(wParam);
    case HDM_DELETEITEM:
        return OnDeleteItem(wParam);
    case HDM_SETIMAGELIST: {
        IMAGEINFO info = {};
        auto list = reinterpret_cast<HIMAGELIST>(lParam);
        // Images in a list share one size, so image 0 is enough. If the query fails, the earlier
        // size remains.
        if (list && CommonControls::ImageListGetImageInfo(list, 0, &info)) {
            imageWidth = info.rcImage.right - info.rcImage.left;
            imageHeight = info.rcImage.bottom - info.rcImage.top;
        }
        return Default();
    }
    // Served by the class's own drop marker, so the standard header does not see this message.
    case HDM_SETHOTDIVIDER:
        return SetDropPosition(static_cast<BOOL>(wParam), lParam);
    case WM_DESTROY:
        // A header that goes away leaves no marker or image floating on the screen.
        DestroyDragWindows();
        dragging = FALSE;
        dropIndex = -1;
        return Default();
    default:
        return CHeaderCtrl::WindowProc(message, wParam, lParam);
    }
}
