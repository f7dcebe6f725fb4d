// The flat button: caption colour by state, the centred face and its greyscale copy, the border,
// no remnant of an old caption, double clicks, the hand cursor.
#include "FlatButton.h"
#include "FlatDialog.h"
#include "HandCursor.h"
#include "Messages.h"
#include "UiTestResources.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Shows a real dialog with two flat buttons, puts them into a state by messages or calls, and
// checks captured pixels, the buttons' own fields or the clicks that reach the dialog. Most tests
// go through Shown, which creates the dialog without a modal loop; they pump messages after a
// change so that painting is done before the capture. Colours are compared exactly, with areas and
// the face position worked out from the button's place in the window. The double click test runs
// DoModal instead, since the behaviour it checks belongs to that loop.
constexpr COLORREF background = RGB(0xF7, 0xF7, 0xF7);
// Caption colours the button is expected to paint: black at rest, blue when hot or focused, red
// when pressed.
constexpr COLORREF black = RGB(0, 0, 0);
constexpr COLORREF blue = RGB(0, 0, 200);
constexpr COLORREF red = RGB(200, 0, 0);
// Size of the picture in IDI_TEST_BUTTON_FACE; the first test checks it against what the button
// measured, and Face() relies on it.
constexpr int faceWidth = 100;
constexpr int faceHeight = 20;

// The two flags are read in OnInitDialog, so they must be set before Create or DoModal; later
// changes to them have no effect.
class ButtonDialog : public CFlatDialog {
public:
    ButtonDialog() : CFlatDialog(IDD_TEST_BUTTONS) { SetColours(background, RGB(0x78, 0x78, 0x78), 0, RGB(204, 0, 0), RGB(255, 255, 255)); }
    CFlatButton first;
    CFlatButton second;
    int firstClicks = 0;
    bool faceOnSecond = false;
    bool borderOnFirst = false;

protected:
    void DoDataExchange(CDataExchange* exchange) override
    {
        DDX_Control(exchange, IDC_TEST_BUTTON_A, first);
        DDX_Control(exchange, IDC_TEST_BUTTON_B, second);
    }
    BOOL OnInitDialog() override
    {
        CFlatDialog::OnInitDialog();
        first.SetIcons(IDI_TEST_BUTTON_FACE, 0, 0, 0, 0);
        first.SetDrawBorder(borderOnFirst);
        if (faceOnSecond)
            second.SetIcons(IDI_TEST_BUTTON_FACE, 0, 0, 0, 0);
        ::SetWindowPos(hwnd, HWND_TOP, 60, 60, 0, 0, SWP_NOSIZE);
        return TRUE;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // Counts BN_CLICKED from the first button alone. Other notifications, a double click among
        // them, go to the base class uncounted.
        if (LOWORD(wParam) == IDC_TEST_BUTTON_A && HIWORD(wParam) == BN_CLICKED) {
            ++firstClicks;
            return TRUE;
        }
        return CFlatDialog::OnCommand(wParam, lParam);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The test's own signal to close. Posted after the mouse messages, it is taken from the
        // queue after them, and DoModal then returns 1.
        if (message == WM_APP) {
            EndDialog(1);
            return 0;
        }
        return CFlatDialog::WindowProc(message, wParam, lParam);
    }
};

struct Shown {
    ButtonDialog dialog;
    explicit Shown(bool faceOnSecond = false, bool borderOnFirst = false)
    {
        dialog.faceOnSecond = faceOnSecond;
        dialog.borderOnFirst = borderOnFirst;
        // A fatal ASSERT_ returns from its function and cannot be used in a constructor, so a
        // failed creation is only recorded here.
        EXPECT_TRUE(dialog.Create());
        ::ShowWindow(dialog, SW_SHOW);
        uitest::Pump();
    }
    // Neither button has the focus.
    void Unfocus()
    {
        ::SetFocus(dialog.GetDlgItem(IDC_TEST_EDIT));
        uitest::Pump();
    }
    RECT First() const { return uitest::ChildArea(dialog, dialog.first); }
    RECT Second() const { return uitest::ChildArea(dialog, dialog.second); }
    // The face's top-left corner in the first button, in window coordinates.
    POINT Face() const
    {
        RECT area = First();
        // Half of the spare room on each side: a button 120 by 30 at (10, 10) has its face at (10
        // + 20 / 2, 10 + 10 / 2), that is (20, 15).
        return {area.left + (area.right - area.left - faceWidth) / 2, area.top + (area.bottom - area.top - faceHeight) / 2};
    }
};

