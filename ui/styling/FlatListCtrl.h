// CFlatListCtrl: the status list, a report-view list whose column header is a CFlatHeaderCtrl
// and whose column clicks move the header's sort mark without reordering any row.
#pragma once

#include "FlatHeaderCtrl.h"
#include "ListCtrl.h"

class CFlatListCtrl : public CListCtrl {
public:
    CFlatListCtrl() = default;
    ~CFlatListCtrl() override = default;

    CFlatHeaderCtrl& Header() { return header; }

protected:
    // Takes over the list's header window (its child with control id 0).
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void AttachHeader();
    void SyncHeaderDragStyle();
    void OnColumnClick(int column);

    CFlatHeaderCtrl header;
};
