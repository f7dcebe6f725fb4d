// The flat header on the screen: background, frame, dividers in display order, the sort arrow
// beside the text, the parts that do not fit, text cuts, and the column records and font.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "FlatHeaderCtrl.h"
#include "HeaderFixture.h"
#include "HeaderTestSupport.h"
#include "ImageList.h"
#include "OffscreenDC.h"

using namespace headertest;

namespace {

// Compares what the flat header puts on the screen with pixel positions worked out from the column
// widths, or with the same text drawn into a memory bitmap. The fixture starts with an empty
// header; a test adds columns, sets order, sort column or image list, and takes its capture after
// that. Two classes derived from it run tables of column orders and of cell parts. The remaining
// tests look at column records, the font, the owner-draw hook, the buffering device context and
// creation by class name, and those outside the fixture build their own objects.
class HeaderPaint : public HeaderFixture {
protected:
    void SetUp() override { MakeHeader(0); }

    // Text extent in the header's own font.
    int TextWidth(const std::string& text)
    {
        // A fresh device context has the system font selected, so the header's font must go in
        // before measuring, and the old one back before the release.
        HDC dc = ::GetDC(header);
        HGDIOBJ previous = ::SelectObject(dc, header.GetFont());
        SIZE size = {};
        ::GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
        ::SelectObject(dc, previous);
        ::ReleaseDC(header, dc);
        return size.cx;
    }

    // The text drawn black on white in the header's font, as a cell of width x kHeight.
    Capture Reference(const std::string& text, int width, UINT format)
    {
        HDC screen = ::GetDC(nullptr);
        HDC memory = ::CreateCompatibleDC(screen);
        // Made from the screen's context: a new memory context holds a monochrome bitmap, and one
        // compatible with that would lose the colours.
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, kHeight);
        HGDIOBJ previousBitmap = ::SelectObject(memory, bitmap);
        RECT rect = {0, 0, width, kHeight};
        ::FillRect(memory, &rect, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        HGDIOBJ previousFont = ::SelectObject(memory, header.GetFont());
        ::SetTextColor(memory, kBlack);
        ::SetBkColor(memory, kWhite);
        ::DrawTextA(memory, text.c_str(), static_cast<int>(text.size()), &rect, format);
        // The pixels are copied while the bitmap is still selected. After that the old objects go
        // back in first, because a bitmap cannot be deleted while a context holds it.
        Capture shot(memory, rect);
        ::SelectObject(memory, previousFont);
        ::SelectObject(memory, previousBitmap);
        ::DeleteObject(bitmap);
        ::DeleteDC(memory);
        ::ReleaseDC(nullptr, screen);
        return shot;
    }

