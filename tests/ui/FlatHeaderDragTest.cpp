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

// Columns Alpha (100), Beta (120) and Gamma (80): in header coordinates Alpha spans x 0..99,
// Beta 100..219, Gamma 220..299; the header's middle row is y 12. Positions below are header
// coordinates; the header sits at (kLeft, kTop) on the screen.
const int kMid = 12;
const int kNoMarker = -1000;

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

    static void MoveTo(int x, int y = kMid) { MoveMouse(kLeft + x, kTop + y); }

    // Presses at fromX, moves past the drag threshold and then to (toX, toY).
    static void StartDrag(int fromX, int toX, int toY = kMid)
    {
        MoveTo(fromX);
        PressLeft();
        MoveTo(fromX + 10);
        MoveTo(toX, toY);
    }

    static COLORREF ScreenPixel(int x, int y)
    {
        return Capture(RECT{kLeft + x, kTop + y, kLeft + x + 1, kTop + y + 1}).At(0, 0);
    }

    // The marker is shown centred on the divider at x, 20 pixels taller than the header.
    void ExpectMarkerAt(int dividerX)
    {
        const int x = kLeft + dividerX, y = kTop + kMid;
        HWND marker = Marker();
        ASSERT_TRUE(Shown(marker));
        const RECT rect = WindowRect(marker);
        EXPECT_EQ(rect.left, x - 6);
        EXPECT_EQ(rect.right, x + 6);
        EXPECT_EQ(rect.top, y - 22);
        EXPECT_EQ(rect.bottom, y + 22);
        // Red arrows above and below the header, the header showing through between them.
        Pump(30);
        Capture shot(RECT{x - 6, y - 22, x + 6, y + 22});
        EXPECT_EQ(shot.At(6, 2), kRed);
        EXPECT_EQ(shot.At(6, 41), kRed);
        EXPECT_NE(shot.At(6, 22), kRed);
        EXPECT_NE(shot.At(0, 2), kRed);
    }
};

struct DropCase {
    const char* name;
    int fromX, toX;
    int markerX;  // x of the marked divider, or kNoMarker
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
    EXPECT_EQ(rect.left, kLeft + c.toX - width / 2) << c.name;
    EXPECT_EQ(rect.top, kTop + kMid - 12) << c.name;
    EXPECT_EQ(rect.bottom - rect.top, kHeight) << c.name;
    EXPECT_EQ(::GetCapture(), header.GetSafeHwnd());
    if (c.markerX != kNoMarker)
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
    DropCase{"first column into the right half of the last", 50, 280, 300, {1, 2, 0}},
    DropCase{"last column into the left half of the first", 260, 20, -1, {2, 0, 1}},
    DropCase{"first column into the left half of the last", 50, 230, 219, {1, 0, 2}},
    DropCase{"middle column on its own left half", 160, 130, kNoMarker, {0, 1, 2}},
    DropCase{"middle column on the right half of its left neighbour", 160, 80, kNoMarker, {0, 1, 2}},
    DropCase{"middle column on the left half of its right neighbour", 160, 230, kNoMarker, {0, 1, 2}}));

TEST_F(HeaderDrag, ImageShowsTheColumnCellWithAFrame)
{
    MakeColumns(HDS_DRAGDROP);
    header.SetSortColumn(0, TRUE);
    StartDrag(50, 200, kMid + 60);
    HWND image = DragImage();
    ASSERT_TRUE(Shown(image));
    Pump(30);
    const RECT rect = WindowRect(image);
    Capture shot(rect);
    ASSERT_EQ(shot.Width(), 100);
    EXPECT_EQ(shot.Count(kBlack, RECT{0, 0, 100, 1}), 100);
    EXPECT_EQ(shot.Count(kBlack, RECT{0, 23, 100, 24}), 100);
    EXPECT_EQ(shot.At(0, 12), kBlack);
    EXPECT_EQ(shot.At(99, 12), kBlack);
    EXPECT_EQ(shot.At(3, 12), kWhite);
    // The text and the arrow are drawn; nothing past them.
    EXPECT_GT(shot.Count(kBlack, RECT{6, 1, 60, 23}), 20);
    EXPECT_EQ(shot.Count(kBlack, RECT{80, 1, 99, 23}), 0);

    MoveTo(280);
    Capture(RECT{kLeft - 40, kTop - 40, kLeft + 360, kTop + 70}).Save("header-drag");
    ReleaseLeft();
}

