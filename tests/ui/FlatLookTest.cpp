// The flat look on real windows: which controls get a painter, what the frame looks like,
// hot tracking between two controls, the timer's life, and where a scroll thumb lies.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "CommonControls.h"
#include "FlatLook.h"
#include "FlatPainter.h"
#include "ScrollBarOverlay.h"
#include "UiTestSupport.h"

namespace {

// A dialog template built in memory: an item list of (class, style, extended style, id).
struct Item {
    // Wide, because a dialog template stores its strings as 16-bit characters. The text is copied
    // into the template, so the pointer need not outlive BuildTemplate.
    const wchar_t *className;
    DWORD style;
    DWORD exStyle;
    WORD id;
    // Dialog units, which the dialog manager scales by the dialog font; they are not pixels.
    short x, y, cx, cy;
};

// Lays out a DLGTEMPLATE as 16-bit words: the header, then menu, class and title, then the font,
// then one DLGITEMTEMPLATE for each item. The order of the pushes is the binary format itself, so
// a word added or dropped shifts everything after it.
std::vector<WORD> BuildTemplate(const std::vector<Item> &items)
{
    std::vector<WORD> t;
    // Low word first, as a 32-bit value lies in memory on Windows.
    auto dword = [&t](DWORD v) {
        t.push_back(LOWORD(v));
        t.push_back(HIWORD(v));
    };
    auto text = [&t](const wchar_t *s) {
        for (; *s; ++s)
            t.push_back(static_cast<WORD>(*s));
        t.push_back(0);
    };
    // Each item must start on a DWORD boundary, which here means an even number of words. The
    // header with its font takes 26 words and needs no padding; a first item of class
    // SysListView32 takes 25 more, so the second item is padded from 51 to 52.
    auto align = [&t]() {
        if (t.size() % 2)
            t.push_back(0);
    };
    // DS_SETFONT obliges the template to carry a point size and a face name after the title.
    // Without the flag those words would be read as the start of the first item.
    dword(WS_POPUP | WS_VISIBLE | DS_SETFONT);
    dword(0);
    // The dialog manager reads exactly this many items, so the count must match what the loop
    // appends.
    t.push_back(static_cast<WORD>(items.size()));
    t.push_back(0);
    t.push_back(0);
    t.push_back(200);
    t.push_back(150);
    t.push_back(0);  // no menu
    t.push_back(0);  // default class
    t.push_back(0);  // no title
    t.push_back(8);
    text(L"MS Shell Dlg");
    for (const Item &item : items) {
        align();
        dword(item.style | WS_CHILD | WS_VISIBLE);
        dword(item.exStyle);
        t.push_back(static_cast<WORD>(item.x));
        t.push_back(static_cast<WORD>(item.y));
        t.push_back(static_cast<WORD>(item.cx));
        t.push_back(static_cast<WORD>(item.cy));
        t.push_back(item.id);
        text(item.className);
        t.push_back(0);  // no title
        t.push_back(0);  // no creation data
    }
    return t;
}

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    // TRUE for WM_INITDIALOG lets the system set the initial focus; FALSE leaves the other
    // messages to the dialog manager's default handling.
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

const WORD kFramedList = 100, kPlainList = 101, kButton = 102, kEdit = 103;

// Gives each test a fresh dialog with two list views, a button and an edit control. The engine
// behind FlatLook() is shared by the tests, so a dialog has to be destroyed before the next test
// counts painters or looks at the timer.
class FlatLookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadCommonControls());
        // Has to come before the dialog is created: the fixture never styles the controls itself
        // and relies on the hook to do it.
        FlatLook().InstallHook(0, static_cast<DWORD>(-1), 1);
        std::vector<WORD> dialogTemplate = BuildTemplate({
            {L"SysListView32", LVS_REPORT | WS_BORDER, WS_EX_CLIENTEDGE, kFramedList, 5, 5, 90, 60},
            // No WS_BORDER: the dialog manager turns a bordered control into a client-edged one.
            {L"SysListView32", LVS_REPORT, 0, kPlainList, 100, 5, 90, 60},
            {L"Button", BS_PUSHBUTTON, 0, kButton, 5, 70, 50, 14},
            {L"Edit", ES_LEFT | WS_BORDER, WS_EX_CLIENTEDGE, kEdit, 100, 70, 90, 14},
        });
        // The template is read during this call, so the local vector may go out of scope
        // afterwards. The dialog is modeless, so its messages are handled only when the test
        // pumps.
        dialog = CreateDialogIndirectParamA(GetModuleHandleA(nullptr),
                                            reinterpret_cast<LPCDLGTEMPLATEA>(dialogTemplate.data()),
                                            nullptr, PlainDialogProc, 0);
        ASSERT_NE(nullptr, dialog);
        // Topmost, so other windows do not cover the pixels the tests read or the points where
        // they put the pointer.
        SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        uitest::Pump(50);
    }
    void TearDown() override
    {
        // A test may have destroyed the dialog itself and cleared the handle.
        if (dialog != nullptr && IsWindow(dialog))
            DestroyWindow(dialog);
        uitest::Pump(50);
    }
    HWND Control(WORD id) { return GetDlgItem(dialog, id); }

    HWND dialog = nullptr;
};