    static bool SameCell(const Capture& shown, int left, const Capture& reference)
    {
        // Leaves out the first and last row, where the header has its frame and the reference does
        // not. Columns right of the reference's width are not compared.
        for (int y = 1; y < kHeight - 1; ++y)
            for (int x = 0; x < reference.Width(); ++x)
                if (shown.At(left + x, y) != reference.At(x, y))
                    return false;
        return true;
    }
};

TEST_F(HeaderPaint, WithoutItemsOnlyTheBackground)
{
    Capture shot = Shot();
    const RECT all = {0, 0, shot.Width(), shot.Height()};
    // With no columns there is no frame either, so the whole capture must be white.
    EXPECT_EQ(shot.Count(kWhite, all), shot.Width() * shot.Height());
}

struct OrderCase {
    std::vector<int> order;
    std::vector<int> dividers;  // right edges of every column but the last shown
};

class HeaderOrderPaint : public HeaderPaint, public testing::WithParamInterface<OrderCase> {};

TEST_P(HeaderOrderPaint, FrameOverAllColumnsAndDividersBetweenThem)
{
    AddColumn("Alpha", 100);
    AddColumn("Beta", 120);
    AddColumn("Gamma", 80);
    ASSERT_TRUE(header.SetOrderArray(GetParam().order));
    Capture shot = Shot();
    const int total = 300;
    // Row 2 is the dividers' first row: only the frame and the double dividers are black.
    std::set<int> expected = {0, total - 1};
    // A divider is two pixels wide and straddles the edge: for 100 it is x 99, the last pixel of
    // the left column, and x 100, the first of the right one.
    for (int right : GetParam().dividers) {
        expected.insert(right - 1);
        expected.insert(right);
    }
    std::set<int> black;
    // Runs over the full width of the header, so a black pixel right of the last column would show
    // up as well.
    for (int x = 0; x < shot.Width(); ++x)
        if (shot.At(x, 2) == kBlack)
            black.insert(x);
    EXPECT_EQ(black, expected);
    // The frame: top and bottom rows across the columns, nothing beyond them.
    EXPECT_EQ(shot.Count(kBlack, RECT{0, 0, total, 1}), total);
    EXPECT_EQ(shot.Count(kBlack, RECT{0, kHeight - 1, total, kHeight}), total);
    EXPECT_EQ(shot.Count(kBlack, RECT{total, 0, shot.Width(), kHeight}), 0);
    // The dividers stop two pixels short of the frame.
    for (int right : GetParam().dividers) {
        EXPECT_EQ(shot.At(right, 1), kWhite);
        // In a header 24 pixels high the frame takes rows 0 and 23 and the divider rows 2 to 21,
        // so row 21 is black while rows 1 and 22 are white.
        EXPECT_EQ(shot.At(right, kHeight - 3), kBlack);
        EXPECT_EQ(shot.At(right, kHeight - 2), kWhite);
    }
}

// The edges add up the widths 100, 120 and 80 in display order: {2, 0, 1} shows 80, 100, 120 with
// edges at 80 and 180, and {1, 2, 0} shows 120, 80, 100 with edges at 120 and 200. The last edge,
// 300, belongs to the frame.
INSTANTIATE_TEST_SUITE_P(Orders, HeaderOrderPaint, testing::Values(
    OrderCase{{0, 1, 2}, {100, 220}},
    OrderCase{{2, 0, 1}, {80, 180}},
    OrderCase{{1, 2, 0}, {120, 200}}));

TEST_F(HeaderPaint, SortArrowSixPixelsRightOfTheTextUpThenDown)
{
    AddColumn("Alpha", 150);
    AddColumn("Beta", 100);
    const int textRight = 6 + TextWidth("Alpha");
    // The arrow is 8 pixels square. In a header 24 pixels high its top row is (24 - 8 - 1) / 2 =
    // 7, so it covers rows 7 to 14.
    const int x = textRight + 6, y = (kHeight - 8 - 1) / 2;

    header.SetSortColumn(0, TRUE);
    Capture up = Shot();
    // Nothing between the text and the arrow.
    EXPECT_EQ(up.Count(kBlack, RECT{textRight, 1, x, kHeight - 1}), 0);
    // Point at the top, base at the bottom.
    EXPECT_EQ(up.At(x + 3, y), kBlack);
    // The tip is two pixels wide, at x + 3 and x + 4, because an even width has no single middle
    // column.
    EXPECT_EQ(up.At(x + 4, y), kBlack);
    EXPECT_EQ(up.At(x, y), kWhite);
    EXPECT_EQ(up.At(x + 7, y), kWhite);
    // Seven pixels from x + 1 here, but eight from x for the base of the down arrow below: the two
    // shapes are not checked as exact mirror images.
    EXPECT_EQ(up.Count(kBlack, RECT{x + 1, y + 7, x + 8, y + 8}), 7);
    EXPECT_EQ(up.Count(kBlack, RECT{x - 2, 1, x + 10, y}), 0);

    header.SetSortColumn(0, FALSE);
    Capture down = Shot();
    EXPECT_EQ(down.Count(kBlack, RECT{textRight, 1, x, kHeight - 1}), 0);
    EXPECT_EQ(down.Count(kBlack, RECT{x, y, x + 8, y + 1}), 8);
    EXPECT_EQ(down.At(x + 3, y + 7), kBlack);
    EXPECT_EQ(down.At(x + 4, y + 7), kBlack);
    EXPECT_EQ(down.At(x + 1, y + 7), kWhite);
    EXPECT_EQ(down.At(x + 6, y + 7), kWhite);

    // The other column has no arrow.
    EXPECT_EQ(down.Count(kBlack, RECT{150 + 6 + TextWidth("Beta") + 1, 1, 248, kHeight - 1}), 0);
    down.Save("header-sort-arrow");
}

TEST_F(HeaderPaint, ArrowFollowsTheSortColumnAfterReordering)
{
    AddColumn("Alpha", 150);
    AddColumn("Beta", 100);
    // The sort column is an item index, not a display position. Beta is item 1 and is shown first
    // after the reorder, so its arrow is expected near the left edge.
    header.SetSortColumn(1, TRUE);
    ASSERT_TRUE(header.SetOrderArray({1, 0}));
    Capture shot = Shot();
    const int x = 6 + TextWidth("Beta") + 6, y = (kHeight - 8 - 1) / 2;
    EXPECT_EQ(shot.Count(kBlack, RECT{x + 1, y + 7, x + 8, y + 8}), 7);
}

// A red square as a bitmap, and an image list holding one.
HBITMAP RedSquare(int size)
{
    HDC screen = ::GetDC(nullptr);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, size, size);
    HDC memory = ::CreateCompatibleDC(screen);
    HGDIOBJ previous = ::SelectObject(memory, bitmap);
    RECT rect = {0, 0, size, size};
    HBRUSH red = ::CreateSolidBrush(kRed);
    ::FillRect(memory, &rect, red);
    ::DeleteObject(red);
    ::SelectObject(memory, previous);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    // Already deselected, so the caller owns the bitmap and may delete it.
    return bitmap;
}