TEST(FlatButton, AttachingMakesAnOwnerDrawnPushButtonWithOneSlot)
{
    Shown shown;
    // The low four bits of the style hold the button type. Owner drawing takes that place, so the
    // type the button had before is looked for in buttonType and in the window's user data.
    EXPECT_EQ(static_cast<DWORD>(BS_OWNERDRAW), shown.dialog.first.GetStyle() & 0xF);
    EXPECT_EQ(BS_PUSHBUTTON, shown.dialog.first.buttonType);
    EXPECT_EQ(1, shown.dialog.first.slotCount);
    EXPECT_EQ(BS_PUSHBUTTON, ::GetWindowLongA(shown.dialog.first, GWL_USERDATA));
    EXPECT_EQ(faceWidth, shown.dialog.first.imageWidth);
    EXPECT_EQ(faceHeight, shown.dialog.first.imageHeight);
    EXPECT_NE(nullptr, shown.dialog.first.buttonFont.Get());
}

enum class State { normal, hot, focused, pressedWhileHot, disabled, leftAgain };

// The name serves both as the ending of the test's name and as that of the saved picture, so it
// must be a plain word.
struct ColourCase {
    State state;
    const char* name;
};

class CaptionColour : public ::testing::TestWithParam<ColourCase> {};

TEST_P(CaptionColour, FollowsTheState)
{
    Shown shown;
    CFlatButton& button = shown.dialog.first;
    // A button with the focus has a blue caption, which would spoil the cases that expect black.
    shown.Unfocus();
    COLORREF expected = black;
    switch (GetParam().state) {
    case State::normal:
        break;
    case State::hot:
        button.SendMessage(UM_MOUSEENTER);
        expected = blue;
        break;
    case State::focused:
        button.SetFocus();
        expected = blue;
        break;
    case State::pressedWhileHot:
        button.SendMessage(UM_MOUSEENTER);
        // BM_SETSTATE gives the pushed look without a click. The button is still hot, so red here
        // shows that pressed wins over hot.
        button.SendMessage(BM_SETSTATE, TRUE);
        expected = red;
        break;
    case State::disabled:
        button.EnableWindow(FALSE);
        // Read from the system at run time, as the grey differs between colour schemes.
        expected = ::GetSysColor(COLOR_GRAYTEXT);
        break;
    case State::leftAgain:
        button.SendMessage(UM_MOUSEENTER);
        // Lets the hot look be painted first, so that the black expected later has to come from
        // the leave message.
        uitest::Pump();
        button.SendMessage(WM_MOUSELEAVE);
        break;
    }
    uitest::Pump();
    uitest::Capture pixels(shown.dialog);
    pixels.Save(std::string("flat-button-") + GetParam().name);
    RECT area = shown.First();
    EXPECT_GT(pixels.Count(expected, area), 10) << GetParam().name;
    // No other state's colour may appear anywhere on the button. This works because Shown leaves
    // the border off by default: its black pixels would be counted as caption.
    for (COLORREF other : {black, blue, red, ::GetSysColor(COLOR_GRAYTEXT)}) {
        if (other != expected) {
            EXPECT_EQ(0, pixels.Count(other, area)) << GetParam().name << " shows colour " << std::hex << other;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FlatButton, CaptionColour,
                         ::testing::Values(ColourCase{State::normal, "normal"}, ColourCase{State::hot, "hot"},
                                           ColourCase{State::focused, "focused"},
                                           ColourCase{State::pressedWhileHot, "pressed"},
                                           ColourCase{State::disabled, "disabled"},
                                           ColourCase{State::leftAgain, "left"}),
                         [](const ::testing::TestParamInfo<ColourCase>& param) { return std::string(param.param.name); });

TEST(FlatButton, FaceIsCentredOnTheButton)
{
    Shown shown;
    shown.Unfocus();
    uitest::Capture pixels(shown.dialog);
    POINT face = shown.Face();
    // Each edge is probed in pairs, one pixel outside and one inside. The face covers columns
    // face.x to face.x + 99, so face.x + 100 is the first background column and face.x + 98 lies
    // just within the right edge.
    int middle = face.y + faceHeight / 2;
    int column = face.x + 10;
    EXPECT_EQ(background, pixels.At(face.x - 1, middle));
    EXPECT_NE(background, pixels.At(face.x + 1, middle));
    EXPECT_EQ(background, pixels.At(face.x + faceWidth, middle));
    EXPECT_NE(background, pixels.At(face.x + faceWidth - 2, middle));
    EXPECT_EQ(background, pixels.At(column, face.y - 1));
    EXPECT_NE(background, pixels.At(column, face.y + 1));
    EXPECT_EQ(background, pixels.At(column, face.y + faceHeight));
    EXPECT_NE(background, pixels.At(column, face.y + faceHeight - 2));
}

TEST(FlatButton, DisabledFaceIsTheGreyscaleOfTheNormalFace)
{
    Shown shown;
    shown.Unfocus();
    POINT face = shown.Face();
    std::vector<POINT> probes = {{face.x + 8, face.y + 4}, {face.x + 12, face.y + 10}, {face.x + 90, face.y + 16}};
    uitest::Capture normal(shown.dialog);
    shown.dialog.first.EnableWindow(FALSE);
    uitest::Pump();
    uitest::Capture disabled(shown.dialog);
    for (POINT probe : probes) {
        COLORREF colour = normal.At(probe.x, probe.y);
        // With a face that is grey already, the comparison below would pass even if nothing had
        // been converted.
        ASSERT_NE(GetRValue(colour), GetBValue(colour)) << "the face must be tinted for the test to mean anything";
        // The cast cuts the fraction off rather than rounding: RGB(200, 100, 50) gives 59.8 + 58.7
        // + 5.7 = 124.2, so 124 in all three channels.
        auto grey = static_cast<BYTE>(static_cast<int>(0.299 * GetRValue(colour) + 0.587 * GetGValue(colour) +
                                                       0.114 * GetBValue(colour)));
        EXPECT_EQ(RGB(grey, grey, grey), disabled.At(probe.x, probe.y)) << probe.x << "," << probe.y;
    }
}

TEST(FlatButton, MakeGrayIconKeepsBlackAndGreysTheRest)
{
    // A zero bit in the AND mask makes the pixel opaque, so all four colours count.
    BYTE andMask[2 * 4] = {0, 0, 0, 0, 0, 0, 0, 0};
    // A 32-bit DIB pixel is 0x00RRGGBB, the reverse of COLORREF, so RGB() would swap red and blue
    // here.
    DWORD colours[4] = {0x00000000, 0x00FF0000, 0x0000FF00, 0x000000FF};  // black, red, green, blue
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format.bmiHeader.biWidth = 2;
    // A negative height means rows from the top down, so result[] comes back in the order of
    // colours[].
    format.bmiHeader.biHeight = -2;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    HDC screen = ::GetDC(nullptr);
    HBITMAP colour = ::CreateCompatibleBitmap(screen, 2, 2);
    ::SetDIBits(screen, colour, 0, 2, colours, &format, DIB_RGB_COLORS);
    HBITMAP mask = ::CreateBitmap(2, 2, 1, 1, andMask);
    ICONINFO info = {TRUE, 1, 1, mask, colour};
    // CreateIconIndirect copies both bitmaps, so the test still has to delete its own; GetIconInfo
    // below likewise hands out new bitmaps for the caller to delete.
    HICON icon = ::CreateIconIndirect(&info);
    ASSERT_NE(nullptr, icon);
    HICON gray = CFlatButton::MakeGrayIcon(icon);
    ASSERT_NE(nullptr, gray);
    ICONINFO grayInfo = {};
    ASSERT_TRUE(::GetIconInfo(gray, &grayInfo));
    DWORD result[4] = {};
    ::GetDIBits(screen, grayInfo.hbmColor, 0, 2, result, &format, DIB_RGB_COLORS);
    // truncate(0.299 R + 0.587 G + 0.114 B) for pure red, green and blue: 76, 149, 29.
    EXPECT_EQ(0x000000u, result[0] & 0xFFFFFF);
    // The mask drops the top byte, which is not part of the colour.
    EXPECT_EQ(0x4C4C4Cu, result[1] & 0xFFFFFF);
    EXPECT_EQ(0x959595u, result[2] & 0xFFFFFF);
    EXPECT_EQ(0x1D1D1Du, result[3] & 0xFFFFFF);
    ::DeleteObject(grayInfo.hbmColor);
    ::DeleteObject(grayInfo.hbmMask);
    ::DestroyIcon(gray);
    ::DestroyIcon(icon);
    ::DeleteObject(mask);
    ::DeleteObject(colour);
    ::ReleaseDC(nullptr, screen);
    EXPECT_EQ(nullptr, CFlatButton::MakeGrayIcon(nullptr));
}

TEST(FlatButton, BorderOnlyWhileAskedFor)
{
    Shown shown(false, true);
    shown.Unfocus();
    uitest::Capture withBorder(shown.dialog);
    RECT area = shown.First();
    int middle = (area.top + area.bottom) / 2;
    // A RECT's right edge is exclusive: for a button from 10 to 110 the border's last column is
    // 109.
    EXPECT_EQ(black, withBorder.At(area.left, middle));
    EXPECT_EQ(black, withBorder.At(area.right - 1, middle));
    EXPECT_EQ(black, withBorder.At((area.left + area.right) / 2, area.top));
    shown.dialog.first.SetDrawBorder(FALSE);
    uitest::Pump();
    uitest::Capture without(shown.dialog);
    without.Save("flat-button-no-border");
    EXPECT_EQ(background, without.At(area.left, middle));
    EXPECT_EQ(background, without.At(area.right - 1, middle));
    EXPECT_EQ(background, without.At((area.left + area.right) / 2, area.top));
}

TEST(FlatButton, ChangedCaptionLeavesNoRemnant)
{
    Shown shown(true);
    // The second button is the reference for the first, so both need the same face and no border
    // before their pixels can be compared.
    shown.dialog.second.SetDrawBorder(FALSE);
    shown.dialog.first.SetWindowText("&Uninstall everything at once");
    shown.Unfocus();
    uitest::Capture before(shown.dialog);
    RECT first = shown.First();
    RECT second = shown.Second();
    // Black in the outer 8 pixels at either side proves that the long caption passes the face. If
    // it stayed within, repainting the face could hide a remnant and the test would show nothing.
    EXPECT_GT(before.Count(black, {first.left, first.top, first.left + 8, first.bottom}) +
                  before.Count(black, {first.right - 8, first.top, first.right, first.bottom}),
              0)
        << "the long caption reaches beyond the face";
    // The second button did not have the long caption, so anything left of it on the first makes
    // the two areas differ.
    shown.dialog.first.SetWindowText("&Go");
    shown.dialog.second.SetWindowText("&Go");
    uitest::Pump();
    uitest::Capture after(shown.dialog);
    after.Save("flat-button-new-caption");
    EXPECT_EQ(after.Area(second), after.Area(first));
}

TEST(FlatButton, DoubleClickCountsAsTwoClicks)
{
    ButtonDialog dialog;
    HWND posted = nullptr;
    // DoModal does not return until the dialog ends, so the clicks must be arranged beforehand and
    // posted from within its loop. The action returns false as long as the button has no window.
    uitest::TimerAction act([&] {
        HWND button = dialog.first.GetSafeHwnd();
        if (!button)
            return false;
        posted = button;
        // Client coordinates, x 10 and y 5, inside the button so that each release counts as a
        // click.
        LPARAM inside = MAKELPARAM(10, 5);
        ::PostMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, inside);
        ::PostMessageA(button, WM_LBUTTONUP, 0, inside);
        ::PostMessageA(button, WM_LBUTTONDBLCLK, MK_LBUTTON, inside);
        ::PostMessageA(button, WM_LBUTTONUP, 0, inside);
        ::PostMessageA(dialog, WM_APP, 0, 0);
        return true;
    });
    EXPECT_EQ(1, dialog.DoModal());
    EXPECT_NE(nullptr, posted);
    EXPECT_EQ(2, dialog.firstClicks);
}

TEST(FlatButton, WithoutTheModalLoopADoubleClickIsNoSecondClick)
{
    // The same messages handed straight to the button: the double click is the system's own,
    // which is what the translation in the modal loop exists to avoid.
    Shown shown;
    HWND button = shown.dialog.first;
    LPARAM inside = MAKELPARAM(10, 5);
    // SendMessage goes to the window procedure directly and skips any message loop. An owner-drawn
    // button answers the system's double click with BN_DOUBLECLICKED, which OnCommand does not
    // count, so the total stays at 1.
    for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
        ::SendMessageA(button, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, inside);
    uitest::Pump();
    EXPECT_EQ(1, shown.dialog.firstClicks);
}

TEST(FlatButton, LeavingQuicklyStillEndsTheHotLook)
{
    Shown shown;
    shown.Unfocus();
    CFlatButton& button = shown.dialog.first;
    // The real cursor is put over the button first, so that leaving it afterwards is a true change
    // of position.
    RECT screen = button.GetWindowRect();
    ::SetCursorPos((screen.left + screen.right) / 2, (screen.top + screen.bottom) / 2);
    button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    ASSERT_TRUE(button.hover);
    // Straight out of the button and the dialog: the button sees no move outside itself.
    ::SetCursorPos(900, 700);
    // The end of the hot look comes some time after the cursor has gone, so this waits in up to 20
    // short rounds and stops as soon as hover is cleared.
    for (int i = 0; i < 20 && button.hover; ++i)
        uitest::Pump(30);
    EXPECT_FALSE(button.hover);
    uitest::Capture pixels(shown.dialog);
    EXPECT_EQ(0, pixels.Count(blue, shown.First()));
}

TEST(FlatButton, HandCursorOverTheButton)
{
    Shown shown;
    CFlatButton& button = shown.dialog.first;
    ASSERT_NE(nullptr, button.handCursor);
    EXPECT_EQ(::LoadCursor(nullptr, IDC_HAND), button.handCursor) << "this system has a hand cursor of its own";
    // The low word of the last argument is the hit-test code, the high word the mouse message that
    // led to it. TRUE means the button has set the cursor itself, which keeps the default handling
    // from replacing it.
    EXPECT_EQ(TRUE, button.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(button.GetSafeHwnd()),
                                       MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
    EXPECT_EQ(button.handCursor, ::GetCursor());
    button.SetHandCursor(FALSE);
    EXPECT_EQ(nullptr, button.handCursor);
}

TEST(FlatButton, BuiltInHandCursorPointsWithItsIndexFinger)
{
    HCURSOR cursor = CreateBuiltInHandCursor();
    ASSERT_NE(nullptr, cursor);
    ICONINFO info = {};
    ASSERT_TRUE(::GetIconInfo(cursor, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(6u, info.xHotspot);
    EXPECT_EQ(0u, info.yHotspot);
    BITMAP mask = {};
    ::GetObjectA(info.hbmMask, sizeof(mask), &mask);
    EXPECT_EQ(32, mask.bmWidth);
    EXPECT_EQ(64, mask.bmHeight) << "a monochrome cursor holds its AND and XOR planes";
    ::DeleteObject(info.hbmMask);
    // A monochrome cursor has no colour bitmap, so this handle may be null.
    if (info.hbmColor)
        ::DeleteObject(info.hbmColor);
    ::DestroyCursor(cursor);
}

TEST(FlatButton, SetIconsLeavesTheButtonAloneForAMissingResource)
{
    Shown shown;
    CFlatButton& button = shown.dialog.first;
    HICON before = button.slots[0].hot.icon;
    button.SetIcons(4321, 0, 0, 0, 0);
    EXPECT_EQ(before, button.slots[0].hot.icon);
    // The resource exists this time, but with one slot the only valid index is 0.
    button.SetIcons(IDI_TEST_BUTTON_FACE, 0, 0, 0, 5);
    EXPECT_EQ(before, button.slots[0].hot.icon) << "slot out of range";
    // The normal look borrows the hot icon and is not marked as its owner, so the shared handle is
    // to be destroyed once. The disabled look has an icon of its own and owns it.
    EXPECT_EQ(button.slots[0].hot.icon, button.slots[0].normal.icon);
    EXPECT_TRUE(button.slots[0].hot.owned);
    EXPECT_FALSE(button.slots[0].normal.owned);
    EXPECT_TRUE(button.slots[0].disabled.owned);
    EXPECT_NE(nullptr, button.slots[0].disabled.icon);
}

}
