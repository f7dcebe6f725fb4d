// The transparent label: no remnant of a longer text, line breaks, regular weight, the
// dialog's background through it, icons left to the standard static.
#include "FlatDialog.h"
#include "FlatLabel.h"
#include "UiTestResources.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Checks CFlatLabel in a real dialog, partly through the label's own fields and partly through
// captured pixels. Each test builds a Shown, which creates and shows a LabelDialog and pumps
// messages, then changes a text or style and lets the label repaint before it reads anything. Text
// is recognised by the COLOR_BTNTEXT system colour and empty space by the background colour below,
// so counts hold only while the dialog is painted in exactly these colours.
constexpr COLORREF background = RGB(0xF7, 0xF7, 0xF7);

class LabelDialog : public CFlatDialog {
public:
    LabelDialog() : CFlatDialog(IDD_TEST_LABELS)
    {
        // Set in the constructor, before Create makes the window, so the very first painting uses
        // them.
        SetColours(background, RGB(0x78, 0x78, 0x78), 0, RGB(204, 0, 0), RGB(255, 255, 255));
    }
    CFlatLabel first;
    CFlatLabel second;
    CFlatLabel lines;
    CFlatLabel icon;

protected:
    void DoDataExchange(CDataExchange* exchange) override
    {
        DDX_Control(exchange, IDC_TEST_LABEL_A, first);
        DDX_Control(exchange, IDC_TEST_LABEL_B, second);
        DDX_Control(exchange, IDC_TEST_LABEL_LINES, lines);
        DDX_Control(exchange, IDC_TEST_ICON_A, icon);
    }
    BOOL OnInitDialog() override
    {
        CFlatDialog::OnInitDialog();
        ::SetWindowPos(hwnd, HWND_TOP, 80, 80, 0, 0, SWP_NOSIZE);
        return TRUE;
    }
};

struct Shown {
    LabelDialog dialog;
    Shown()
    {
        // EXPECT rather than ASSERT, because the fatal macros return from the function and cannot
        // be used in a constructor. A failed creation is recorded and the test body still runs.
        EXPECT_TRUE(dialog.Create());
        ::ShowWindow(dialog, SW_SHOW);
        uitest::Pump();
    }
    // The result goes straight into Count, Area and RowsWith, so it has to be in the coordinates
    // of a capture of the dialog.
    RECT Area(HWND control) const { return uitest::ChildArea(dialog, control); }
};

TEST(FlatLabel, KeepsTheDialogFontAtRegularWeight)
{
    Shown shown;
    LOGFONTA dialogFont = {};
    ASSERT_TRUE(CFont::Describe(reinterpret_cast<HFONT>(shown.dialog.SendMessage(WM_GETFONT)), &dialogFont));
    LOGFONTA labelFont = {};
    ASSERT_TRUE(CFont::Describe(shown.dialog.first.GetFont(), &labelFont));
    // The label reports its own font object, not the dialog's. The checks around this one show
    // that it copies face and height and differs in being held at FW_NORMAL.
    EXPECT_EQ(shown.dialog.first.labelFont.Get(), shown.dialog.first.GetFont());
    EXPECT_STREQ(dialogFont.lfFaceName, labelFont.lfFaceName);
    EXPECT_EQ(dialogFont.lfHeight, labelFont.lfHeight);
    EXPECT_EQ(FW_NORMAL, labelFont.lfWeight);
    EXPECT_EQ(shown.dialog.first.faceName, std::string(dialogFont.lfFaceName));
}

TEST(FlatLabel, ShorterTextLeavesNoRemnantOfTheLongerOne)
{
    Shown shown;
    shown.dialog.first.SetWindowText("Removing registry values of version 1.2.3.4 ... please wait");
    // The second label shows the final text from the start and serves as the reference for the
    // comparison at the end.
    shown.dialog.second.SetWindowText("Done");
    uitest::Pump();
    uitest::Capture before(shown.dialog);
    RECT first = shown.Area(shown.dialog.first);
    RECT second = shown.Area(shown.dialog.second);
    // Starts 60 pixels in, to the right of where "Done" ends, so text colour found here later can
    // only be left over from the long text. The count below proves the long text got this far;
    // without it the zero expected afterwards would mean nothing.
    RECT tail = {first.left + 60, first.top, first.right, first.bottom};
    ASSERT_GT(before.Count(::GetSysColor(COLOR_BTNTEXT), tail), 10) << "the long text reaches the tail";
    shown.dialog.first.SetWindowText("Done");
    uitest::Pump();
    uitest::Capture after(shown.dialog);
    after.Save("flat-label-replaced");
    EXPECT_EQ(0, after.Count(::GetSysColor(COLOR_BTNTEXT), tail));
    // Comparing every pixel with the reference also catches leftovers in blended colours, which
    // the count of pure text colour misses. Both labels need the same size for this.
    EXPECT_EQ(after.Area(second), after.Area(first));
}

