// CStatic: WM_DRAWITEM reflected to DrawItem.
#include "Static.h"

// Passes an owner-drawn static's WM_DRAWITEM, once reflected from the parent, to DrawItem, which
// draws nothing until a derived class overrides it.
void CStatic::DrawItem(DRAWITEMSTRUCT*)
{
}

BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message != WM_DRAWITEM)
        return CWnd::OnChildNotify(message, wParam, lParam, result);
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    *result = TRUE;
    return TRUE;
}
