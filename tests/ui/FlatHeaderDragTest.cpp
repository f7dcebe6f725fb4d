// Column drag and drop on a real header with real mouse input: the drag image following the
// cursor, the red marker on the target gap, the reorder on release, the parent refusing, the
// cursor off the columns, cancelling, and a header without HDS_DRAGDROP.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FlatHeaderCtrl.h"
#include "FlatHeaderDragWnd.h"
#include "FlatHeaderDropWnd.h"
#include "HeaderFixture.h"
#include "HeaderTestSupport.h"

using namespace headertest;

namespace {

// Columns Alpha (100), Beta (120) and Gamma (80): on the screen Alpha spans x 100..199, Beta
// 200..319, Gamma 320..399; the header's middle row is y 112.
const int kMiddle = 112;

HWND DragImage() { return ::FindWindowA(CFlatHeaderDragWnd::className, nullptr); }
HWND Marker() { return ::FindWindowA(CFlatHeaderDropWnd::className, nullptr); }
bool Shown(HWND window) { return window && ::IsWindowVisible(window); }

RECT WindowRect(HWND window)
{
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    return rect;
}

class HeaderDrag : public HeaderFixture {
protected:
    void MakeColumns(DWORD style)
    {
        MakeHeader(style);
        AddColumn("Alpha", 100);
        AddColumn("Beta", 120);
        AddColumn("Gamma", 80);
        header.UpdateWindow();
        Pump(20);
    }
    void TearDown() override
    {
        if (::GetAsyncKeyState(VK_LBUTTON) & 0x8000)
            ReleaseLeft();
        HeaderFixture::TearDown();
        EXPECT_EQ(DragImage(), nullptr);
        EXPECT_EQ(Marker(), nullptr);
    }

    // Presses at fromX, moves past the drag threshold and then to toX (screen coordinates).
    void StartDrag(int fromX, int toX, int toY = kMiddle)
    {
        MoveMouse(fromX, kMiddle);
        PressLeft();
        MoveMouse(fromX + 10, kMiddle);
        MoveMouse(toX, toY);
    }