TEST_F(HeaderDrag, OffTheColumnsHidesTheMarkerAndDropsNothing)
{
    MakeColumns(HDS_DRAGDROP);
    StartDrag(50, 280);
    ExpectMarkerAt(300);
    MoveTo(280, kMid + 60);
    EXPECT_EQ(Marker(), nullptr);
    EXPECT_TRUE(Shown(DragImage()));
    EXPECT_EQ(::GetCursor(), ::LoadCursorA(nullptr, IDC_NO));
    MoveTo(280);
    ExpectMarkerAt(300);
    EXPECT_EQ(::GetCursor(), ::LoadCursorA(nullptr, IDC_ARROW));
    MoveTo(350);  // right of the last column
    EXPECT_EQ(Marker(), nullptr);
    ReleaseLeft();
    EXPECT_EQ(header.GetOrderArray(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(DragImage(), nullptr);
}

TEST_F(HeaderDrag, ParentRefusingBeginDragGetsNoImageAndNoReorder)
{
    MakeColumns(HDS_DRAGDROP);
    parent.beginDragAnswer = 1;
    StartDrag(50, 280);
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
    StartDrag(50, 280);
    EXPECT_TRUE(Shown(DragImage()));
    ExpectMarkerAt(300);
    ReleaseLeft();
    EXPECT_EQ(header.GetOrderArray(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(DragImage(), nullptr);
    EXPECT_EQ(Marker(), nullptr);
    EXPECT_EQ(parent.Count(HDN_ENDDRAG), 1);
}

TEST_F(HeaderDrag, CancelModeEndsTheDragWithoutChange)
{
    MakeColumns(HDS_DRAGDROP);
    StartDrag(50, 280);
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
    MoveTo(50);
    PressLeft();
    // The pressed column is shown inverted.
    EXPECT_EQ(ScreenPixel(3, 2), kBlack);
    EXPECT_EQ(ScreenPixel(103, 2), kWhite);
    MoveTo(70);
    MoveTo(280);
    EXPECT_EQ(DragImage(), nullptr);
    EXPECT_EQ(Marker(), nullptr);
    MoveTo(60);
    ReleaseLeft();
    header.UpdateWindow();
    EXPECT_EQ(ScreenPixel(3, 2), kWhite);
    EXPECT_EQ(header.GetOrderArray(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(parent.Count(HDN_BEGINDRAG), 0);
    EXPECT_EQ(parent.itemClicks, (std::vector<int>{0}));
}

TEST_F(HeaderDrag, DividerPressResizesTheColumnThroughTheStandardHeader)
{
    MakeColumns(HDS_DRAGDROP);
    MoveTo(99);  // the divider between Alpha and Beta
    PressLeft();
    MoveTo(130);
    MoveTo(140);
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
    MoveTo(99);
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
    ExpectMarkerAt(99);
    EXPECT_EQ(header.SendMessage(HDM_SETHOTDIVIDER, TRUE, MAKELPARAM(kLeft + 280, kTop + kMid)), 3);
    ExpectMarkerAt(300);
    EXPECT_EQ(header.SendMessage(HDM_SETHOTDIVIDER, TRUE, MAKELPARAM(kLeft + 230, kTop + kMid)), 2);
    ExpectMarkerAt(219);
    EXPECT_EQ(header.SendMessage(HDM_SETHOTDIVIDER, TRUE, MAKELPARAM(kLeft + 280, kTop + kMid + 60)), -1);
    EXPECT_EQ(Marker(), nullptr);
    EXPECT_EQ(header.SendMessage(HDM_SETHOTDIVIDER, FALSE, 4), 4);  // one past the last gap
    ExpectMarkerAt(300);
    EXPECT_EQ(header.SendMessage(HDM_SETHOTDIVIDER, FALSE, 5), 5);
    EXPECT_EQ(Marker(), nullptr);
    EXPECT_EQ(header.SendMessage(HDM_SETHOTDIVIDER, FALSE, 0), 0);
    ExpectMarkerAt(-1);
    // A header that goes away takes a remaining marker with it.
    header.DestroyWindow();
    EXPECT_EQ(Marker(), nullptr);
}

// The marker's class outlives every marker: a brush of one marker, deleted with it, would be
// a dead handle in the class.
TEST_F(HeaderDrag, TheMarkerClassKeepsNoBrushOfAMarkerThatWent)
{
    MakeColumns(HDS_DRAGDROP);
    header.SendMessage(HDM_SETHOTDIVIDER, FALSE, 1);
    ExpectMarkerAt(99);
    header.SendMessage(HDM_SETHOTDIVIDER, FALSE, 5);
    ASSERT_EQ(Marker(), nullptr);
    WNDCLASSA info = {};
    ASSERT_TRUE(::GetClassInfoA(::GetModuleHandleA(nullptr), CFlatHeaderDropWnd::className, &info));
    EXPECT_TRUE(info.hbrBackground == nullptr ||
                ::GetObjectType(info.hbrBackground) == static_cast<DWORD>(OBJ_BRUSH))
        << "a deleted brush stays in the class";
    // The next marker still paints its own red.
    header.SendMessage(HDM_SETHOTDIVIDER, FALSE, 2);
    ExpectMarkerAt(219);
    header.SendMessage(HDM_SETHOTDIVIDER, FALSE, 5);
}

}  // namespace