struct PartCase {
    const char* name;
    int format;
    int width;
    bool sorted;
    COLORREF colour;
    int expected;  // pixels of that colour inside the cell
};

class HeaderPartPaint : public HeaderPaint, public testing::WithParamInterface<PartCase> {};

TEST_P(HeaderPartPaint, DrawsAPartOnlyWhereItFits)
{
    const PartCase& c = GetParam();
    HBITMAP bitmap = RedSquare(16);
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR24, 1, 1));
    HBITMAP imageBitmap = RedSquare(16);
    // The image list keeps a copy of the picture, which is why the source bitmap can be deleted
    // right afterwards.
    ASSERT_EQ(images.Add(imageBitmap, static_cast<HBITMAP>(nullptr)), 0);
    ::DeleteObject(imageBitmap);
    if (c.format & HDF_IMAGE)
        header.SetImageList(images);

    HDITEMA item = {};
    // Only the parts the case names: the standard header adds a part's format flag itself
    // when its field is given.
    item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
    if (c.format & HDF_BITMAP)
        item.mask |= HDI_BITMAP;
    if (c.format & HDF_IMAGE)
        item.mask |= HDI_IMAGE;
    item.pszText = const_cast<char*>("");
    item.cxy = c.width;
    item.fmt = c.format;
    // Bitmap and image index are filled in for every case, but the header reads a field only if
    // its mask bit is set.
    item.hbm = bitmap;
    item.iImage = 0;
    ASSERT_EQ(header.InsertItem(0, &item), 0);
    header.SetSortColumn(c.sorted ? 0 : -1, TRUE);
    Capture shot = Shot();
    EXPECT_EQ(shot.Count(c.colour, RECT{1, 1, c.width - 1, kHeight - 1}), c.expected) << c.name;
    // The header lets go of the image list and the item before the bitmap and the list are
    // destroyed, so it is not left with dead handles.
    header.SetImageList(nullptr);
    header.DeleteItem(0);
    ::DeleteObject(bitmap);
}

// A cell is the column width less 6 pixels on each side. Arrow and bitmap are drawn whole or not
// at all: width 20 leaves the 8 pixels an arrow needs and 19 leaves 7; 28 leaves the 16 a bitmap
// needs and 27 leaves 15. An image is cut instead: width 22 leaves 10 of its 16 columns, and 10 *
// 16 = 160.
INSTANTIATE_TEST_SUITE_P(Parts, HeaderPartPaint, testing::Values(
    PartCase{"arrow in a cell of 8", HDF_LEFT | HDF_STRING, 20, true, kBlack, 21},
    PartCase{"no arrow in a cell of 7", HDF_LEFT | HDF_STRING, 19, true, kBlack, 0},
    PartCase{"bitmap in a cell of 16", HDF_LEFT | HDF_BITMAP, 28, false, kRed, 256},
    PartCase{"no bitmap in a cell of 15", HDF_LEFT | HDF_BITMAP, 27, false, kRed, 0},
    PartCase{"image from the list", HDF_LEFT | HDF_IMAGE, 60, false, kRed, 256},
    PartCase{"image cut to the cell", HDF_LEFT | HDF_IMAGE, 22, false, kRed, 160}));