    // The marker is shown centred on the divider at screen x, 20 pixels taller than the header.
    void ExpectMarkerAt(int x)
    {
        HWND marker = Marker();
        ASSERT_TRUE(Shown(marker));
        const RECT rect = WindowRect(marker);
        EXPECT_EQ(rect.left, x - 6);
        EXPECT_EQ(rect.right, x + 6);
        EXPECT_EQ(rect.top, kMiddle - 22);
        EXPECT_EQ(rect.bottom, kMiddle + 22);
        // Red arrows above and below the header, the header showing through between them.
        Pump(30);
        CScreenShot shot(RECT{x - 6, kMiddle - 22, x + 6, kMiddle + 22});
        EXPECT_EQ(shot.At(6, 2), kRed);
        EXPECT_EQ(shot.At(6, 41), kRed);
        EXPECT_NE(shot.At(6, 22), kRed);
        EXPECT_NE(shot.At(0, 2), kRed);
    }
};

struct DropCase {
    const char* name;
    int fromX, toX;
    int markerX;  // screen x of the marked divider, 0 for no marker
    std::vector<int> order;
};

class HeaderDrop : public HeaderDrag, public testing::WithParamInterface<DropCase> {};

TEST_P(HeaderDrop, ImageFollowsMarkerShowsDropReorders)
{
    const DropCase& c = GetParam();
    MakeColumns(HDS_DRAGDROP);
    StartDrag(c.fromX, c.toX);

    HWND image = DragImage();
    ASSERT_TRUE(Shown(image)) << c.name;
    const RECT rect = WindowRect(image);
    // The column's size, centred on the cursor.
    const int width = rect.right - rect.left;
    EXPECT_EQ(rect.left, c.toX - width / 2) << c.name;
    EXPECT_EQ(rect.top, kMiddle - 12) << c.name;
    EXPECT_EQ(rect.bottom - rect.top, kHeight) << c.name;
    EXPECT_EQ(::GetCapture(), header.GetSafeHwnd());
    if (c.markerX)
        ExpectMarkerAt(c.markerX);
    else
        EXPECT_FALSE(Shown(Marker())) << c.name;

    ReleaseLeft();
    EXPECT_EQ(header.GetOrderArray(), c.order) << c.name;
    EXPECT_EQ(DragImage(), nullptr);
    EXPECT_EQ(Marker(), nullptr);
    EXPECT_EQ(parent.Count(HDN_BEGINDRAG), 1);
    EXPECT_EQ(parent.Count(HDN_ENDDRAG), 1);
}

INSTANTIATE_TEST_SUITE_P(Drops, HeaderDrop, testing::Values(
    DropCase{"first column into the right half of the last", 150, 380, 400, {1, 2, 0}},
    DropCase{"last column into the left half of the first", 360, 120, 99, {2, 0, 1}},
    DropCase{"first column into the left half of the last", 150, 330, 319, {1, 0, 2}},
    DropCase{"middle column on its own left half", 260, 230, 0, {0, 1, 2}},
    DropCase{"middle column on the right half of its left neighbour", 260, 180, 0, {0, 1, 2}},
    DropCase{"middle column on the left half of its right neighbour", 260, 330, 0, {0, 1, 2}}));

TEST_F(HeaderDrag, ImageShowsTheColumnCellWithAFrame)
{
    MakeColumns(HDS_DRAGDROP);
    header.SetSortColumn(0, TRUE);
    StartDrag(150, 300, kMiddle + 60);
    HWND image = DragImage();
    ASSERT_TRUE(Shown(image));
    Pump(30);
    const RECT rect = WindowRect(image);
    CScreenShot shot(rect);
    ASSERT_EQ(shot.Width(), 100);
    EXPECT_EQ(shot.Count(kBlack, RECT{0, 0, 100, 1}), 100);
    EXPECT_EQ(shot.Count(kBlack, RECT{0, 23, 100, 24}), 100);
    EXPECT_EQ(shot.At(0, 12), kBlack);
    EXPECT_EQ(shot.At(99, 12), kBlack);
    EXPECT_EQ(shot.At(3, 12), kWhite);
    // The text and the arrow are drawn; nothing past them.
    EXPECT_GT(shot.Count(kBlack, RECT{6, 1, 60, 23}), 20);
    EXPECT_EQ(shot.Count(kBlack, RECT{80, 1, 99, 23}), 0);

    MoveMouse(380, kMiddle);
    CScreenShot(RECT{60, 60, 460, 170}).Save(ScreenshotPath("header-drag.bmp"));
    ReleaseLeft();
}

TEST_F(HeaderDrag, OffTheColumnsHidesTheMarkerAndDropsNothing)
{
    MakeColumns(HDS_DRAGDROP);
    StartDrag(150, 380);
    ExpectMarkerAt(400);
    MoveMouse(380, kMiddle + 60);
    EXPECT_EQ(Marker(), nullptr);
    EXPECT_TRUE(Shown(DragImage()));
    EXPECT_EQ(::GetCursor(), ::LoadCursorA(nullptr, IDC_NO));
    MoveMouse(380, kMiddle);
    ExpectMarkerAt(400);
    EXPECT_EQ(::GetCursor(), ::LoadCursorA(nullptr, IDC_ARROW));
    MoveMouse(450, kMiddle);  // right of the last column
    EXPECT_EQ(Marker(), nullptr);
    ReleaseLeft();
    EXPECT_EQ(header.GetOrderArray(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(DragImage(), nullptr);
}

TEST_F(HeaderDrag, ParentRefusingBeginDragGetsNoImageAndNoReorder)
{
    MakeColumns(HDS_DRAGDROP);
    parent.beginDragAnswer = 1;
    StartDrag(150, 380);
    EXPECT_EQ(DragImage(), nullptr);
    EXPECT_EQ(Marker(), nullptr);
    // The refused drag still holds the mouse until the button comes up.
    EXPECT_EQ(::GetCapture(), header.GetSafeHwnd());
    ReleaseLeft();
    EXPECT_EQ(header.GetOrderArray(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(parent.Count(HDN_BEGINDRAG), 1);
    EXPECT_EQ(parent.Count(HDN_ENDDRAG), 1);
    EXPECT_NE(::GetCapture(), header.GetSafeHwnd());
}

TEST_F(HeaderDrag, ParentRefusingEndDragGetsNoReorderButBothWindowsGo)
{
    MakeColumns(HDS_DRAGDROP);
    parent.endDragAnswer = 1;
    StartDrag(150, 380);
    EXPECT_TRUE(Shown(DragImage()));
    ExpectMarkerAt(400);
    ReleaseLeft();
    EXPECT_EQ(header.GetOrderArray(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(DragImage(), nullptr);
    EXPECT_EQ(Marker(), nullptr);
    EXPECT_EQ(parent.Count(HDN_ENDDRAG), 1);
}

TEST_F(HeaderDrag, CancelModeEndsTheDragWithoutChange)
{
    MakeColumns(HDS_DRAGDROP);
    StartDrag(150, 380);
    ASSERT_TRUE(Shown(DragImage()));
    header.SendMessage(WM_CANCELMODE);
    EXPECT_EQ(DragImage(), nullptr);
    EXPECT_EQ(Marker(), nullptr);
    EXPECT_NE(::GetCapture(), header.GetSafeHwnd());
    ReleaseLeft();
    EXPECT_EQ(header.GetOrderArray(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(parent.Count(HDN_ENDDRAG), 0);
}

TEST_F(HeaderDrag, WithoutDragDropStylePressIsAPlainClick)
{
    MakeColumns(0);
    MoveMouse(150, kMiddle);
    PressLeft();
    // The pressed column is shown inverted.
    EXPECT_EQ(CScreenShot(RECT{103, 102, 104, 103}).At(0, 0), kBlack);
    EXPECT_EQ(CScreenShot(RECT{203, 102, 204, 103}).At(0, 0), kWhite);
    MoveMouse(170, kMiddle);
    MoveMouse(380, kMiddle);
    EXPECT_EQ(DragImage(), nullptr);
    EXPECT_EQ(Marker(), nullptr);
    MoveMouse(160, kMiddle);
    ReleaseLeft();
    header.UpdateWindow();
    EXPECT_EQ(CScreenShot(RECT{103, 102, 104, 103}).At(0, 0), kWhite);
    EXPECT_EQ(header.GetOrderArray(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(parent.Count(HDN_BEGINDRAG), 0);
    EXPECT_EQ(parent.itemClicks, (std::vector<int>{0}));
}

TEST_F(HeaderDrag, DividerPressResizesTheColumnThroughTheStandardHeader)
{
    MakeColumns(HDS_DRAGDROP);
    MoveMouse(199, kMiddle);  // the divider between Alpha and Beta
    PressLeft();
    MoveMouse(230, kMiddle);
    MoveMouse(240, kMiddle);
    ReleaseLeft();
    HDITEMA item = {};
    item.mask = HDI_WIDTH;
    ASSERT_TRUE(header.GetItem(0, &item));
    EXPECT_EQ(item.cxy, 141);
    EXPECT_EQ(DragImage(), nullptr);
    EXPECT_EQ(parent.Count(HDN_BEGINDRAG), 0);
    EXPECT_EQ(header.GetOrderArray(), (std::vector<int>{0, 1, 2}));
}

TEST_F(HeaderDrag, DividerDoubleClickReachesTheStandardHeader)
{
    MakeColumns(HDS_DRAGDROP);
    MoveMouse(199, kMiddle);
    PressLeft();
    ReleaseLeft();
    PressLeft();
    ReleaseLeft();
    EXPECT_EQ(parent.Count(HDN_DIVIDERDBLCLICKA) + parent.Count(HDN_DIVIDERDBLCLICKW), 1);
}

TEST_F(HeaderDrag, HotDividerMessageMovesTheMarker)
{
    MakeColumns(HDS_DRAGDROP);
    EXPECT_EQ(header.SendMessage(HDM_SETHOTDIVIDER, FALSE, 1), 1);
    ExpectMarkerAt(199);
    EXPECT_EQ(header.SendMessage(HDM_SETHOTDIVIDER, TRUE, MAKELPARAM(380, kMiddle)), 3);
    ExpectMarkerAt(400);
    EXPECT_EQ(header.SendMessage(HDM_SETHOTDIVIDER, TRUE, MAKELPARAM(330, kMiddle)), 2);
    ExpectMarkerAt(319);
    EXPECT_EQ(header.SendMessage(HDM_SETHOTDIVIDER, TRUE, MAKELPARAM(380, kMiddle + 60)), -1);
    EXPECT_EQ(Marker(), nullptr);
    EXPECT_EQ(header.SendMessage(HDM_SETHOTDIVIDER, FALSE, 4), 4);  // one past the last gap
    ExpectMarkerAt(400);
    EXPECT_EQ(header.SendMessage(HDM_SETHOTDIVIDER, FALSE, 5), 5);
    EXPECT_EQ(Marker(), nullptr);
    EXPECT_EQ(header.SendMessage(HDM_SETHOTDIVIDER, FALSE, 0), 0);
    ExpectMarkerAt(99);
    // A header that goes away takes a remaining marker with it.
    header.DestroyWindow();
    EXPECT_EQ(Marker(), nullptr);
}

}  // namespace
