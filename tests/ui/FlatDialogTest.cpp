// The skinned dialog: frame line, background, caption bar styles, bevel colours, control colours.
#include "FlatDialog.h"
#include "UiTestResources.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Shows a skinned dialog, reads its pixels back and compares them with the colours it was given,
// then sends it messages and looks at the replies. The fixture sets the colours, creates the
// window, sets the caption, shows it and pumps messages; only then do tests capture pixels or send
// messages. Background, frame and caption fill differ from one another, so a wrong pixel tells
// which part was painted there. The bevel colours are also checked apart from the screen, once
// through a plain function call and once on a dialog without a window.
constexpr COLORREF background = RGB(0xF7, 0xF7, 0xF7);
constexpr COLORREF frame = RGB(0x78, 0x78, 0x78);
constexpr COLORREF red = RGB(204, 0, 0);
constexpr COLORREF white = RGB(255, 255, 255);

// A styled dialog shown modeless at a fixed place, painted and ready to be read back.
struct ShownDialog {
    CFlatDialog dialog;
    ShownDialog(int style, COLORREF captionText, const std::string& title = "Box", UINT templateId = IDD_TEST_PLAIN)
        : dialog(templateId)
    {
        // The colours go in before SetCaption below, because a later SetColours leaves the bevel
        // colours as they are.
        dialog.SetColours(background, frame, RGB(0, 0, 0), red, captionText);
        // A non-fatal check, since the fatal ASSERT macros return a void value and cannot be used
        // in a constructor.
        EXPECT_TRUE(dialog.Create());
        dialog.SetCaption(title, style);
        ::SetWindowPos(dialog, HWND_TOP, 40, 40, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        ::UpdateWindow(dialog);
        uitest::Pump();
    }
    RECT Caption() const
    {
        // The frame takes the outermost pixel on each side, and right and bottom are exclusive. A
        // client area 200 wide with a caption height of 20 gives {1, 1, 199, 21}, so the bar
        // covers x 1 to 198 and y 1 to 20.
        RECT client = dialog.GetClientRect();
        return {1, 1, client.right - 1, 1 + dialog.captionHeight};
    }
};

TEST(FlatDialog, SystemCaptionAndBorderAreRemovedAtInitialisation)
{
    ShownDialog shown(1, white, "Box", IDD_TEST_EMPTY);
    DWORD style = shown.dialog.GetStyle();
    // WS_CAPTION consists of WS_BORDER and WS_DLGFRAME, so zero means that neither bit is left.
    EXPECT_EQ(0u, style & WS_CAPTION);
    EXPECT_EQ(0u, style & WS_BORDER);
    RECT window = shown.dialog.GetWindowRect();
    RECT client = shown.dialog.GetClientRect();
    // A client rectangle starts at 0,0, so its right and bottom are its size. Equal sizes mean
    // there is no non-client area, and client and window coordinates coincide, which the pixel
    // positions in these tests depend on.
    EXPECT_EQ(window.right - window.left, client.right);
    EXPECT_EQ(window.bottom - window.top, client.bottom);
    char text[32] = {};
    ::GetWindowTextA(shown.dialog, text, sizeof(text));
    EXPECT_STREQ("Box", text);
}

TEST(FlatDialog, FrameLineOnTheOutermostPixelsAndBackgroundInside)
{
    ShownDialog shown(0, white);
    uitest::Capture pixels(shown.dialog);
    pixels.Save("flat-dialog-style0");
    int w = pixels.Width(), h = pixels.Height();
    // Guards the probes below: in a tiny window the left, middle and right positions would fall
    // together.
    ASSERT_GT(w, 20);
    for (int x : {0, w / 2, w - 1}) {
        EXPECT_EQ(frame, pixels.At(x, 0)) << x;
        EXPECT_EQ(frame, pixels.At(x, h - 1)) << x;
    }
    for (int y : {0, h / 2, h - 1}) {
        EXPECT_EQ(frame, pixels.At(0, y)) << y;
        EXPECT_EQ(frame, pixels.At(w - 1, y)) << y;
    }
    RECT inside = {1, 1, w - 1, h - 1};
    // An exact count, so one stray pixel fails it: a window of 200 by 100 must hold 198 * 98 =
    // 19404 background pixels.
    EXPECT_EQ((w - 2) * (h - 2), pixels.Count(background, inside)) << "style 0 draws nothing but the background";
}

struct CaptionCase {
    int style;
    bool barFilled;
    bool textShown;
};

class CaptionStyles : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(CaptionStyles, BarAndTextFollowTheStyle)
{
    const CaptionCase c = GetParam();
    // Blue is used for nothing else in the dialog, so blue pixels can be counted as text.
    const COLORREF captionText = RGB(0, 0, 255);
    ShownDialog shown(c.style, captionText, "Caption text");
    uitest::Capture pixels(shown.dialog);
    pixels.Save("flat-dialog-style" + std::to_string(c.style));
    RECT caption = shown.Caption();
    // Keeps the middle row clear of the bevel, which is two lines thick. With a height of 9 the
    // bar has rows 1 to 9, the bevel takes 1, 2, 8 and 9, and the probe reads row 5.
    ASSERT_GT(shown.dialog.captionHeight, 8);
    // Right end of the bar, well past the left-aligned text, inside any bevel.
    COLORREF expectedFill = c.barFilled ? red : background;
    EXPECT_EQ(expectedFill, pixels.At(caption.right - 12, (caption.top + caption.bottom) / 2));
    int textPixels = pixels.Count(captionText, caption);
    if (c.textShown)
        EXPECT_GT(textPixels, 20);
    else
        EXPECT_EQ(0, textPixels);
    // Below the caption only the background.
    EXPECT_EQ(background, pixels.At(caption.right - 12, caption.bottom + 2));
    // Row 5 lies beside the caption bar, so this fails if the bar is painted over the left frame
    // line.
    EXPECT_EQ(frame, pixels.At(0, 5));
}

INSTANTIATE_TEST_SUITE_P(FlatDialog, CaptionStyles,
                         ::testing::Values(CaptionCase{0, false, false}, CaptionCase{1, true, true},
                                           CaptionCase{2, true, true}, CaptionCase{3, false, true}));

TEST(FlatDialog, BevelColoursForTheCaptionRed)
{
    COLORREF colours[8];
    CFlatDialog::ComputeBevelColours(red, white, colours);
    // In the order outer and inner top, outer and inner left, inner and outer bottom, inner and
    // outer right. The first four are lighter than the fill and the last four darker.
    const COLORREF expected[8] = {RGB(0xE6, 0x85, 0x85), RGB(0xD8, 0x40, 0x40), RGB(0xD8, 0x3C, 0x3C),
                                  RGB(0xD2, 0x22, 0x22), RGB(0xBB, 0x00, 0x00), RGB(0x93, 0x00, 0x00),
                                  RGB(0xA9, 0x00, 0x00), RGB(0x7A, 0x00, 0x00)};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(expected[i], colours[i]) << "bevel colour " << i + 1;
}

TEST(FlatDialog, BevelledBarIsPaintedLineByLine)
{
    ShownDialog shown(2, white, "X");
    uitest::Capture pixels(shown.dialog);
    RECT c = shown.Caption();
    // Far enough right to miss the one-letter title, and away from the corners, where horizontal
    // and vertical bevel lines meet.
    int x = c.right - 20;
    int y = (c.top + c.bottom) / 2;
    struct Probe {
        int x, y;
        COLORREF colour;
    } probes[] = {
        {x, c.top, RGB(0xE6, 0x85, 0x85)},          {x, c.top + 1, RGB(0xD8, 0x40, 0x40)},
        {c.left, y, RGB(0xD8, 0x3C, 0x3C)},         {c.left + 1, y, RGB(0xD2, 0x22, 0x22)},
        {x, c.bottom - 2, RGB(0xBB, 0x00, 0x00)},   {x, c.bottom - 1, RGB(0x93, 0x00, 0x00)},
        {c.right - 2, y, RGB(0xA9, 0x00, 0x00)},    {c.right - 1, y, RGB(0x7A, 0x00, 0x00)},
        {x, y, red},
    };
    for (const Probe& probe : probes)
        EXPECT_EQ(probe.colour, pixels.At(probe.x, probe.y)) << probe.x << "," << probe.y;
}

TEST(FlatDialog, BevelKeepsTheFillItWasComputedFrom)
{
    // Create is not called here: colours and caption can be set before there is a window.
    CFlatDialog dialog(IDD_TEST_EMPTY);
    dialog.SetColours(background, frame, 0, red, white);
    dialog.SetCaption("X", 2);
    COLORREF before = dialog.bevelColours[4];
    dialog.SetColours(background, frame, 0, RGB(0, 0, 204), white);
    EXPECT_EQ(before, dialog.bevelColours[4]);
    // Ties the kept value to the red fill; the comparison above would also hold for two values
    // that were never computed.
    EXPECT_EQ(RGB(0xBB, 0, 0), before);
}

TEST(FlatDialog, LongCaptionIsClippedAtTheBarsRightEdge)
{
    ShownDialog shown(1, white, std::string(200, 'W'));
    uitest::Capture pixels(shown.dialog);
    RECT c = shown.Caption();
    EXPECT_EQ(frame, pixels.At(c.right, (c.top + c.bottom) / 2));
    // Just one pixel wide: the bar ends where the right frame line begins, so white here would be
    // text running over the frame.
    RECT beyond = {c.right, c.top, pixels.Width(), c.bottom};
    EXPECT_EQ(0, pixels.Count(white, beyond));
}

TEST(FlatDialog, StaticControlsGetTheTextColourAndTheHollowBrush)
{
    ShownDialog shown(1, white);
    HWND label = ::CreateWindowExA(0, "STATIC", "x", WS_CHILD | WS_VISIBLE, 5, 40, 50, 12, shown.dialog, nullptr,
                                   nullptr, nullptr);
    // A read-only edit asks for its colours with WM_CTLCOLORSTATIC, as a label does, so the dialog
    // has to tell the two apart by the control's handle.
    HWND edit = ::CreateWindowExA(0, "EDIT", "x", WS_CHILD | WS_VISIBLE | ES_READONLY, 5, 60, 50, 12, shown.dialog,
                                  nullptr, nullptr, nullptr);
    HDC dc = ::GetDC(label);
    shown.dialog.textColour = RGB(1, 2, 3);
    auto brush = reinterpret_cast<HBRUSH>(::SendMessageA(shown.dialog, WM_CTLCOLORSTATIC,
                                                         reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label)));
    // The hollow brush paints nothing, so what lies behind the label stays visible.
    EXPECT_EQ(::GetStockObject(NULL_BRUSH), brush);
    EXPECT_EQ(RGB(1, 2, 3), ::GetTextColor(dc));
    EXPECT_EQ(background, ::GetBkColor(dc));
    brush = reinterpret_cast<HBRUSH>(::SendMessageA(shown.dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                    reinterpret_cast<LPARAM>(edit)));
    EXPECT_EQ(shown.dialog.backgroundBrush.Get(), brush);
    // The device context still holds the label's text colour from the first message, so grey
    // proves that the second one set its own.
    EXPECT_EQ(::GetSysColor(COLOR_GRAYTEXT), ::GetTextColor(dc));
    ::ReleaseDC(label, dc);
}

