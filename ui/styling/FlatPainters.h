// The painters other than the plain frame painter, one per kind of control the flat look knows.
#pragma once

#include "FlatPainter.h"

class CFlatEditPainter : public CFlatPainter {
public:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PaintFrame(HDC dc, const RECT &rect) override;
};

// The edit inside a simple combo box: its frame is the combo's, drawn in the parent's DC.
class CFlatSimpleComboEditPainter : public CFlatEditPainter {
public:
    void GetFrameDC(HDC &dc, HWND &dcOwner, RECT &rect) override;
};

class CFlatComboPainter : public CFlatPainter {
public:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PaintFrame(HDC dc, const RECT &rect) override;

protected:
    void PaintDropButton(HDC dc, const RECT &rect);
};

class CFlatDateTimePainter : public CFlatComboPainter {
public:
    void PaintFrame(HDC dc, const RECT &rect) override;
};

class CFlatIpAddressPainter : public CFlatPainter {
public:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CFlatSpinPainter : public CFlatPainter {
public:
    void PaintFrame(HDC dc, const RECT &rect) override;
};

class CFlatScrollBarPainter : public CFlatPainter {
public:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PaintFrame(HDC dc, const RECT &rect) override;
};

class CFlatTrackbarPainter : public CFlatPainter {
public:
    void PaintFrame(HDC dc, const RECT &rect) override;
};

// A control made of items (header items, toolbar buttons): its frame is drawn in its client
// area, and the pointer moving from one item to another changes what is hot.
class CFlatItemPainter : public CFlatPainter {
public:
    bool HitChanged(POINT screenPoint) override;
    void GetFrameDC(HDC &dc, HWND &dcOwner, RECT &rect) override;

protected:
    // The item under the screen point; -1 over none.
    virtual int ItemAt(POINT screenPoint) const = 0;
};

class CFlatHeaderPainter : public CFlatItemPainter {
public:
    void PaintFrame(HDC dc, const RECT &rect) override;

private:
    int ItemAt(POINT screenPoint) const override;
};

class CFlatToolbarPainter : public CFlatItemPainter {
public:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PaintFrame(HDC dc, const RECT &rect) override;

private:
    int ItemAt(POINT screenPoint) const override;
};
