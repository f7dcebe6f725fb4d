// The flat message box: buttons by type, sizes, Enter and Escape, the default button, growth
// with the text, and the settings per module.
#include "FlatMessageBox.h"
#include "Thread.h"
#include "UiTestResources.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The look the main dialog gives its boxes.
MessageBoxSettings ProgramSettings()
{
    MessageBoxSettings settings;
    settings.buttonIcon = IDI_TEST_BUTTON_FACE;
    settings.background = 0xF7F7F7;
    settings.textColour = 0x000000;
    settings.frameColour = 0x787878;
    settings.captionFill = 204;
    settings.captionTextColour = 0xFFFFFF;
    // Labels are indexed by button id minus one: 5 belongs to IDYES (6) and 6 to IDNO (7). A
    // yes/no box therefore reads Reboot and Cancel but still returns IDYES or IDNO.
    settings.labels[5] = L"&Reboot";
    settings.labels[6] = L"&Cancel";
    return settings;
}

// Settings stored for the null module outlive a single test, so each test starts from the
// program's look and TearDown puts the defaults back.
class FlatMessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override { SetMessageBoxSettings(nullptr, ProgramSettings()); }
    void TearDown() override { SetMessageBoxSettings(nullptr, MessageBoxSettings()); }
};

// Shows a box and, from inside its modal loop, looks at it once and then presses keys one per
// tick; a box still open after the last key is destroyed (the result is then -1).
struct BoxRun {
    std::function<void(HWND)> inspect;
    std::vector<WPARAM> keys;
    // One entry per key: true if the box was still there on the tick after that key.
    std::vector<bool> openAfterKey;
    HWND focusAtStart = nullptr;

    // FlatMessageBox does not return until the box is gone, so the timer action has to be armed
    // before the call. Its lambda runs inside the modal loop and returns true once it has nothing
    // left to do. With no keys, the first tick that finds the box inspects it and destroys it.
    int Show(const char* text, const char* caption, UINT type)
    {
        size_t step = 0;
        uitest::TimerAction act([&] {
            std::vector<HWND> boxes = uitest::ThreadDialogs();
            // No dialog before the first key means the box is not up yet, so the action keeps
            // waiting. After a key it means that the key closed the box, and the action is
            // finished.
            if (boxes.empty())
                return step > 0;
            HWND box = boxes.front();
            if (step == 0) {
                focusAtStart = ::GetFocus();
                if (inspect)
                    inspect(box);
            } else {
                openAfterKey.push_back(true);
            }
            if (step < keys.size()) {
                // Keys are posted to the focused window so that they pass through the modal loop
                // like typed ones. If no window of this thread has the focus, the box itself gets
                // them.
                HWND focus = ::GetFocus() ? ::GetFocus() : box;
                ::PostMessageA(focus, WM_KEYDOWN, keys[step], 0);
                ::PostMessageA(focus, WM_KEYUP, keys[step], 0);
                ++step;
                return false;
            }
            ::DestroyWindow(box);
            return true;
        });
        int result = FlatMessageBox(nullptr, text, caption, type);
        // A key that closed the box added no entry, so the rest is filled with false. With Escape
        // ignored and Enter accepted, the second tick adds true, the third finds no box, and the
        // result is {true, false}.
        openAfterKey.resize(keys.size(), false);
        return result;
    }
};

std::string Text(HWND window)
{
    // Text of more than 63 characters is cut to fit, which is enough for the labels and messages
    // compared here.
    char text[64] = {};
    ::GetWindowTextA(window, text, sizeof(text));
    return text;
}

// The conversion depends on the box's font, so the box must still exist. With the corner at 0, 0
// the mapped right and bottom are the width and height in pixels.
SIZE DialogUnits(HWND box, int width, int height)
{
    RECT rect = {0, 0, width, height};
    ::MapDialogRect(box, &rect);
    return {rect.right, rect.bottom};
}

struct TypeCase {
    UINT type;
    // Expected button ids from left to right; width is in dialog units.
    std::vector<int> ids;
    short width;
};