TEST_F(FlatLookTest, OnlyControlsOfKnownKindsAndConditionsGetAPainter)
{
    // The two list views differ in their edge: only the one with WS_EX_CLIENTEDGE gets a painter.
    // The edit control has that edge too, and the push button gets none.
    EXPECT_NE(nullptr, FlatLook().PainterOf(Control(kFramedList)));
    EXPECT_EQ(nullptr, FlatLook().PainterOf(Control(kPlainList)));
    EXPECT_EQ(nullptr, FlatLook().PainterOf(Control(kButton)));
    EXPECT_NE(nullptr, FlatLook().PainterOf(Control(kEdit)));
    EXPECT_EQ(1u, FlatLook().dialogHooks.count(dialog));
}

TEST_F(FlatLookTest, SunkenEdgeBecomesDarkOuterLineAndWhiteInnerLine)
{
    HWND list = Control(kFramedList);
    // RDW_FRAME is needed to repaint the non-client area, where the edge lies; RDW_UPDATENOW has
    // it done before the call returns.
    RedrawWindow(list, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    uitest::Pump(50);
    // A window DC starts at the corner of the whole window, not of the client area, so (0, 0) is
    // the outermost pixel of the frame.
    HDC dc = GetWindowDC(list);
    RECT rect;
    GetWindowRect(list, &rect);
    int w = rect.right - rect.left, h = rect.bottom - rect.top;
    EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), GetPixel(dc, 0, 0));
    EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), GetPixel(dc, w - 1, h / 2));
    EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), GetPixel(dc, w / 2, h - 1));
    EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), GetPixel(dc, 1, h / 2));
    EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), GetPixel(dc, w / 2, 1));
    ReleaseDC(list, dc);
}

TEST_F(FlatLookTest, DialogIsStyledOnlyOnce)
{
    size_t painters = FlatLook().painters.size();
    CFlatPainter *before = FlatLook().PainterOf(Control(kFramedList));
    // A second WM_INITDIALOG must change nothing. The count alone would miss a painter that was
    // deleted and made anew, hence the pointer comparison as well.
    SendMessageA(dialog, WM_INITDIALOG, 0, 0);
    EXPECT_EQ(painters, FlatLook().painters.size());
    EXPECT_EQ(before, FlatLook().PainterOf(Control(kFramedList)));
}

// Stands in for a real painter in the engine's map and records each frame it paints.
class RecordingPainter : public CFlatPainter {
public:
    // Keeps only a reference, so the vector must outlive every frame this painter may still be
    // asked to paint.
    explicit RecordingPainter(std::vector<std::pair<HWND, bool>> &record) : record_(record) {}
    // Draws nothing. It notes the hot bit as it stands at the moment of painting, which lets a
    // test check the order of state change and redraw.
    void PaintFrame(HDC, const RECT &) override { record_.push_back({window, (state & kHot) != 0}); }

private:
    std::vector<std::pair<HWND, bool>> &record_;
};