TEST_F(HeaderPaint, ImageWithoutImageListShowsOnlyBackground)
{
    AddColumn("Hidden", 120, HDF_LEFT | HDF_STRING | HDF_IMAGE);
    Capture shot = Shot();
    // The text is missing too, not just the image: an image that cannot be drawn ends the drawing
    // of its cell. The rectangle spans x 1 to 118, between the frame lines at 0 and 119.
    EXPECT_EQ(shot.Count(kWhite, RECT{1, 1, 119, kHeight - 1}), 118 * (kHeight - 2));
}

TEST_F(HeaderPaint, TextThatDoesNotFitEndsInAnEllipsis)
{
    const std::string text = "Removing registry values of every version";
    AddColumn(text, 100);
    AddColumn("Next", 80);
    Capture shot = Shot();
    const UINT flags = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
    EXPECT_TRUE(SameCell(shot, 6, Reference(text, 100 - 12, flags | DT_END_ELLIPSIS)));
    // The same text without an ellipsis must differ; otherwise the match above would say nothing
    // about the cut.
    EXPECT_FALSE(SameCell(shot, 6, Reference(text, 100 - 12, flags)));
}

TEST_F(HeaderPaint, TextsOfEightyCharactersOrMoreShowTheirFirstSeventyNine)
{
    // Narrow letters keep the first 79 within the 588 pixels of the cell, so the cut comes from
    // the character count and not from the width. The wide letters after them make an 80th
    // character easy to see.
    const std::string text = std::string(79, 'l') + "WWWWWW";
    AddColumn(text, 600);
    Capture shot = Shot();
    const UINT flags = DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS;
    EXPECT_TRUE(SameCell(shot, 6, Reference(text.substr(0, 79), 600 - 12, flags)));
    EXPECT_FALSE(SameCell(shot, 6, Reference(text.substr(0, 80), 600 - 12, flags)));
}

// One record per item, whatever the standard header made of the request.
::testing::AssertionResult OneRecordPerItem(CFlatHeaderCtrl& header)
{
    HeaderColumnProps props;
    const int count = header.GetItemCount();
    // Looking at the last item and at the index after it is enough for records kept in one gapless
    // sequence. With no items just the second check applies.
    if (count > 0 && !header.GetColumnProps(count - 1, &props))
        return ::testing::AssertionFailure() << "no record for item " << count - 1;
    if (header.GetColumnProps(count, &props))
        return ::testing::AssertionFailure() << "a record past the " << count << " items";
    return ::testing::AssertionSuccess();
}

TEST_F(HeaderPaint, ColumnRecordsFollowInsertAndDelete)
{
    HeaderColumnProps props;
    EXPECT_FALSE(header.GetColumnProps(0, &props));
    AddColumn("A", 50);
    HDITEMA item = {};
    item.mask = HDI_WIDTH;
    item.cxy = 40;
    EXPECT_EQ(header.InsertItem(5, &item), 1);  // past the end: appended
    EXPECT_TRUE(OneRecordPerItem(header));
    // Wine's header refuses a negative index; the record made for it is taken back.
    header.InsertItem(-1, &item);
    EXPECT_TRUE(OneRecordPerItem(header));
    EXPECT_EQ(header.InsertItem(0, &item), 0);
    EXPECT_TRUE(OneRecordPerItem(header));
    ASSERT_TRUE(header.GetColumnProps(0, &props));
    // The new column's record starts out zeroed, without flags or width limits.
    EXPECT_EQ(props.flags, 0u);
    EXPECT_EQ(props.minWidth, 0);
    EXPECT_EQ(props.maxWidth, 0);
    EXPECT_FALSE(header.GetColumnProps(-1, &props));

    // Read afresh, since the insertion at -1 may or may not have added an item.
    const int count = header.GetItemCount();
    EXPECT_FALSE(header.DeleteItem(count));  // no record there: refused
    EXPECT_EQ(header.GetItemCount(), count);
    EXPECT_TRUE(header.DeleteItem(0));
    EXPECT_EQ(header.GetItemCount(), count - 1);
    EXPECT_TRUE(OneRecordPerItem(header));
}

