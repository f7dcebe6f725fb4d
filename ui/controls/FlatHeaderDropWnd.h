// CFlatHeaderDropWnd: the red double-arrow marker on the gap where a dragged column would land;
// it deletes itself once its window is gone.
#pragma once

#include "Gdi.h"
#include "Wnd.h"

class CFlatHeaderDropWnd : public CWnd {
public:
    static const char* const className;

    // Makes the brush and registers the window class once per program; CResourceException
    // when that fails.
    explicit CFlatHeaderDropWnd(COLORREF colour);

    // Creates the hidden marker for a header headerHeight pixels tall.
    virtual BOOL Create(int headerHeight);
    // Shows the marker centred on the screen point (x, y).
    void SetPosition(int x, int y);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

private:
    ~CFlatHeaderDropWnd() override = default;
    friend class CFlatHeaderCtrl;

    CBrush brush;
    CRgn shape;
    int markerHeight = 0;
    bool ownsItself = false;
};