// Puts a recorder in place of the painter the engine made for this window. The window must already
// have one, since the entry is dereferenced at once. Handle and previous window procedure are
// carried over so that the window's messages can still be passed on.
void SwapInRecorder(HWND window, std::vector<std::pair<HWND, bool>> &record)
{
    CFlatPainter *real = FlatLook().painters[window];
    RecordingPainter *recorder = new RecordingPainter(record);
    recorder->window = window;
    recorder->previousProc = real->previousProc;
    // The map entry is replaced before the old painter is deleted, so the engine never holds a
    // pointer to a dead one.
    FlatLook().painters[window] = recorder;
    delete real;
}

void PointAtCentre(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

TEST_F(FlatLookTest, HotTrackingRedrawsOldControlUnhotBeforeNewControlHot)
{
    HWND list = Control(kFramedList), edit = Control(kEdit);
    std::vector<std::pair<HWND, bool>> record;
    SwapInRecorder(list, record);
    SwapInRecorder(edit, record);
    PointAtCentre(list);
    // Called directly rather than waiting for the real timer, so the hot window is settled when
    // the call returns.
    FlatLook().OnTimer();
    if (WindowFromPoint(POINT{0, 0}) == nullptr && FlatLook().hotWindow == nullptr)
        GTEST_SKIP() << "the pointer cannot be placed on this display";
    ASSERT_EQ(list, FlatLook().hotWindow);
    // Drops the frames painted while the list became hot; only the move to the edit control is
    // judged.
    record.clear();

    PointAtCentre(edit);
    FlatLook().OnTimer();
    ASSERT_EQ(2u, record.size());
    // The old control is painted first with its hot bit already cleared, then the new one with the
    // bit set, so the two never appear hot together.
    EXPECT_EQ(std::make_pair(list, false), record[0]);
    EXPECT_EQ(std::make_pair(edit, true), record[1]);

    EXPECT_EQ(edit, FlatLook().hotWindow);

    record.clear();
    FlatLook().OnTimer();  // the pointer has not moved: nothing to repaint
    EXPECT_TRUE(record.empty());

    // The recorders write into this test's record: their windows go before it does.
    DestroyWindow(dialog);
    dialog = nullptr;
}

TEST_F(FlatLookTest, TimerRunsFromTheFirstPainterToTheLast)
{
    EXPECT_NE(0u, FlatLook().timerId);
    DestroyWindow(dialog);
    dialog = nullptr;
    uitest::Pump(50);
    EXPECT_TRUE(FlatLook().painters.empty());
    EXPECT_EQ(0u, FlatLook().timerId);
    EXPECT_TRUE(FlatLook().dialogHooks.empty());

    // A popup outside any dialog, styled by a direct call. It has the client edge that the styled
    // edit control in the dialog also has.
    HWND lone = CreateWindowExA(WS_EX_CLIENTEDGE, "Edit", "", WS_POPUP, 0, 0, 50, 20, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_TRUE(FlatLook().StyleWindow(lone, nullptr));
    EXPECT_NE(0u, FlatLook().timerId);
    DestroyWindow(lone);
    // Checked without pumping: the last painter and the timer must be gone by the time
    // DestroyWindow returns.
    EXPECT_EQ(0u, FlatLook().timerId);
}

// A control created after the dialog is styled through the dialog's parent notification; a
// toolbar outlines each button by its state, separators left out.
TEST_F(FlatLookTest, ToolbarCreatedLaterIsStyledAndOutlinesEachButtonByItsState)
{
    // The CCS_ flags stop the toolbar from docking and resizing itself, so it keeps the position
    // and size given here. The painter is expected right after creation, with no pumping in
    // between.
    HWND toolbar = CreateWindowExA(0, TOOLBARCLASSNAMEA, "",
                                   WS_CHILD | WS_VISIBLE | CCS_NOPARENTALIGN | CCS_NORESIZE |
                                       CCS_NODIVIDER,
                                   5, 150, 200, 30, dialog, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, toolbar);
    ASSERT_NE(nullptr, FlatLook().PainterOf(toolbar));
    // A toolbar made with CreateWindowEx must be told the size of TBBUTTON before buttons are
    // added, as it uses this to tell which version of the structure it is given.
    SendMessageA(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    TBBUTTON buttons[3] = {};
    buttons[0] = {I_IMAGENONE, 1, TBSTATE_ENABLED | TBSTATE_CHECKED, BTNS_CHECK, {}, 0, 0};
    buttons[1] = {0, 0, 0, BTNS_SEP, {}, 0, 0};
    buttons[2] = {I_IMAGENONE, 2, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 0};
    SendMessageA(toolbar, TB_ADDBUTTONS, 3, reinterpret_cast<LPARAM>(buttons));
    SetCursorPos(1000, 740);  // far from the toolbar: no button is hot
    uitest::Pump(50);
    FlatLook().PainterOf(toolbar)->Redraw();

    RECT checked, plain, separator;
    ASSERT_TRUE(SendMessageA(toolbar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&checked)));
    ASSERT_TRUE(SendMessageA(toolbar, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&separator)));
    ASSERT_TRUE(SendMessageA(toolbar, TB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&plain)));
    HDC dc = GetDC(toolbar);
    // A checked button looks pressed in, with shadow at the top left and highlight at the bottom
    // right; the plain button has the two swapped. Right and bottom lie just outside the
    // rectangle, hence the minus one.
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), GetPixel(dc, checked.left, checked.top));
    EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), GetPixel(dc, checked.right - 1, checked.bottom - 1));
    EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), GetPixel(dc, plain.left, plain.top));
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), GetPixel(dc, plain.right - 1, plain.bottom - 1));
    EXPECT_NE(GetSysColor(COLOR_BTNHIGHLIGHT), GetPixel(dc, separator.left, separator.top));
    ReleaseDC(toolbar, dc);
}

