// CFlatHeaderCtrl's painting: the cells in display order, the dividers, the frame, and each
// cell's image, bitmap, text and sort arrow.
#include "FlatHeaderCtrl.h"

#include "CommonControls.h"

#include "Frame3d.h"
#include "HeaderItemLayout.h"

#include <algorithm>
#include <string>

namespace {

// Halves rounding towards minus infinity, where plain division rounds towards zero: -3 gives -((1
// + 3) / 2) = -2, and 3 gives 1. Centring therefore shifts the same way when a part is taller than
// its cell.
int HalfDown(int value)
{
    return value >= 0 ? value / 2 : -((1 - value) / 2);
}

// The four parts of one cell drawn on a DC, between the cell's top and bottom.
class CellPainter : public IHeaderItemParts {
public:
    // Keeps references to the DC and the item, so a painter must not outlive the DrawHeaderItem
    // call that makes it.
    CellPainter(CDC& target, const RECT& cell, const HDITEMA& headerItem, HIMAGELIST images,
                int imageW, int imageH, int arrowW, int arrowH, BOOL up, COLORREF lightColour,
                COLORREF shadowColour)
        : dc(target), top(cell.top), bottom(cell.bottom), item(headerItem), imageList(images),
          imageWidth(imageW), imageHeight(imageH), arrowWidth(arrowW), arrowHeight(arrowH),
          ascending(up), light(lightColour), shadow(shadowColour)
    {
    }

    int Image(int left, int right) override
    {
        const int space = right - left;
        if (!(item.mask & HDI_IMAGE) || !(item.fmt & HDF_IMAGE) || space <= 0 || !imageList)
            return 0;
        // Centres the image vertically: a cell from 0 to 20 with a 16-pixel image starts at 10 - 8
        // = 2. A narrow cell cuts the image off at the right instead of dropping it.
        CommonControls::ImageListDrawEx(imageList, item.iImage, dc, left, HalfDown(top + bottom) - imageHeight / 2,
                           std::min(space, imageWidth), imageHeight, CLR_DEFAULT, CLR_DEFAULT, ILD_NORMAL);
        // The full width is reported even for a cut image. With 10 pixels left and a 16-pixel
        // image, the layout moves left beyond right, and the parts that follow find no space.
        return imageWidth;
    }

