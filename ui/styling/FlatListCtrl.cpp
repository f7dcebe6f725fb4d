// CFlatListCtrl: the flat header taken over from the list view, and the column-click rule.
#include "FlatListCtrl.h"

void CFlatListCtrl::PreSubclassWindow()
{
    CListCtrl::PreSubclassWindow();
    AttachHeader();
}

void CFlatListCtrl::AttachHeader()
{
    if (header.GetSafeHwnd())
        return;
    HWND headerWindow = ::GetDlgItem(hwnd, 0);
    if (headerWindow && header.SubclassWindow(headerWindow))
        SyncHeaderDragStyle();
}

// Column dragging belongs to lists that ask for it with LVS_EX_HEADERDRAGDROP, as on Windows;
// some list views give their header HDS_DRAGDROP regardless, so the style follows the list's.
void CFlatListCtrl::SyncHeaderDragStyle()
{
    if (!header.GetSafeHwnd())
        return;
    const bool wanted = (GetExtendedStyle() & LVS_EX_HEADERDRAGDROP) != 0;
    if (wanted)
        header.ModifyStyle(0, HDS_DRAGDROP);
    else
        header.ModifyStyle(HDS_DRAGDROP, 0);
}

LRESULT CFlatListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        // Bound before creation, the list has no header until its own creation is done.
        LRESULT result = CListCtrl::WindowProc(message, wParam, lParam);
        AttachHeader();
        return result;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE:
    case WM_STYLECHANGED: {
        LRESULT result = CListCtrl::WindowProc(message, wParam, lParam);
        SyncHeaderDragStyle();
        return result;
    }
    default:
        return CListCtrl::WindowProc(message, wParam, lParam);
    }
}

BOOL CFlatListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_NOTIFY) {
        const auto* notice = reinterpret_cast<const NMHDR*>(lParam);
        if (notice && notice->hwndFrom == hwnd && notice->code == static_cast<UINT>(LVN_COLUMNCLICK)) {
            OnColumnClick(reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem);
            *result = 0;
            return TRUE;
        }
    }
    return CListCtrl::OnChildNotify(message, wParam, lParam, result);
}

void CFlatListCtrl::OnColumnClick(int column)
{
    BOOL ascending = FALSE;
    const int sorted = header.GetSortColumn(&ascending);
    header.SetSortColumn(column, column == sorted ? !ascending : TRUE);
}
