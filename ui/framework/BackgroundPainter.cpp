// Finding the parent that paints the background under a control.
#include "BackgroundPainter.h"

#include "Wnd.h"

BOOL PaintParentBackgroundUnder(HWND child, const RECT& screenRect)
{
    auto* painter = dynamic_cast<IBackgroundPainter*>(CWnd::FromHandlePermanent(::GetParent(child)));
    if (!painter)
        return FALSE;
    painter->PaintBackgroundUnder(screenRect);
    return TRUE;
}
