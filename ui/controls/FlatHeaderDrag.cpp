// CFlatHeaderCtrl's column drag: the start past the system drag rectangle, the image following
// the cursor, the drop marker on the target gap, and the reorder on release.
#include "FlatHeaderCtrl.h"

#include "ColumnOrder.h"
#include "FlatHeaderDragWnd.h"
#include "FlatHeaderDropWnd.h"

#include <cstdlib>
#include <new>

// Carries out a column drag in place of the standard header. OnMouseMove calls DragStart until the
// cursor has left the drag rectangle, then DragMove, which moves the image and turns the cursor
// position into a drop slot. DragEnd asks the parent and reorders, and DragFinish clears up, also
// after a cancel. Slots are gaps in display order, from 0 before the first column to the column
// count after the last, and -1 means no target. A parent's reply of 0 is consent, and a header
// without a parent gets the same answer.
LRESULT CFlatHeaderCtrl::NotifyParent(int code, int button)
{
    HWND parent = GetParent();
    if (!parent)
        return 0;
    NMHEADERA notice = {};
    notice.hdr.hwndFrom = hwnd;
    notice.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    notice.hdr.code = static_cast<UINT>(code);
    notice.iItem = hotItem;
    notice.iButton = button;
    notice.pitem = &pressedItem;
    return ::SendMessageA(parent, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
}

// The column's midpoint decides the side: for the column at position 2 spanning 100 to 200, x 150
// gives slot 2 and x 151 gives slot 3.
int CFlatHeaderCtrl::DropSlotAt(POINT client) const
{
    HDHITTESTINFO hit = {};
    hit.pt = client;
    HitTest(&hit);
    RECT rect = {};
    if (hit.iItem < 0 || !(hit.flags & (HHT_ONHEADER | HHT_ONDIVIDER | HHT_ONDIVOPEN)) ||
        !GetItemRect(hit.iItem, &rect))
        return -1;
    const int position = IndexToOrder(hit.iItem);
    if (position < 0)
        return -1;
    return client.x > (rect.left + rect.right) / 2 ? position + 1 : position;
}

void CFlatHeaderCtrl::DragStart(POINT point)
{
    const int dragX = ::GetSystemMetrics(SM_CXDRAG), dragY = ::GetSystemMetrics(SM_CYDRAG);
    if (std::abs(point.x - pressPoint.x) <= dragX && std::abs(point.y - pressPoint.y) <= dragY)
        return;
    // A refusal still leads to capture and dragging being set, so later moves do not ask again;
    // without an image DragMove does nothing.
    if (NotifyParent(HDN_BEGINDRAG, 1) == 0) {
        RECT rect = {};
        GetItemRect(hotItem, &rect);
        ClientToScreen(&rect);
        auto* image = new CFlatHeaderDragWnd;
        if (image->Create(rect, this, hotItem, &pressedItem))
            dragWindow = image;
        else
            delete image;
    }
    ::SetCapture(hwnd);
    dragging = TRUE;
}

void CFlatHeaderCtrl::DragMove(POINT point)
{
    if (!dragWindow)
        return;
    POINT screen = point;
    ::ClientToScreen(hwnd, &screen);
    const RECT image = dragWindow->GetWindowRect();
    const int width = image.right - image.left, height = image.bottom - image.top;
    dragWindow->SetWindowPos(HWND_TOP, screen.x - width / 2, screen.y - height / 2, 0, 0,
                             SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    int slot = DropSlotAt(point);
    ::SetCursor(::LoadCursorA(nullptr, slot >= 0 ? IDC_ARROW : IDC_NO));
    // The gaps on either side of the dragged column would leave it where it is, so they count as
    // no target: for position 2 these are slots 2 and 3.
    if (slot == hotOrder || slot == hotOrder + 1)
        slot = -1;
    if (slot != dropIndex)
        SetDropPosition(FALSE, slot);
}

int CFlatHeaderCtrl::SetDropPosition(BOOL byPoint, LPARAM value)
{
    if (byPoint) {
        POINT point = {static_cast<LONG>(LOWORD(value)), static_cast<LONG>(HIWORD(value))};
        ::ScreenToClient(hwnd, &point);
        dropIndex = DropSlotAt(point);
    } else {
        dropIndex = static_cast<int>(value);
    }
    const int count = GetItemCount();
    if (dropIndex < 0 || dropIndex > count + 1) {
        if (CFlatHeaderDropWnd* marker = dropMarker) {
            dropMarker = nullptr;
            marker->DestroyWindow();
        }
        return dropIndex;
    }
    const RECT client = GetClientRect();
    if (!dropMarker) {
        auto* marker = new CFlatHeaderDropWnd(dropMarkerColour);
        if (!marker->Create(client.bottom - client.top)) {
            delete marker;
            return dropIndex;
        }
        dropMarker = marker;
    }
    POINT at = {0, (client.bottom - client.top) / 2};
    RECT column = {};
    // A slot in front of a column lies at that column's left edge; the slot after the last one
    // uses the right edge of the column displayed last.
    if (dropIndex < count && GetItemRect(OrderToIndex(dropIndex), &column))
        at.x = column.left - 1;
    else if (count > 0 && GetItemRect(OrderToIndex(count - 1), &column))
        at.x = column.right;
    ::ClientToScreen(hwnd, &at);
    dropMarker->SetPosition(at.x, at.y);
    return dropIndex;
}

void CFlatHeaderCtrl::ReorderOnDrop()
{
    try {
        const std::vector<int> order = GetOrderArray();
        if (order.empty())
            return;
        SetOrderArray(OrderAfterDrop(order, hotOrder, dropIndex));
    } catch (const std::bad_alloc&) {
        // The order stays as it was; the drag still ends below.
    }
}

void CFlatHeaderCtrl::DragEnd()
{
    // dropIndex has to be used before DragFinish resets it to -1.
    if (NotifyParent(HDN_ENDDRAG, 0) == 0 && dropIndex >= 0)
        ReorderOnDrop();
    DragFinish();
}

void CFlatHeaderCtrl::DragFinish()
{
    if (CFlatHeaderDragWnd* image = dragWindow) {
        dragWindow = nullptr;
        image->DestroyWindow();
    }
    // Capture is released only if this header holds it, since another window may have taken it
    // meanwhile.
    if (::GetCapture() == hwnd)
        ::ReleaseCapture();
    dragging = FALSE;
    // Slot -1 also destroys the drop marker.
    SetDropPosition(FALSE, -1);
    Invalidate(TRUE);
}
