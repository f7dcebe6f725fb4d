// CFlatHeaderCtrl: the status list's column header, painted flat (white cells, black text and
// frame, double dividers, an outlined sort arrow), with column reordering by dragging.
#pragma once

#include "Dc.h"
#include "Gdi.h"
#include "HeaderCtrl.h"
#include "RuntimeClass.h"

#include <string>
#include <vector>

class CFlatHeaderDragWnd;
class CFlatHeaderDropWnd;

// Per-column properties, one record per item in item-index order.
struct HeaderColumnProps {
    UINT flags = 0;
    int minWidth = 0;
    int maxWidth = 0;  // 0 means 16384
    std::string tooltip;
};
constexpr UINT fixedWidth = 4;

class CFlatHeaderCtrl : public CHeaderCtrl {
public:
    static const CRuntimeClass runtimeClass;
    static CWnd* CreateObject();

    CFlatHeaderCtrl();
    ~CFlatHeaderCtrl() override;

    void SetSortColumn(int column, BOOL ascending);
    int GetSortColumn(BOOL* ascending = nullptr) const;
    BOOL GetColumnProps(int index, HeaderColumnProps* out) const;
    // Moves the drop marker to a gap (by index) or to the gap under a packed screen point;
    // returns the new drop slot, -1 for none.
    int SetDropPosition(BOOL byPoint, LPARAM value);

    void DrawItem(DRAWITEMSTRUCT* item) override;
    // Draws one item's image, bitmap, text and sort arrow inside content.
    virtual void DrawHeaderItem(CDC* dc, RECT content, const HDITEMA* item, BOOL isSortColumn,
                                BOOL ascending);

protected:
    // A header taken over with items already in it gets a record for each of them.
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    friend class CFlatHeaderDragWnd;

    void PaintHeader(CDC& dc);
    void HitTestScreenPoint(LPARAM screenPoint);
    BOOL OnFixedDivider() const;
    LRESULT OnLButtonDown(WPARAM flags, POINT point);
    LRESULT OnLButtonUp(WPARAM flags, POINT point);
    LRESULT OnMouseMove(POINT point);
    LRESULT OnInsertItem(WPARAM index);
    LRESULT OnDeleteItem(WPARAM index);
    void ConfineToColumnLimits();

    void DragStart(POINT point);
    void DragMove(POINT point);
    void DragEnd();
    void DragFinish();
    void DestroyDragWindows();
    void ReorderOnDrop();
    LRESULT NotifyParent(int code, int button);
    int DropSlotAt(POINT client) const;

    BOOL doubleBuffer = TRUE;
    int spacing = 6;
    int imageWidth = 0;
    int imageHeight = 0;
    int arrowWidth = 8;
    int arrowHeight = 8;
    int hotItem = -1;
    int hotOrder = -1;
    BOOL hotResizable = FALSE;
    HDHITTESTINFO lastHit = {};
    HDITEMA pressedItem = {};
    HeaderColumnProps pressedProps;
    BOOL trackingDivider = FALSE;
    int dropIndex = -1;
    COLORREF dropMarkerColour = RGB(0xFF, 0x00, 0x00);
    CFlatHeaderDropWnd* dropMarker = nullptr;
    BOOL pressed = FALSE;
    BOOL dragging = FALSE;
    CFlatHeaderDragWnd* dragWindow = nullptr;
    UINT mouseFlags = 0;
    POINT pressPoint = {};
    BOOL sortAscending = FALSE;
    int sortColumn = -1;
    COLORREF colourLight = RGB(0x00, 0x00, 0x00);
    COLORREF colourShadow = RGB(0x00, 0x00, 0x00);
    COLORREF colourBack = RGB(0xFF, 0xFF, 0xFF);
    COLORREF colourText = RGB(0x00, 0x00, 0x00);
    CFont headerFont;
    std::vector<HeaderColumnProps> columnProps;
    char pressedText[80] = {};
};