class ButtonSets : public FlatMessageBoxTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(ButtonSets, ButtonsAndBoxSizeFollowTheType)
{
    const TypeCase c = GetParam();
    short width = 0, height = 0;
    std::vector<MessageBoxItem> items = LayOutMessageBox(c.type, true, ProgramSettings(), nullptr, &width, &height);
    std::vector<int> ids;
    // Buttons start at 20 and advance by 76, which is 66 for the button and 10 for the gap. With a
    // right margin of 20 the width is 30 + 76 * n: 106, 182 and 258 for one, two and three
    // buttons. Without buttons just the two margins remain, 40.
    short x = 20;
    for (const MessageBoxItem& item : items) {
        // 0x0080 is the predefined atom of the button class in dialog templates; statics are
        // skipped.
        if (item.classAtom != 0x0080)
            continue;
        ids.push_back(item.id);
        EXPECT_EQ(x, item.x);
        EXPECT_EQ(42, item.y);
        EXPECT_EQ(66, item.cx);
        EXPECT_EQ(12, item.cy);
        // The id has already been added, so a size of 1 means the first button. None of the types
        // listed asks for another default, so the first one must carry the default style.
        EXPECT_EQ(static_cast<DWORD>(0x50014000 | (ids.size() == 1 ? BS_DEFPUSHBUTTON : 0)), item.style);
        x = static_cast<short>(x + 76);
    }
    EXPECT_EQ(c.ids, ids);
    EXPECT_EQ(c.width, width);
    // Without a button row the box is lower by 12, the height of one button.
    EXPECT_EQ(c.ids.empty() ? 56 : 68, height);
    // The message static comes after the buttons and is present even when there are none, so
    // back() is valid for type 7 too.
    const MessageBoxItem& message = items.back();
    EXPECT_EQ(255, message.id);
    EXPECT_EQ(20, message.x);
    EXPECT_EQ(28, message.y);
    EXPECT_EQ(width - 40, message.cx);
    // The layout is not given the text, so the message starts with no height.
    EXPECT_EQ(0, message.cy);
    EXPECT_EQ(0x5000008Cu, message.style);
}

// The last two rows are types outside the usual MB_ values: 15 gives the single OK button, while 7
// gives no button at all.
INSTANTIATE_TEST_SUITE_P(FlatMessageBox, ButtonSets,
                         ::testing::Values(TypeCase{MB_OK, {1}, 106}, TypeCase{MB_OKCANCEL, {1, 2}, 182},
                                           TypeCase{MB_ABORTRETRYIGNORE, {3, 4, 5}, 258},
                                           TypeCase{MB_YESNOCANCEL, {6, 7, 2}, 258}, TypeCase{MB_YESNO, {6, 7}, 182},
                                           TypeCase{MB_RETRYCANCEL, {4, 2}, 182}, TypeCase{15, {1}, 106},
                                           TypeCase{7, {}, 40}));

// A default index past the last button falls back to the first one: MB_OK with MB_DEFBUTTON2 gives
// 1, and MB_YESNO with MB_DEFBUTTON3 gives 6. Exactly one button may carry the default style.
TEST_F(FlatMessageBoxTest, DefaultButtonRules)
{
    struct Case {
        UINT type;
        int defaultId;
    } cases[] = {{MB_YESNO, 6}, {MB_YESNO | MB_DEFBUTTON2, 7}, {MB_OK | MB_DEFBUTTON2, 1},
                 {MB_YESNOCANCEL | MB_DEFBUTTON3, 2}, {MB_YESNO | MB_DEFBUTTON3, 6}};
    for (const Case& c : cases) {
        std::vector<MessageBoxItem> buttons = ChooseMessageBoxButtons(c.type, ProgramSettings(), nullptr);
        int defaults = 0;
        for (const MessageBoxItem& button : buttons) {
            if (button.style & BS_DEFPUSHBUTTON) {
                ++defaults;
                EXPECT_EQ(c.defaultId, button.id) << std::hex << c.type;
            }
        }
        EXPECT_EQ(1, defaults) << std::hex << c.type;
    }
}