// Inputs first, then the expected placement. The text in the first field names the case in a
// failure message, and start and length count only where a thumb is drawn.
struct ThumbCase {
    const char *what;
    int barLength;
    bool isControl;
    bool windows9x;
    int nMin, nMax;
    UINT nPage;
    int nPos;
    bool drawn;
    int start, length;
};

// With a range of 0 to 99 and a page of 50, the thumb is 64 * 50 / 100 = 32 pixels long. That
// leaves 32 pixels of travel for positions 0 to 50, so position 50 puts it at 18 + 32 = 50. A page
// of 1 in 1000 would round to nothing and is raised to the minimum. A 20-pixel bar cannot hold two
// 18-pixel arrows, so no track is left.
TEST(ScrollThumb, PlacementFollowsRangePageAndPosition)
{
    // Scroll size 18 (so the 9x minimum, 9, differs from the NT one, 8), default thumb 16:
    // a 100-pixel bar has 18-pixel arrows and a 64-pixel track.
    const ThumbCase cases[] = {
        {"range equals page, control: one pixel short, at the start", 100, true, false, 0, 9, 10, 0, true, 18, 63},
        {"range equals page, built-in bar: no thumb", 100, false, false, 0, 9, 10, 0, false, 0, 0},
        {"half page at the start", 100, true, false, 0, 99, 50, 0, true, 18, 32},
        {"half page at the end", 100, true, false, 0, 99, 50, 50, true, 50, 32},
        {"no page: the default thumb", 100, true, false, 0, 99, 0, 0, true, 18, 16},
        {"tiny page: the 8-pixel minimum", 100, true, false, 0, 999, 1, 0, true, 18, 8},
        {"tiny page on the 9x family: half the scroll size", 100, true, true, 0, 999, 1, 0, true, 18, 9},
        {"empty range", 100, true, false, 0, -1, 0, 0, false, 0, 0},
        {"bar too short for any track", 20, true, false, 0, 9, 10, 0, false, 0, 0},
    };
    for (const ThumbCase &c : cases) {
        ThumbInput input = {};
        input.barLength = c.barLength;
        input.scrollSize = 18;
        input.defaultThumb = 16;
        input.isControl = c.isControl;
        input.windows9x = c.windows9x;
        input.info.nMin = c.nMin;
        input.info.nMax = c.nMax;
        input.info.nPage = c.nPage;
        input.info.nPos = c.nPos;
        ThumbPlacement placed = PlaceThumb(input);
        EXPECT_EQ(c.drawn, placed.drawn) << c.what;
        // Compared only when both sides have a thumb, so a wrong drawn flag is reported once and
        // not followed by mismatches in unused numbers.
        if (c.drawn && placed.drawn) {
            EXPECT_EQ(c.start, placed.start) << c.what;
            EXPECT_EQ(c.length, placed.length) << c.what;
        }
    }
}

}  // namespace