TEST(FlatHeaderRecords, AHeaderTakenOverWithItemsGetsARecordForEach)
{
    CTestParent parent;
    ASSERT_TRUE(parent.Create(HeaderFixture::kLeft, HeaderFixture::kTop, 400, 100));
    HWND window = ::CreateWindowExA(0, WC_HEADERA, "", WS_CHILD | WS_VISIBLE | HDS_HORZ | HDS_BUTTONS,
                                    0, 0, 380, 24, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    HDITEMA item = {};
    item.mask = HDI_WIDTH;
    item.cxy = 80;
    ::SendMessageA(window, HDM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    ::SendMessageA(window, HDM_INSERTITEMA, 1, reinterpret_cast<LPARAM>(&item));
    CFlatHeaderCtrl header;
    // The items were inserted into the bare window before the wrapper knew it, so the records have
    // to be made here, on attaching.
    ASSERT_TRUE(header.SubclassWindow(window));
    EXPECT_TRUE(OneRecordPerItem(header));
    EXPECT_EQ(header.GetItemCount(), 2);
    header.DestroyWindow();
    parent.DestroyWindow();
}

TEST_F(HeaderPaint, KeepsAFontOfItsOwn)
{
    EXPECT_EQ(header.GetFont(), static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)));
    LOGFONTA description = {};
    description.lfHeight = -17;
    lstrcpyA(description.lfFaceName, "Tahoma");
    HFONT given = ::CreateFontIndirectA(&description);
    header.SetFont(given);
    HFONT own = header.GetFont();
    // A different handle with the same description: the header made a font of its own from the one
    // given.
    EXPECT_NE(own, given);
    LOGFONTA answered = {};
    ASSERT_TRUE(CFont::Describe(own, &answered));
    EXPECT_EQ(answered.lfHeight, -17);
    EXPECT_STREQ(answered.lfFaceName, "Tahoma");
    ::DeleteObject(given);  // the header does not hold on to it
    header.SetFont(nullptr);
    // A null font is ignored, and the header keeps the one it has.
    EXPECT_EQ(header.GetFont(), own);
    AddColumn("Still drawn", 120);
    Capture shot = Shot();
    EXPECT_GT(shot.Count(kBlack, RECT{6, 1, 114, kHeight - 1}), 20);
}

// A header whose owner-draw hook records what it is handed.
class CRecordingHeader : public CFlatHeaderCtrl {
public:
    std::vector<DRAWITEMSTRUCT> drawn;
    // Stores a copy, as the structure is valid only during the call. The device context in it must
    // not be used later.
    void DrawItem(DRAWITEMSTRUCT* item) override { drawn.push_back(*item); }
};