TEST_F(FlatMessageBoxTest, TemplateHeaderInMemory)
{
    short width = 0, height = 0;
    std::vector<MessageBoxItem> items = LayOutMessageBox(MB_YESNO, true, ProgramSettings(), nullptr, &width, &height);
    std::vector<DWORD> block = BuildMessageBoxTemplate(L"Reboot nedeed", width, height, items);
    // The same memory is read as 16-bit words because the extended template mixes both sizes.
    // block[3] covers words 6 and 7, the style; word 8 is the item count, and words 11 and 12 are
    // the width and height.
    const auto* words = reinterpret_cast<const WORD*>(block.data());
    EXPECT_EQ(1, words[0]);
    EXPECT_EQ(0xFFFF, words[1]);
    EXPECT_EQ(0x90000040u, block[3]);
    EXPECT_EQ(3, words[8]) << "two buttons and the message static";
    EXPECT_EQ(182, words[11]);
    EXPECT_EQ(68, words[12]);
    // Zero in these two words means no menu and the standard dialog class.
    EXPECT_EQ(0, words[13]);
    EXPECT_EQ(0, words[14]);
    EXPECT_EQ(std::wstring(L"Reboot nedeed"), std::wstring(reinterpret_cast<const wchar_t*>(&words[15])));
    // The title starts at word 15 and takes 13 characters plus its terminator, 14 words, so the
    // font data follows directly. Point size and weight come first, then one word for italic and
    // character set, then the face name.
    const WORD* font = &words[15 + 14];
    EXPECT_EQ(8, font[0]);
    EXPECT_EQ(400, font[1]);
    EXPECT_EQ(std::wstring(L"Tahoma"), std::wstring(reinterpret_cast<const wchar_t*>(&font[3])));
}

struct SizeCase {
    UINT type;
    int width;
};

class BoxSizes : public FlatMessageBoxTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(BoxSizes, EmptyTextGivesTheTemplateSize)
{
    SIZE expected = {}, actual = {};
    BoxRun run;
    // The expected size is worked out here because the box is gone once Show returns.
    run.inspect = [&](HWND box) {
        expected = DialogUnits(box, GetParam().width, 68);
        RECT rect = {};
        ::GetWindowRect(box, &rect);
        actual = {rect.right - rect.left, rect.bottom - rect.top};
    };
    run.Show("", "Sizes", GetParam().type);
    EXPECT_EQ(expected.cx, actual.cx);
    EXPECT_EQ(expected.cy, actual.cy);
    // If inspect had not run, both sizes would be zero and the two checks above would still pass;
    // this one would fail.
    EXPECT_GT(actual.cx, GetParam().width) << "dialog units are larger than pixels";
}

INSTANTIATE_TEST_SUITE_P(FlatMessageBox, BoxSizes,
                         ::testing::Values(SizeCase{MB_OK, 106}, SizeCase{MB_YESNO, 182},
                                           SizeCase{MB_ABORTRETRYIGNORE, 258}));

TEST_F(FlatMessageBoxTest, RestartQuestionReturnsRebootOnEnterAtOnce)
{
    std::string yes, no;
    HWND focusedButton = nullptr;
    BoxRun run;
    run.keys = {VK_RETURN};
    run.inspect = [&](HWND box) {
        yes = Text(::GetDlgItem(box, IDYES));
        no = Text(::GetDlgItem(box, IDNO));
        // The handle is taken while the box lives and later compared as a plain value with the
        // focus seen on the first tick.
        focusedButton = ::GetDlgItem(box, IDYES);
        uitest::Capture(box).Save("message-box-restart");
    };
    EXPECT_EQ(IDYES, run.Show("Some files will be removed when Windows restarts.\nRestart now?", "Reboot nedeed",
                              MB_YESNO));
    EXPECT_EQ("&Reboot", yes);
    EXPECT_EQ("&Cancel", no);
    EXPECT_EQ(focusedButton, run.focusAtStart);
}

