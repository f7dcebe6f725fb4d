// The status list on a real list view: its header becomes a flat header, column clicks move the
// sort mark (ascending first, then toggling) without reordering a row, and column dragging
// follows the list's header drag-and-drop style.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FlatHeaderDragWnd.h"
#include "FlatListCtrl.h"
#include "HeaderFixture.h"
#include "HeaderTestSupport.h"

using namespace headertest;

namespace {

// Low on the screen, clear of the dialogs other window tests centre on it.
const int kLeft = 300, kTop = 560;
const std::vector<std::string> kRows = {"Loaded configuration file", "Stopped processes",
                                        "Deleted files", "Applied registry changes"};

class StatusList : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parent.Create(kLeft, kTop, 400, 200));
        HWND window = ::CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL,
                                        0, 0, 400, 200, parent, reinterpret_cast<HMENU>(1000),
                                        ::GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        HWND native = ::GetDlgItem(window, 0);
        ASSERT_NE(native, nullptr);
        nativeStyle = static_cast<DWORD>(::GetWindowLongA(native, GWL_STYLE));
        // As the dialog binds control 1000: subclass first, then columns, rows and styles.
        ASSERT_TRUE(list.SubclassWindow(window));
        list.InsertColumn(0, "Status", LVCFMT_LEFT, 80);
        list.InsertColumn(1, "Operation", LVCFMT_LEFT, 250);
        for (size_t i = 0; i < kRows.size(); ++i) {
            list.InsertItem(static_cast<int>(i), i % 2 ? "Failed" : "Ok");
            list.SetItemText(static_cast<int>(i), 1, kRows[i]);
        }
        list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
        list.UpdateWindow();
        Pump(30);
        RECT header = list.Header().GetWindowRect();
        headerMiddle = (header.top + header.bottom) / 2;
    }
    void TearDown() override
    {
        if (::GetAsyncKeyState(VK_LBUTTON) & 0x8000)
            ReleaseLeft();
        list.DestroyWindow();
        parent.DestroyWindow();
        Pump(10);
    }

    void Click(int screenX)
    {
        MoveMouse(screenX, headerMiddle);
        PressLeft();
        ReleaseLeft();
        list.Header().UpdateWindow();
        Pump(20);
    }
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (int i = 0; i < list.GetItemCount(); ++i)
            rows.push_back(list.GetItemText(i, 0) + "|" + list.GetItemText(i, 1));
        return rows;
    }
    // Black pixels in the right part of a column, where its sort arrow would be.
    int ArrowInk(int left, int right)
    {
        RECT header = list.Header().GetWindowRect();
        Capture shot(RECT{kLeft + left, header.top + 1, kLeft + right, header.bottom - 1});
        return shot.Count(kBlack, RECT{0, 0, shot.Width(), shot.Height()});
    }
    int Sorted(BOOL* ascending) { return list.Header().GetSortColumn(ascending); }

    CTestParent parent;
    CFlatListCtrl list;
    DWORD nativeStyle = 0;
    int headerMiddle = 0;
};

TEST_F(StatusList, HeaderWindowBecomesTheFlatHeader)
{
    HWND header = ::GetDlgItem(list, 0);
    EXPECT_EQ(header, list.GetHeaderCtrl());
    EXPECT_EQ(CWnd::FromHandlePermanent(header), &list.Header());
    HeaderColumnProps props;
    EXPECT_TRUE(list.Header().GetColumnProps(1, &props));
    EXPECT_FALSE(list.Header().GetColumnProps(2, &props));
    // Painted flat: white cells framed in black.
    RECT rect = list.Header().GetWindowRect();
    Capture shot(rect);
    EXPECT_EQ(shot.At(0, 5), kBlack);
    EXPECT_EQ(shot.At(3, 0), kBlack);
    EXPECT_EQ(shot.At(3, 3), kWhite);
    EXPECT_EQ(shot.At(79, 5), kBlack);  // the divider between the two columns
    EXPECT_EQ(shot.At(80, 5), kBlack);
}

TEST_F(StatusList, ColumnClicksMoveTheSortMarkAndKeepTheRows)
{
    const std::vector<std::string> before = Rows();
    ASSERT_EQ(before.size(), kRows.size());
    BOOL ascending = TRUE;
    EXPECT_EQ(Sorted(&ascending), -1);
    // Ink of each column's cell inside the frame and the dividers, without an arrow.
    const int statusPlain = ArrowInk(2, 78), operationPlain = ArrowInk(82, 328);

    Click(kLeft + 40);  // "Status"
    EXPECT_EQ(Sorted(&ascending), 0);
    EXPECT_TRUE(ascending);
    EXPECT_EQ(ArrowInk(2, 78), statusPlain + 21);  // the arrow's outline
    EXPECT_EQ(ArrowInk(82, 328), operationPlain);
    EXPECT_EQ(Rows(), before);

    Pump(::GetDoubleClickTime() + 50);  // a second click, not a double click
    Click(kLeft + 40);
    EXPECT_EQ(Sorted(&ascending), 0);
    EXPECT_FALSE(ascending);
    EXPECT_GT(ArrowInk(2, 78), statusPlain);
    EXPECT_EQ(Rows(), before);

    Click(kLeft + 150);  // "Operation"
    EXPECT_EQ(Sorted(&ascending), 1);
    EXPECT_TRUE(ascending);
    EXPECT_EQ(ArrowInk(2, 78), statusPlain);
    EXPECT_EQ(ArrowInk(82, 328), operationPlain + 21);
    EXPECT_EQ(Rows(), before);
    Capture(list.GetWindowRect()).Save("status-list-sorted");
    // The list handled every column click itself.
    EXPECT_EQ(parent.Count(LVN_COLUMNCLICK), 0);
}

TEST_F(StatusList, ColumnDraggingOnlyWhenTheListAsksForIt)
{
    // Wine's list view gives its header HDS_DRAGDROP unasked; the status list takes it away.
    if (!(nativeStyle & HDS_DRAGDROP))
        std::printf("note: this list view's header came without HDS_DRAGDROP\n");
    const DWORD headerStyle = list.Header().GetStyle();
    EXPECT_EQ(headerStyle & HDS_DRAGDROP, 0u);

    MoveMouse(kLeft + 40, headerMiddle);
    PressLeft();
    MoveMouse(kLeft + 60, headerMiddle);
    MoveMouse(kLeft + 300, headerMiddle);
    EXPECT_EQ(::FindWindowA(CFlatHeaderDragWnd::className, nullptr), nullptr);
    ReleaseLeft();
    EXPECT_EQ(list.Header().GetOrderArray(), (std::vector<int>{0, 1}));

    list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
    EXPECT_NE(list.Header().GetStyle() & HDS_DRAGDROP, 0u);
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    EXPECT_EQ(list.Header().GetStyle() & HDS_DRAGDROP, 0u);
}

TEST_F(StatusList, AskedForColumnDraggingTheListReorders)
{
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
    Pump(20);
    const std::vector<std::string> before = Rows();
    MoveMouse(kLeft + 40, headerMiddle);
    PressLeft();
    MoveMouse(kLeft + 60, headerMiddle);
    MoveMouse(kLeft + 300, headerMiddle);  // right half of "Operation"
    EXPECT_NE(::FindWindowA(CFlatHeaderDragWnd::className, nullptr), nullptr);
    ReleaseLeft();
    EXPECT_EQ(list.Header().GetOrderArray(), (std::vector<int>{1, 0}));
    EXPECT_EQ(Rows(), before);
}

}  // namespace
