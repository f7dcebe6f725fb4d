// CListCtrl: a view of a list-view control, with the calls the status list needs.
#pragma once

#include "Wnd.h"

#include <commctrl.h>

#include <string>

// Turns typed calls into LVM_ messages sent to the bound list-view window, and creates that window
// through the base class. Structures and text buffers live on the stack or belong to the caller;
// that is enough because SendMessage returns only after the control has handled the message. The
// text messages are the ANSI ones, matching std::string.
class CListCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, HWND parent, int id)
    {
        // The edges become a size: left 10 and right 110 give a width of 100. For a child window
        // the menu argument carries the control id.
        return CreateEx(0, WC_LISTVIEWA, "", style, rect.left, rect.top, rect.right - rect.left,
                        rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
    }
    HWND GetHeaderCtrl() const { return reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER)); }
    DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
    DWORD SetExtendedStyle(DWORD style) const
    {
        // The zero mask in wParam makes the given style replace all the extended list-view bits;
        // to add one, combine it with GetExtendedStyle first.
        return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(style)));
    }
    int InsertColumn(int index, const std::string& heading, int format = LVCFMT_LEFT, int width = -1) const
    {
        LVCOLUMNA column = {};
        // A negative width leaves LVCF_WIDTH out, so the control ignores cx; a width of 0 is
        // passed on as a real width.
        column.mask = LVCF_TEXT | LVCF_FMT | (width >= 0 ? LVCF_WIDTH : 0u);
        column.fmt = format;
        column.cx = width;
        column.pszText = const_cast<char*>(heading.c_str());
        return static_cast<int>(SendMessage(LVM_INSERTCOLUMNA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column)));
    }
    int InsertItem(int index, const std::string& text, int image = -1) const
    {
        LVITEMA item = {};
        // With image -1 the flag stays out and iImage is not read.
        item.mask = LVIF_TEXT | (image >= 0 ? LVIF_IMAGE : 0u);
        item.iItem = index;
        item.iImage = image;
        item.pszText = const_cast<char*>(text.c_str());
        return static_cast<int>(SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    }
    BOOL SetItemText(int index, int subItem, const std::string& text) const
    {
        LVITEMA item = {};
        item.iSubItem = subItem;
        item.pszText = const_cast<char*>(text.c_str());
        return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
    }
    std::string GetItemText(int index, int subItem) const
    {
        char buffer[1024] = {};
        LVITEMA item = {};
        item.iSubItem = subItem;
        item.pszText = buffer;
        // Room for 1023 characters and the terminator; longer text is cut. The zeroed buffer gives
        // an empty string if nothing is written.
        item.cchTextMax = static_cast<int>(sizeof buffer);
        SendMessage(LVM_GETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        return buffer;
    }
    int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
    BOOL DeleteAllItems() const { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
    HIMAGELIST SetImageList(HIMAGELIST list, int kind) const
    {
        return reinterpret_cast<HIMAGELIST>(SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(list)));
    }
    BOOL EnsureVisible(int index, BOOL partialOk = FALSE) const
    {
        return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), partialOk));
    }
};