TEST(FlatDialog, BackgroundUnderAChildIsRepaintedOnRequest)
{
    ShownDialog shown(1, white);
    HDC dc = ::GetWindowDC(shown.dialog);
    RECT spot = {30, 50, 60, 70};
    ::FillRect(dc, &spot, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    ::ReleaseDC(shown.dialog, dc);
    RECT screen = spot;
    shown.dialog.ClientToScreen(&screen);
    // PaintBackgroundUnder takes screen coordinates. With the dialog at 40,40 the spot becomes
    // {70, 90, 100, 110} and its left half {70, 90, 85, 110}, which is x 30 to 44 in the dialog.
    // Hence 35 is repainted below and 50 stays black.
    RECT half = {screen.left, screen.top, screen.left + 15, screen.bottom};
    shown.dialog.PaintBackgroundUnder(half);
    uitest::Capture pixels(shown.dialog);
    EXPECT_EQ(background, pixels.At(35, 60));
    EXPECT_EQ(RGB(0, 0, 0), pixels.At(50, 60)) << "only the given rectangle is repainted";
}

TEST(FlatDialog, PressOnTheBackgroundDragsTheTopWindow)
{
    ShownDialog shown(1, white);
    HWND child = ::CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 40, 60, 30, shown.dialog, nullptr,
                                   nullptr, nullptr);
    // Created as a window of its own, then given WS_CHILD before SetParent, so that the chain
    // upwards is inner, static control, shown dialog.
    CFlatDialog inner(IDD_TEST_PLAIN);
    ASSERT_TRUE(inner.Create(shown.dialog));
    ::SetWindowLongA(inner, GWL_STYLE, static_cast<LONG>((inner.GetStyle() & ~WS_POPUP) | WS_CHILD));
    ::SetParent(inner, child);
    MSG stale;
    // Empties the queue of earlier presses, so each case below reads the message it caused itself.
    while (::PeekMessageA(&stale, nullptr, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_REMOVE)) {
    }
    struct Case {
        HWND pressed;
        LPARAM point;
    } cases[] = {{shown.dialog, MAKELPARAM(30, 5)}, {inner, MAKELPARAM(7, 9)}};
    for (const Case& c : cases) {
        ::SendMessageA(c.pressed, WM_LBUTTONDOWN, MK_LBUTTON, c.point);
        MSG posted = {};
        // Finds the message only if it was posted rather than sent. Taking it out of the queue
        // also keeps the system from starting its move loop, which would wait for mouse input.
        ASSERT_TRUE(::PeekMessageA(&posted, nullptr, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_REMOVE));
        EXPECT_EQ(shown.dialog.GetSafeHwnd(), posted.hwnd) << "the walk ends at the window without WS_CHILD";
        EXPECT_EQ(static_cast<WPARAM>(HTCAPTION), posted.wParam);
        EXPECT_EQ(c.point, posted.lParam);
    }
}

}
