// The header and toolbar painters: controls made of items, each item outlined on its own.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "FlatDrawing.h"
#include "FlatPainters.h"

namespace {

// Outlines header items and toolbar buttons one by one and tracks which of them is under the
// pointer. ItemAt maps a screen point to an item index or -1, and PaintFrame stores that result in
// hotItem. HitChanged compares the stored value with the pointer's present item, so moving between
// two items of one control also counts as a change. Painting therefore also updates the state that
// the next hit test relies on. The header passes its hot state on to its parent's painter, if
// there is one.
bool PointerInParentClient(HWND window, POINT screenPoint)
{
    HWND parent = GetParent(window);
    if (parent == nullptr)
        return false;
    RECT client;
    GetClientRect(parent, &client);
    POINT local = screenPoint;
    ScreenToClient(parent, &local);
    return PtInRect(&client, local) != 0;
}

// A toolbar button the painters deal with: not a separator, and with a rectangle.
struct ToolbarButton {
    // The toolbar's own index, which differs from the position in the vector once a separator or
    // hidden button has been left out.
    int index;
    TBBUTTON button;
    RECT rect;
};

std::vector<ToolbarButton> ToolbarButtons(HWND toolbar)
{
    std::vector<ToolbarButton> buttons;
    int count = static_cast<int>(SendMessageA(toolbar, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        ToolbarButton each = {i, {}, {}};
        SendMessageA(toolbar, TB_GETBUTTON, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(&each.button));
        if (each.button.fsStyle & TBSTYLE_SEP)
            continue;
        // The toolbar gives no rectangle for a hidden button, so such buttons drop out here.
        if (SendMessageA(toolbar, TB_GETITEMRECT, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(&each.rect)))
            buttons.push_back(each);
    }
    return buttons;
}

}  // namespace

bool CFlatItemPainter::HitChanged(POINT screenPoint)
{
    HWND hot = host != nullptr ? host->HotWindow() : nullptr;
    return window != hot || ItemAt(screenPoint) != hotItem;
}

// Item rectangles come in client coordinates, so the client DC and client rectangle replace the
// window ones.
void CFlatItemPainter::GetFrameDC(HDC &dc, HWND &dcOwner, RECT &rect)
{
    GetClientRect(window, &rect);
    dc = GetDC(window);
    dcOwner = window;
}

int CFlatHeaderPainter::ItemAt(POINT screenPoint) const
{
    POINT local = screenPoint;
    ScreenToClient(window, &local);
    RECT client;
    GetClientRect(window, &client);
    if (!PtInRect(&client, local))
        return -1;
    int count = static_cast<int>(SendMessageA(window, HDM_GETITEMCOUNT, 0, 0));
    int x = 0;
    for (int i = 0; i < count && x < client.right; ++i) {
        HDITEMA item = {};
        item.mask = HDI_WIDTH;
        SendMessageA(window, HDM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        // Ranges are half open, so a border belongs to the item on its right: with widths 50 and
        // 80, x = 50 fails 0 to 50 and matches 50 to 130, giving index 1.
        if (local.x >= x && local.x < x + item.cxy)
            return i;
        x += item.cxy;
    }
    return -1;
}

void CFlatHeaderPainter::PaintFrame(HDC dc, const RECT &rect)
{
    int count = static_cast<int>(SendMessageA(window, HDM_GETITEMCOUNT, 0, 0));
    // Pairs sort by their first member, so the items come out from left to right even after the
    // user has dragged columns.
    std::vector<std::pair<int, int>> byOrder;  // (display position, index)
    for (int i = 0; i < count; ++i) {
        HDITEMA item = {};
        item.mask = HDI_ORDER;
        SendMessageA(window, HDM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        byOrder.push_back(std::make_pair(item.iOrder, i));
    }
    std::sort(byOrder.begin(), byOrder.end());
    int right = rect.left;
    for (const auto &entry : byOrder) {
        RECT itemRect;
        if (!SendMessageA(window, HDM_GETITEMRECT, static_cast<WPARAM>(entry.second),
                          reinterpret_cast<LPARAM>(&itemRect)))
            continue;
        flatdraw::DrawOutline(dc, itemRect, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_BTNFACE,
                              COLOR_BTNFACE);
        right = std::max(right, static_cast<int>(itemRect.right));
    }
    // The space after the last item is outlined as if it were one more item: items ending at 130
    // in a 200 pixel header leave 130 to 200.
    if (right < rect.right) {
        RECT rest = {right, rect.top, rect.right, rect.bottom};
        flatdraw::DrawOutline(dc, rest, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_BTNFACE,
                              COLOR_BTNFACE);
    }

    // The item under the pointer is hot while the pointer is also over the parent's client area,
    // and the parent looks hot with it.
    POINT pointer;
    GetCursorPos(&pointer);
    int previousHot = hotItem;
    hotItem = PointerInParentClient(window, pointer) ? ItemAt(pointer) : -1;
    CFlatPainter *parent = PainterOfOther(*this, GetParent(window));
    // The parent is redrawn only if an item is hot now or was at the last paint; otherwise each
    // header paint would redraw it for nothing.
    if (parent != nullptr && (hotItem != -1 || previousHot != -1)) {
        if (hotItem != -1)
            parent->state |= kHot;
        else
            parent->state &= static_cast<WORD>(~kHot);
        parent->Redraw();
    }
}

// Forgets the hot item before each paint. PaintFrame then finds it again, except on a flat
// toolbar, where it returns early and hotItem stays -1.
LRESULT CFlatToolbarPainter::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT || message == WM_NCPAINT)
        hotItem = -1;
    return CFlatPainter::OnMessage(message, wParam, lParam);
}

// Gaps and separators give -1, since ToolbarButtons leaves the separators out.
int CFlatToolbarPainter::ItemAt(POINT screenPoint) const
{
    POINT local = screenPoint;
    ScreenToClient(window, &local);
    for (const ToolbarButton &each : ToolbarButtons(window))
        if (PtInRect(&each.rect, local))
            return each.index;
    return -1;
}

void CFlatToolbarPainter::PaintFrame(HDC dc, const RECT &)
{
    if (GetWindowLongA(window, GWL_STYLE) & TBSTYLE_FLAT)
        return;
    POINT pointer;
    GetCursorPos(&pointer);
    hotItem = ItemAt(pointer);
    for (const ToolbarButton &each : ToolbarButtons(window)) {
        const TBBUTTON &button = each.button;
        const RECT &itemRect = each.rect;
        bool checked = (button.fsState & TBSTATE_CHECKED) != 0;
        // A disabled button is never drawn hot, yet hotItem still records it, so HitChanged stays
        // quiet while the pointer rests there.
        bool hot = each.index == hotItem && (button.fsState & TBSTATE_ENABLED) != 0;
        // Checked buttons swap the light and dark edges to look pressed in; the hot variants use
        // the darker 3D shadow for more contrast.
        if (checked && hot)
            flatdraw::DrawOutline(dc, itemRect, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
        else if (checked)
            flatdraw::DrawOutline(dc, itemRect, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNFACE, COLOR_BTNFACE);
        else if (hot)
            flatdraw::DrawOutline(dc, itemRect, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT, COLOR_BTNSHADOW);
        else
            flatdraw::DrawOutline(dc, itemRect, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_BTNFACE, COLOR_BTNFACE);
    }
}