// The whole run happens on the worker because GetFocus sees just the calling thread's focus. The
// box's result travels back as the thread's exit code.
UINT AskOnThisThread(LPVOID)
{
    BoxRun run;
    run.keys = {VK_RETURN};
    return static_cast<UINT>(run.Show("Restart now?", "Reboot nedeed", MB_YESNO));
}

TEST_F(FlatMessageBoxTest, BoxRunsOnAWorkerThread)
{
    auto worker = BeginThread(&AskOnThisThread, nullptr);
    ASSERT_NE(nullptr, worker);
    // The time limit turns a box that does not close into a failure instead of a hang, and the
    // exit code is read after the thread has ended.
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(worker->Handle(), 10000));
    DWORD answer = 0;
    ::GetExitCodeThread(worker->Handle(), &answer);
    EXPECT_EQ(static_cast<DWORD>(IDYES), answer);
}

TEST_F(FlatMessageBoxTest, EscapeDoesNothingWithoutACancelButton)
{
    struct Case {
        UINT type;
        int enterResult;
    } cases[] = {{MB_YESNO, IDYES}, {MB_OK, IDOK}};
    for (const Case& c : cases) {
        BoxRun run;
        // Enter follows Escape so that the box ends by itself; its result shows that Escape had
        // not already ended it. The two types cover a box with and without IDOK.
        run.keys = {VK_ESCAPE, VK_RETURN};
        EXPECT_EQ(c.enterResult, run.Show("Escape", "ERROR", c.type)) << c.type;
        EXPECT_TRUE(run.openAfterKey[0]) << "Escape closed a box of type " << c.type;
    }
}

TEST_F(FlatMessageBoxTest, EscapeCancelsWhenThereIsACancelButton)
{
    BoxRun run;
    // If Escape were ignored, the next tick would destroy the box and the result would be -1, not
    // IDCANCEL.
    run.keys = {VK_ESCAPE};
    EXPECT_EQ(IDCANCEL, run.Show("Escape", "Question", MB_OKCANCEL));
}

TEST_F(FlatMessageBoxTest, FocusedButtonBecomesTheDefault)
{
    BoxRun run;
    run.keys = {VK_RETURN};
    // The type makes Yes the default, so IDNO shows that Enter follows the focus and not the style
    // set at creation.
    run.inspect = [](HWND box) { ::SetFocus(::GetDlgItem(box, IDNO)); };
    EXPECT_EQ(IDNO, run.Show("Focus", "Question", MB_YESNO));
}

TEST_F(FlatMessageBoxTest, SecondButtonAsDefault)
{
    BoxRun run;
    run.keys = {VK_RETURN};
    EXPECT_EQ(IDNO, run.Show("Default", "Question", MB_YESNO | MB_DEFBUTTON2));
}

TEST_F(FlatMessageBoxTest, ErrorBoxShowsItsTextAndOneButton)
{
    std::string label, message;
    int buttons = 0;
    BoxRun run;
    run.keys = {VK_RETURN};
    run.inspect = [&](HWND box) {
        label = Text(::GetDlgItem(box, IDOK));
        message = Text(::GetDlgItem(box, 255));
        // Ids 1 to 7 run from IDOK to IDNO, so an extra standard button of any kind would raise
        // the count.
        for (int id = 1; id <= 7; ++id)
            buttons += ::GetDlgItem(box, id) != nullptr;
        uitest::Capture pixels(box);
        pixels.Save("message-box-error");
        EXPECT_EQ(RGB(0x78, 0x78, 0x78), pixels.At(0, pixels.Height() / 2)) << "frame line";
        // Row 1 lies just inside the frame line. The colour expected there is lighter than the
        // plain fill of RGB(204, 0, 0) because of the bevel.
        EXPECT_EQ(RGB(0xE6, 0x85, 0x85), pixels.At(pixels.Width() / 2, 1)) << "bevelled caption bar";
        EXPECT_EQ(RGB(0xF7, 0xF7, 0xF7), pixels.At(3, pixels.Height() - 3)) << "background";
    };
    RECT placed = {};
    // The init-capture copies the earlier function before the assignment replaces it. Captured by
    // reference, the new lambda would call itself without end.
    run.inspect = [&, inspect = run.inspect](HWND box) {
        inspect(box);
        ::GetWindowRect(box, &placed);
    };
    EXPECT_EQ(IDOK, run.Show("Couldn't load configuration file", "ERROR", MB_OK));
    RECT work = {};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // Left plus right is twice the centre, so a difference of 2 allows the box to be one pixel
    // off, which rounding can cause.
    EXPECT_LE(std::abs((placed.left + placed.right) - (work.left + work.right)), 2) << "centred across";
    EXPECT_LE(std::abs((placed.top + placed.bottom) - (work.top + work.bottom)), 2) << "centred down";
    // The program's settings leave this label alone, so the built-in text shows.
    EXPECT_EQ("&Ok", label);
    EXPECT_EQ("Couldn't load configuration file", message);
    EXPECT_EQ(1, buttons);
}