    int Bitmap(int left, int right, bool atRight) override
    {
        const int space = right - left;
        BITMAP info = {};
        if (!(item.fmt & HDF_BITMAP) || !item.hbm ||
            ::GetObjectA(item.hbm, sizeof info, &info) != static_cast<int>(sizeof info))
            return 0;
        // Unlike the image, a bitmap is drawn whole or not at all.
        if (space < info.bmWidth || space <= 0)
            return 0;
        HDC source = ::CreateCompatibleDC(dc);
        if (!source)
            return 0;
        HGDIOBJ previous = ::SelectObject(source, item.hbm);
        const int x = atRight ? right - info.bmWidth : left;
        const int y = HalfDown(top + bottom) - HalfDown(info.bmHeight);
        BOOL copied = ::BitBlt(dc, x, y, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
        ::SelectObject(source, previous);
        ::DeleteDC(source);
        // A failed copy counts as nothing drawn, so the layout gives the space to the other parts.
        return copied ? info.bmWidth : 0;
    }

    int Text(int left, int right, int justify) override
    {
        const int space = right - left;
        if (space <= 0 || !(item.mask & HDI_TEXT) || !(item.fmt & HDF_STRING) || !item.pszText)
            return 0;
        const std::string text(item.pszText);
        UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
        format |= justify == HDF_RIGHT ? DT_RIGHT : justify == HDF_CENTER ? DT_CENTER : DT_LEFT;
        RECT box = {left, top, right, bottom};
        dc.DrawText(text, &box, format);
        // Text wider than its space was shortened with an ellipsis, so the used width is capped:
        // 120 pixels of text in a space of 80 returns 80. A left-aligned cell places its sort
        // arrow by this value.
        return std::min(static_cast<int>(dc.GetTextExtent(text).cx), space);
    }

    int Arrow(int left, int right, bool atRight) override
    {
        const int space = right - left;
        if (space <= 0 || space < arrowWidth)
            return 0;
        // Two neighbouring pixels form the tip, one for each colour: with a width of 9, half is 4,
        // so the shadow side starts at x + 4 and the light side at x + 5.
        const int w = arrowWidth, h = arrowHeight, half = (arrowWidth - 1) / 2;
        const int x = atRight ? right - arrowWidth : left;
        const int y = top + HalfDown(bottom - top - h - 1);
        CPen lightPen(PS_SOLID, 1, light);
        CPen shadowPen(PS_SOLID, 1, shadow);
        HGDIOBJ previous = dc.SelectObject(lightPen);
        // Ascending points up, with the light pen on the right side and the base and the shadow
        // pen on the left. Descending points down, with the shadow pen on the left side and the
        // top edge.
        if (ascending) {
            dc.MoveTo(x + half + 1, y);
            dc.LineTo(x + w - 1, y + h - 1);
            dc.LineTo(x, y + h - 1);
            dc.SelectObject(shadowPen);
            dc.MoveTo(x + half, y);
            dc.LineTo(x, y + h - 1);
        } else {
            dc.MoveTo(x + half + 1, y + h - 1);
            dc.LineTo(x + w - 1, y);
            dc.SelectObject(shadowPen);
            dc.MoveTo(x + half, y + h - 1);
            dc.LineTo(x, y);
            // LineTo leaves out its end point, so the line aims at x + w to colour the pixel at x
            // + w - 1.
            dc.LineTo(x + w, y);
        }
        // The local pens are destroyed on return and must not be selected in the DC at that point.
        dc.SelectObject(previous);
        return arrowWidth;
    }

private:
    CDC& dc;
    int top, bottom;
    const HDITEMA& item;
    HIMAGELIST imageList;
    int imageWidth, imageHeight, arrowWidth, arrowHeight;
    BOOL ascending;
    COLORREF light, shadow;
};

}  // namespace

// Shared by PaintHeader and the drag image, which keeps both looks alike. The caller selects the
// font and the text and background colours, and passes a rectangle already inset by the spacing;
// the arrow brings its own pens.
void CFlatHeaderCtrl::DrawHeaderItem(CDC* dc, RECT content, const HDITEMA* item, BOOL isSortColumn,
                                     BOOL ascending)
{
    if (!dc || !item)
        return;
    CellPainter parts(*dc, content, *item, GetImageList(), imageWidth, imageHeight, arrowWidth,
                      arrowHeight, ascending, colourLight, colourShadow);
    LayOutHeaderItem(content, item->fmt, isSortColumn != FALSE, HeaderItemMetrics{spacing, arrowWidth}, parts);
}

void CFlatHeaderCtrl::PaintHeader(CDC& dc)
{
    RECT clip = {};
    if (::GetClipBox(dc, &clip) == ERROR)
        return;
    // Only the clip box is cleared, and the cells below draw over this fill without clearing their
    // own background.
    dc.FillSolidRect(clip, colourBack);

    CPen lightPen(PS_SOLID, 1, colourLight);
    CPen shadowPen(PS_SOLID, 1, colourShadow);
    HGDIOBJ previousPen = dc.SelectObject(lightPen);
    HGDIOBJ previousFont = dc.SelectObject(headerFont.Get());
    dc.SetBkColor(colourBack);
    dc.SetTextColor(colourText);

    const int count = GetItemCount();
    int total = 0;
    for (int position = 0; position < count; ++position) {
        // Walks the columns as they appear on screen, which differs from index order once columns
        // were rearranged.
        const int index = OrderToIndex(position);
        char text[80] = {};
        HDITEMA item = {};
        item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_BITMAP | HDI_IMAGE;
        item.pszText = text;
        // Longer captions are cut by the header control to fit this buffer, including the
        // terminating null.
        item.cchTextMax = static_cast<int>(sizeof text);
        RECT rect = {};
        if (!GetItem(index, &item) || !GetItemRect(index, &rect))
            continue;
        // The comparison is strict because the light divider line lies on rect.right itself: with
        // a cell ending at 100 and a clip box starting at 100, that line still needs painting.
        if (rect.right < clip.left || rect.left > clip.right) {
            // Skipped cells still count towards the frame: columns of 100, 80 and 60 need a frame
            // 240 wide even if just one of them is repainted.
            total += item.cxy;
            continue;
        }
        // An owner-drawn cell gets its full rectangle without the inset and is not inverted while
        // pressed; its divider is still drawn below.
        if (item.fmt & HDF_OWNERDRAW) {
            DRAWITEMSTRUCT draw = {};
            draw.CtlType = ODT_HEADER;
            draw.CtlID = static_cast<UINT>(GetDlgCtrlID());
            draw.itemID = static_cast<UINT>(index);
            draw.itemAction = ODA_DRAWENTIRE;
            draw.itemState = 0;
            draw.hwndItem = hwnd;
            draw.hDC = dc;
            draw.rcItem = rect;
            draw.itemData = 0;
            DrawItem(&draw);
        } else {
            RECT content = rect;
            content.left += spacing;
            content.right -= spacing;
            DrawHeaderItem(&dc, content, &item, index == sortColumn, sortAscending);
            // Inverts the finished cell to show it pressed: the left button is down, this is the
            // hot item and the last hit was on a header item. It must follow the drawing, since it
            // flips the pixels already there.
            if ((mouseFlags & MK_LBUTTON) && hotItem == index && (lastHit.flags & HHT_ONHEADER))
                ::InvertRect(dc, &rect);
        }
        // The last column has no divider, as the frame closes it. For a cell ending at 100 the
        // shadow line is at 99 and the light one at 100, both two pixels short of top and bottom.
        if (position < count - 1) {
            dc.SelectObject(shadowPen);
            dc.MoveTo(rect.right - 1, rect.top + 2);
            dc.LineTo(rect.right - 1, rect.bottom - 2);
            dc.SelectObject(lightPen);
            dc.MoveTo(rect.right, rect.top + 2);
            dc.LineTo(rect.right, rect.bottom - 2);
        }
        total += item.cxy;
    }
    // Drawn after the cells so that its edges lie on top; with no column width to enclose there is
    // no frame.
    if (total > 0) {
        RECT frame = GetClientRect();
        frame.right = frame.left + total;
        Draw3dRect(dc, frame, colourLight, colourShadow);
    }
    // Puts the old objects back before the two local pens are destroyed.
    dc.SelectObject(previousFont);
    dc.SelectObject(previousPen);
}
