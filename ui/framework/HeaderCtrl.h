// CHeaderCtrl: a view of a header control, with the calls our header classes make on it.
#pragma once

#include "CommonControls.h"
#include "Wnd.h"

#include <commctrl.h>

#include <vector>

// Turns calls into HDM_ messages to the bound header window, which itself holds the items, their
// order and the image list; this class adds no state of its own. An item has two numbers: its
// index, which stays the same when columns are dragged, and its order, the display position from
// the left. With the order array {2, 0, 1}, item 2 is shown first, so OrderToIndex(0) gives 2 and
// IndexToOrder(2) gives 0.
class CHeaderCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, HWND parent, int id)
    {
        // The header window class is registered by comctl32, so the library must be loaded before
        // CreateEx names the class.
        LoadCommonControls();
        return CreateEx(0, WC_HEADERA, "", style, rect.left, rect.top, rect.right - rect.left,
                        rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
    }
    int GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }
    BOOL GetItem(int index, HDITEMA* item) const
    {
        return static_cast<BOOL>(SendMessage(HDM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
    }
    BOOL SetItem(int index, const HDITEMA* item) const
    {
        return static_cast<BOOL>(SendMessage(HDM_SETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
    }
    int InsertItem(int index, const HDITEMA* item) const
    {
        return static_cast<int>(SendMessage(HDM_INSERTITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
    }
    BOOL DeleteItem(int index) const { return static_cast<BOOL>(SendMessage(HDM_DELETEITEM, static_cast<WPARAM>(index))); }
    BOOL GetItemRect(int index, RECT* rect) const
    {
        return static_cast<BOOL>(SendMessage(HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
    }
    int OrderToIndex(int order) const { return static_cast<int>(SendMessage(HDM_ORDERTOINDEX, static_cast<WPARAM>(order))); }
    // The display position of an item, -1 when it cannot be read.
    int IndexToOrder(int index) const
    {
        HDITEMA item = {};
        // The mask tells the control which fields to fill; without HDI_ORDER iOrder would stay 0.
        item.mask = HDI_ORDER;
        return GetItem(index, &item) ? item.iOrder : -1;
    }
    std::vector<int> GetOrderArray() const
    {
        // The control answers -1 on failure, which is turned into an empty array instead of a huge
        // size.
        std::vector<int> order(static_cast<size_t>(GetItemCount() > 0 ? GetItemCount() : 0));
        // A failed read gives an empty vector, so callers do not mistake the zeros for a real
        // order.
        if (!order.empty() &&
            !SendMessage(HDM_GETORDERARRAY, order.size(), reinterpret_cast<LPARAM>(order.data())))
            order.clear();
        return order;
    }
    BOOL SetOrderArray(const std::vector<int>& order) const
    {
        // The array lists item indexes from left to right and should have one entry for each item.
        return static_cast<BOOL>(SendMessage(HDM_SETORDERARRAY, order.size(), reinterpret_cast<LPARAM>(order.data())));
    }
    int HitTest(HDHITTESTINFO* info) const
    {
        return static_cast<int>(SendMessage(HDM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
    }
    HIMAGELIST GetImageList() const { return reinterpret_cast<HIMAGELIST>(SendMessage(HDM_GETIMAGELIST)); }
    HIMAGELIST SetImageList(HIMAGELIST list) const
    {
        return reinterpret_cast<HIMAGELIST>(SendMessage(HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list)));
    }

    // Draws an owner-drawn item; the plain header draws nothing.
    virtual void DrawItem(DRAWITEMSTRUCT* item);
};