TEST(FlatHeaderOwnerDraw, OwnerDrawnItemsGoToTheHookOnly)
{
    CTestParent parent;
    ASSERT_TRUE(parent.Create(HeaderFixture::kLeft, HeaderFixture::kTop, 400, 100));
    CRecordingHeader header;
    ASSERT_TRUE(header.Create(WS_CHILD | WS_VISIBLE | HDS_HORZ | HDS_BUTTONS, RECT{0, 0, 380, 24}, parent, 9));
    HDITEMA item = {};
    item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
    item.pszText = const_cast<char*>("Plain");
    item.cxy = 100;
    item.fmt = HDF_LEFT | HDF_STRING;
    header.InsertItem(0, &item);
    item.pszText = const_cast<char*>("Owner drawn");
    item.cxy = 150;
    item.fmt = HDF_LEFT | HDF_STRING | HDF_OWNERDRAW;
    header.InsertItem(1, &item);
    header.Invalidate(TRUE);
    header.UpdateWindow();
    Pump(20);
    // Fatal, because back() on an empty vector is undefined. The last entry is taken since the
    // header may have painted more than once.
    ASSERT_FALSE(header.drawn.empty());
    const DRAWITEMSTRUCT& draw = header.drawn.back();
    EXPECT_EQ(draw.CtlType, static_cast<UINT>(ODT_HEADER));
    EXPECT_EQ(draw.CtlID, 9u);
    EXPECT_EQ(draw.itemID, 1u);
    EXPECT_EQ(draw.itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
    EXPECT_EQ(draw.hwndItem, header.GetSafeHwnd());
    EXPECT_EQ(draw.rcItem.left, 100);
    // The item starts where the first column ends, at 100, and is 150 wide, so it ends at 250.
    EXPECT_EQ(draw.rcItem.right, 250);
    for (const DRAWITEMSTRUCT& each : header.drawn)
        EXPECT_EQ(each.itemID, 1u);
    // The hook drew nothing, so the owner-drawn cell keeps only its background.
    Capture shot(header.GetWindowRect());
    // Starts at 101 because the divider takes x 99 and 100, and stops before the frame line at
    // 249. That leaves x 101 to 247 and rows 1 to 22.
    EXPECT_EQ(shot.Count(kWhite, RECT{101, 1, 248, 23}), 147 * 22);
    EXPECT_GT(shot.Count(kBlack, RECT{6, 1, 94, 23}), 10);
    header.DestroyWindow();
    parent.DestroyWindow();
}

TEST(OffscreenDC, DrawsTheClipBoxAndCopiesItBackInPlace)
{
    HDC screen = ::GetDC(nullptr);
    HDC target = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 100, 50);
    HGDIOBJ previous = ::SelectObject(target, bitmap);
    RECT all = {0, 0, 100, 50};
    ::FillRect(target, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::IntersectClipRect(target, 10, 10, 60, 40);
    CDC view(target);
    {
        // Lives in a block of its own because its destructor does the copying back; the target is
        // checked on both sides of the closing brace.
        COffscreenDC offscreen(&view);
        EXPECT_TRUE(offscreen.IsBuffered());
        EXPECT_NE(offscreen.GetSafeHdc(), target);
        // Covers the whole bitmap, yet only the clip box of x 10 to 59 and y 10 to 39 may arrive
        // in the target.
        offscreen.FillSolidRect(all, kRed);
        offscreen.FillSolidRect(20, 20, 1, 1, kBlack);  // in the target's coordinates
        EXPECT_EQ(::GetPixel(target, 30, 30), kWhite);  // nothing reaches the target yet
    }
    ::SelectClipRgn(target, nullptr);
    // Read after the clip region is removed, since GetPixel gives CLR_INVALID for points outside
    // it and the white checks below would fail.
    EXPECT_EQ(::GetPixel(target, 10, 10), kRed);
    EXPECT_EQ(::GetPixel(target, 59, 39), kRed);
    EXPECT_EQ(::GetPixel(target, 20, 20), kBlack);
    EXPECT_EQ(::GetPixel(target, 9, 10), kWhite);
    EXPECT_EQ(::GetPixel(target, 60, 39), kWhite);
    EXPECT_EQ(::GetPixel(target, 30, 40), kWhite);
    ::SelectObject(target, previous);
    ::DeleteObject(bitmap);
    ::DeleteDC(target);
    ::ReleaseDC(nullptr, screen);
}

TEST(FlatHeaderClass, CreatedByName)
{
    const CRuntimeClass* runtimeClass = CRuntimeClass::FromName("CFlatHeaderCtrl");
    ASSERT_NE(runtimeClass, nullptr);
    CWnd* object = runtimeClass->CreateObject();
    EXPECT_NE(dynamic_cast<CFlatHeaderCtrl*>(object), nullptr);
    // CreateObject hands over a heap object that has no window yet, and the caller deletes it
    // through the base class pointer.
    delete object;
    EXPECT_EQ(CRuntimeClass::FromName("CNoSuchCtrl"), nullptr);
}

}  // namespace