HWND FindPicture(HWND box)
{
    for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        // The mask leaves the static's type and drops the other style bits, so the picture is
        // found without knowing its id.
        if ((::GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP)
            return child;
    }
    return nullptr;
}

TEST_F(FlatMessageBoxTest, PictureOnlyInABoxWithoutCaption)
{
    MessageBoxSettings settings = ProgramSettings();
    settings.picture = IDB_TEST_PICTURE;
    // This replaces what SetUp stored; TearDown clears it again.
    SetMessageBoxSettings(nullptr, settings);
    struct Case {
        const char* caption;
        bool picture;
    } cases[] = {{nullptr, true}, {"With caption", false}};
    for (const Case& c : cases) {
        HWND picture = nullptr;
        // Stays null when no picture is found, so one expected flag serves both checks.
        HANDLE image = nullptr;
        BoxRun run;
        run.keys = {VK_RETURN};
        run.inspect = [&](HWND box) {
            picture = FindPicture(box);
            if (picture)
                image = reinterpret_cast<HANDLE>(::SendMessageA(picture, STM_GETIMAGE, IMAGE_BITMAP, 0));
        };
        EXPECT_EQ(IDOK, run.Show("Picture", c.caption, MB_OK));
        EXPECT_EQ(c.picture, picture != nullptr) << (c.caption ? c.caption : "no caption");
        EXPECT_EQ(c.picture, image != nullptr) << "the bitmap comes from the box's module";
    }
}

// The box's size and the first and last buttons' span, in pixels.
struct Layout {
    RECT box = {};
    RECT buttons = {};
    int lineHeight = 0;
};

Layout Measure(const char* text, UINT type)
{
    Layout layout;
    BoxRun run;
    run.keys = {VK_RETURN};
    run.inspect = [&](HWND box) {
        ::GetWindowRect(box, &layout.box);
        RECT first = {}, last = {};
        HWND button = ::GetDlgItem(box, IDOK);
        ::GetWindowRect(button, &first);
        ::GetWindowRect(type == MB_OKCANCEL ? ::GetDlgItem(box, IDCANCEL) : button, &last);
        layout.buttons = {first.left, first.top, last.right, last.bottom};
        HWND message = ::GetDlgItem(box, 255);
        HDC dc = ::GetDC(message);
        // A fresh device context holds the system font, so the message's own font must be selected
        // before its line height is read.
        HGDIOBJ previous = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(message, WM_GETFONT, 0, 0)));
        TEXTMETRICA metrics = {};
        ::GetTextMetricsA(dc, &metrics);
        layout.lineHeight = metrics.tmHeight;
        ::SelectObject(dc, previous);
        ::ReleaseDC(message, dc);
        if (std::string(text).size() > 60)
            uitest::Capture(box).Save("message-box-wide");
    };
    run.Show(text, "Growth", type);
    return layout;
}