TEST(FlatLabel, TextIsDrawnOverTheDialogBackground)
{
    Shown shown;
    shown.dialog.first.SetWindowText("Current status:");
    uitest::Pump();
    uitest::Capture pixels(shown.dialog);
    RECT area = shown.Area(shown.dialog.first);
    int total = (area.right - area.left) * (area.bottom - area.top);
    int text = pixels.Count(::GetSysColor(COLOR_BTNTEXT), area);
    int plain = pixels.Count(background, area);
    EXPECT_GT(text, 10);
    // A label that filled itself with another colour would leave almost no pixels of the dialog's
    // background, while a short text covers well under half of the area.
    EXPECT_GT(plain, total / 2) << "no background of the label's own";
}

TEST(FlatLabel, LineBreakStartsASecondLine)
{
    Shown shown;
    shown.dialog.lines.SetWindowText("CORVANTIS UNINSTALL TOOL\r\nREMOVES EVERY VERSION");
    uitest::Pump();
    uitest::Capture pixels(shown.dialog);
    pixels.Save("flat-label-lines");
    RECT area = shown.Area(shown.dialog.lines);
    std::vector<int> rows = pixels.RowsWith(::GetSysColor(COLOR_BTNTEXT), area);
    ASSERT_FALSE(rows.empty());
    int bands = 1;
    // A new band starts wherever the next inked row is not directly below the last one. Rows 5, 6,
    // 7, 20, 21 give two bands, as only the step from 7 to 20 exceeds one.
    for (size_t i = 1; i < rows.size(); ++i)
        bands += rows[i] > rows[i - 1] + 1;
    // Capitals only: no dots or descenders that would make bands of their own.
    EXPECT_EQ(2, bands) << "two lines of text separated by blank rows";
    TEXTMETRICA metrics = {};
    HDC dc = ::GetDC(shown.dialog.lines);
    // A fresh DC carries the system font, so the label's font must be selected before measuring.
    // The previous object goes back before the DC is released.
    HGDIOBJ previous = ::SelectObject(dc, shown.dialog.lines.labelFont.Get());
    ::GetTextMetricsA(dc, &metrics);
    ::SelectObject(dc, previous);
    ::ReleaseDC(shown.dialog.lines, dc);
    // The ink of one line of capitals is lower than tmHeight, so a span this large needs a second
    // line at least one line height further down.
    EXPECT_GE(rows.back() - rows.front(), metrics.tmHeight);
}

TEST(FlatLabel, LongLineWrapsWithinTheLabel)
{
    Shown shown;
    // Three long words with blanks between them, so the text can be broken without splitting a
    // word.
    shown.dialog.lines.SetWindowText(std::string(40, 'x') + " " + std::string(40, 'y') + " " + std::string(40, 'z'));
    uitest::Pump();
    uitest::Capture pixels(shown.dialog);
    RECT area = shown.Area(shown.dialog.lines);
    std::vector<int> rows = pixels.RowsWith(::GetSysColor(COLOR_BTNTEXT), area);
    // No ink at all counts as zero bands, so an empty label fails instead of passing as one line.
    int bands = rows.empty() ? 0 : 1;
    for (size_t i = 1; i < rows.size(); ++i)
        bands += rows[i] > rows[i - 1] + 1;
    EXPECT_GE(bands, 2);
}

// One static style with the DT_ alignment and the choice of painting that the label should derive
// from it.
struct StyleCase {
    DWORD style;
    UINT alignment;
    BOOL standardPaint;
};

class AnalyzeStyle : public ::testing::TestWithParam<StyleCase> {};

