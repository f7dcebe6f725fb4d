// CFlatHeaderDragWnd: the frameless topmost image of a dragged column cell that follows the
// cursor; it deletes itself once its window is gone.
#pragma once

#include "Dc.h"
#include "Wnd.h"

#include <commctrl.h>

class CFlatHeaderCtrl;

class CFlatHeaderDragWnd : public CWnd {
public:
    static const char* const className;

    // Registers the window class once per program; CResourceException when that fails.
    CFlatHeaderDragWnd();

    virtual void OnDraw(CDC& dc);
    // Creates the hidden image window over rect (screen coordinates) showing item.
    virtual BOOL Create(const RECT& rect, CFlatHeaderCtrl* header, int itemIndex, HDITEMA* item);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

private:
    ~CFlatHeaderDragWnd() override = default;
    friend class CFlatHeaderCtrl;

    CFlatHeaderCtrl* header = nullptr;
    int itemIndex = -1;
    HDITEMA* item = nullptr;
    bool ownsItself = false;
};