TEST_F(FlatMessageBoxTest, EveryLineGrowsTheBoxByItsHeight)
{
    Layout one = Measure("one", MB_OK);
    Layout three = Measure("one\ntwo\nthree", MB_OK);
    int grown = (three.box.bottom - three.box.top) - (one.box.bottom - one.box.top);
    // Three lines are two more than one, so the box must grow by exactly twice the font height.
    EXPECT_EQ(2 * one.lineHeight, grown);
    EXPECT_EQ(grown, (three.buttons.top - three.box.top) - (one.buttons.top - one.box.top))
        << "the buttons move down with the text";
    EXPECT_EQ(one.box.right - one.box.left, three.box.right - three.box.left);
}

TEST_F(FlatMessageBoxTest, WideLineWidensTheBoxAndKeepsTheButtonsCentred)
{
    for (UINT type : {static_cast<UINT>(MB_OK), static_cast<UINT>(MB_OKCANCEL)}) {
        Layout narrow = Measure("short", type);
        Layout wide = Measure("A line of text much wider than the box it is shown in, so the box must grow", type);
        EXPECT_GT(wide.box.right - wide.box.left, narrow.box.right - narrow.box.left + 100);
        int boxCentre = (wide.box.left + wide.box.right) / 2;
        int buttonsCentre = (wide.buttons.left + wide.buttons.right) / 2;
        // Each centre is halved in whole pixels, so they may differ by one without the buttons
        // being off centre.
        EXPECT_LE(std::abs(boxCentre - buttonsCentre), 1) << type;
        EXPECT_EQ(narrow.box.bottom - narrow.box.top, wide.box.bottom - wide.box.top) << "one line either way";
    }
}

TEST_F(FlatMessageBoxTest, SettingsPerModuleWithEmptyLabelsReplaced)
{
    MessageBoxSettings settings = ProgramSettings();
    // An empty label is replaced by the built-in text for that button. Label 6 thus becomes No and
    // does not keep the program's Cancel, while label 5 is left as set.
    settings.labels[0] = L"";
    settings.labels[6] = L"";
    SetMessageBoxSettings(nullptr, settings);
    MessageBoxSettings stored = GetMessageBoxSettings(nullptr);
    EXPECT_EQ(std::wstring(L"&Ok"), stored.labels[0]);
    EXPECT_EQ(std::wstring(L"&No"), stored.labels[6]);
    EXPECT_EQ(std::wstring(L"&Reboot"), stored.labels[5]);
    EXPECT_EQ(IDI_TEST_BUTTON_FACE, stored.buttonIcon);
    EXPECT_EQ(0xF7F7F7, stored.background);

    // A fresh object shows the defaults, whatever has been stored for the module.
    MessageBoxSettings defaults;
    EXPECT_EQ(0, defaults.buttonIcon);
    EXPECT_EQ(0xFFFFFF, defaults.background);
    EXPECT_EQ(0x0000FF, defaults.captionFill);
    EXPECT_EQ(std::wstring(L"&Ignore"), defaults.labels[4]);
}

TEST_F(FlatMessageBoxTest, TimerCallbackRunsWhileTheBoxIsOpen)
{
    // The callback lambda captures nothing, so its count lives in a static and is reset for
    // repeated runs in one process.
    static int ticks = 0;
    ticks = 0;
    MessageBoxCustom custom;
    custom.timerInterval = 20;
    // Each tick adds 7, so the third reaches 21 and ends the box. This also proves that the user
    // value reaches the callback.
    custom.userValue = 7;
    custom.timerCallback = [](CFlatMessageBox* box, LPARAM value) {
        ticks += static_cast<int>(value);
        if (ticks >= 21)
            box->EndDialog(IDIGNORE);
    };
    // An MB_OK box has no Ignore button, so this result can come just from the callback. A total
    // of exactly 21 shows that no tick was counted after EndDialog.
    EXPECT_EQ(IDIGNORE, FlatMessageBox(nullptr, "Timer", "Timer", MB_OK, &custom));
    EXPECT_EQ(21, ticks);
}

}