TEST_P(AnalyzeStyle, AlignmentAndPaintingFollowTheStaticType)
{
    Shown shown;
    CFlatLabel& label = shown.dialog.second;
    ::SetWindowLongA(label, GWL_STYLE, static_cast<LONG>(WS_CHILD | WS_VISIBLE | GetParam().style));
    // Changing the style bits does not repaint the window. Invalidate and UpdateWindow force a
    // paint at once, so the fields below are read after the label has painted with the new style.
    label.Invalidate();
    label.UpdateWindow();
    EXPECT_EQ(GetParam().alignment, label.alignment);
    EXPECT_EQ(GetParam().standardPaint, label.standardPaint);
}

// The static types are numbers, not flags. The expected alignment follows their two lowest bits:
// SS_USERITEM is 0xA, which contains 2, and reads as right, SS_GRAYFRAME is 8 and reads as left,
// and SS_ICON is 3 and also reads as right. SS_CENTERIMAGE is a separate flag that adds
// DT_VCENTER.
INSTANTIATE_TEST_SUITE_P(FlatLabel, AnalyzeStyle,
                         ::testing::Values(StyleCase{SS_LEFT, DT_LEFT, FALSE}, StyleCase{SS_CENTER, DT_CENTER, FALSE},
                                           StyleCase{SS_RIGHT, DT_RIGHT, FALSE},
                                           StyleCase{SS_LEFT | SS_CENTERIMAGE, DT_LEFT | DT_VCENTER, FALSE},
                                           StyleCase{SS_GRAYFRAME, DT_LEFT, FALSE},
                                           StyleCase{SS_USERITEM, DT_RIGHT, FALSE}, StyleCase{SS_ICON, DT_RIGHT, TRUE},
                                           StyleCase{SS_SIMPLE, DT_RIGHT, TRUE},
                                           StyleCase{SS_LEFTNOWORDWRAP, DT_LEFT, TRUE},
                                           StyleCase{SS_BITMAP, DT_RIGHT, TRUE}));

TEST(FlatLabel, RightToLeftExtendedStyleIsNotConsidered)
{
    Shown shown;
    CFlatLabel& label = shown.dialog.second;
    ::SetWindowLongA(label, GWL_EXSTYLE, static_cast<LONG>(label.GetExStyle() | WS_EX_RIGHT));
    label.SetWindowText("Footer");
    uitest::Pump();
    EXPECT_EQ(static_cast<UINT>(DT_LEFT), label.alignment);
    uitest::Capture pixels(shown.dialog);
    RECT area = shown.Area(label);
    RECT leftHalf = {area.left, area.top, (area.left + area.right) / 2, area.bottom};
    // Equal counts mean that no text pixel lies in the right half. The text must stay short enough
    // to fit in the left half.
    EXPECT_EQ(pixels.Count(::GetSysColor(COLOR_BTNTEXT), area), pixels.Count(::GetSysColor(COLOR_BTNTEXT), leftHalf));
}

TEST(FlatLabel, IconStaticIsPaintedTheStandardWay)
{
    Shown shown;
    uitest::Capture pixels(shown.dialog);
    pixels.Save("flat-label-icon");
    EXPECT_TRUE(shown.dialog.icon.standardPaint);
    RECT attached = shown.Area(shown.dialog.icon);
    // This icon static is not bound to a CFlatLabel, so it shows what the system draws by itself.
    RECT plain = shown.Area(shown.dialog.GetDlgItem(IDC_TEST_ICON_B));
    ASSERT_EQ(attached.right - attached.left, plain.right - plain.left);
    std::vector<COLORREF> picture = pixels.Area(plain);
    // Guards the comparison below: two areas with nothing but background would match as well.
    EXPECT_LT(std::count(picture.begin(), picture.end(), background), static_cast<long>(picture.size()))
        << "the plain icon static shows its icon";
    EXPECT_EQ(picture, pixels.Area(attached));
}

TEST(FlatLabel, DoubleClickBecomesAPress)
{
    Shown shown;
    MSG message = {shown.dialog.first, WM_LBUTTONDBLCLK, 0, 0, 0, {0, 0}};
    // FALSE lets the message go on to normal dispatch, now rewritten in place as a plain button
    // press.
    EXPECT_FALSE(shown.dialog.first.PreTranslateMessage(&message));
    EXPECT_EQ(static_cast<UINT>(WM_LBUTTONDOWN), message.message);
    MSG other = {shown.dialog.second, WM_LBUTTONDBLCLK, 0, 0, 0, {0, 0}};
    shown.dialog.first.PreTranslateMessage(&other);
    EXPECT_EQ(static_cast<UINT>(WM_LBUTTONDBLCLK), other.message) << "only messages addressed to the label";
}

}
