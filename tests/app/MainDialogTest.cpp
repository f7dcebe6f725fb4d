// The tool's window in the test program's own process: its controls, texts and colours, the
// rows of a run read back from the list, a second run, the load error, the restart question
// with both answers, and what a press, "&Close" and Esc do while a run is under way.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "BuildYear.h"
#include "EngineHarness.h"
#include "FlatLook.h"
#include "MainDialog.h"
#include "MessageBoxSettings.h"
#include "UiTestSupport.h"
#include "UninstallApp.h"
#include "resource.h"

using testsupport::ScratchKey;
using testsupport::Element;
using testsupport::Section;
using enginetest::StatusRow;
using enginetest::VersionRows;
using testsupport::Exists;
using testsupport::UniqueName;

namespace {

// Shared by all tests of the fixture, which sets its modulePath before each test and empties it
// afterwards.
CUninstallApp application;

const char kIdle[] = "Please press <<Uninstall>> to uninstall Corvantis";
// The texts are compared byte for byte, so the trailing blanks belong to the expected status line.
const char kWorking[] = "Performing uninstall ... please wait                             ";
const char kFinishedOk[] = "Uninstall finished successfully ... Press <Close> to exit";
const char kFinishedErrors[] = "Uninstall finished with errors... Press <Close> to exit";
// Boxes finds the question by this exact title. If the title differed in one character, the step
// that waits for the question would run into the tick limit.
const char kRebootTitle[] = "Reboot nedeed";
const char kRebootText[] =
    "In order to complete the uninstall process you must reboot your computer.\n"
    "Press <Reboot> to reboot now or <Cancel> if you plan to reboot later";
const int kTickLimit = 500;  // 20 s at the timer's 40 ms

std::string Text(HWND window)
{
    // The buffer starts empty, so a window without text, or a call that fails, gives an empty
    // string. Longer texts are cut at 1023 bytes. For windows of the same process Windows asks the
    // window itself, so controls answer with their text too.
    char text[1024] = "";
    ::GetWindowTextA(window, text, sizeof text);
    return text;
}

// What the enumeration callback needs and what it collects, passed through its single LPARAM.
struct Found {
    std::string title;
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectTitled(HWND window, LPARAM parameter)
{
    auto *found = reinterpret_cast<Found *>(parameter);
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    // The process is tested first, so windows of other programs are ruled out before their
    // visibility or title is looked at. The title must match completely.
    if (process == ::GetCurrentProcessId() && ::IsWindowVisible(window) && Text(window) == found->title)
        found->windows.push_back(window);
    // TRUE keeps the enumeration going, so that a second box with the same title is found as well;
    // the load error test relies on that count.
    return TRUE;
}

// The visible top-level windows of this process with that title, on any thread.
std::vector<HWND> Boxes(const std::string &title)
{
    Found found{title, {}};
    ::EnumWindows(&CollectTitled, reinterpret_cast<LPARAM>(&found));
    return found.windows;
}

BOOL CALLBACK CollectText(HWND child, LPARAM parameter)
{
    std::string text = Text(child);
    // Controls without text, such as an icon, are left out, so the result holds only what can be
    // read in the window.
    if (!text.empty())
        reinterpret_cast<std::vector<std::string> *>(parameter)->push_back(text);
    return TRUE;
}

std::vector<std::string> ChildTexts(HWND window)
{
    // EnumChildWindows also goes down into the children of children, so nested controls are
    // included.
    std::vector<std::string> texts;
    ::EnumChildWindows(window, &CollectText, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

bool HasTextIn(const std::vector<std::string> &texts, const std::string &text)
{
    // The whole text must be equal; a text that merely contains the wanted one does not count.
    for (const std::string &candidate : texts)
        if (candidate == text)
            return true;
    return false;
}

// Answers a box by posting the press, so the calling step returns before the box reacts to it.
// This also works for a box that belongs to another thread, which Boxes may return.
void Press(HWND box, int id)
{
    ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(box, id)));
}

// Sends the press instead of posting it: the dialog's handler has returned when Click does, so a
// step can check the effect in its next line. A run started this way goes on in its worker thread,
// and the steps after it have to wait for RunEnded.
void Click(CMainDialog &dialog, int id)
{
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)));
}

// One row as the list shows it: its text, "Ok" or "Failed", and its image.
struct ListRow {
    // The list shows the status in column 0 and this text in column 1; ListRows puts them together
    // here in the opposite order.
    std::string text;
    std::string status;
    int image;
    bool operator==(const ListRow &other) const
    {
        return text == other.text && status == other.status && image == other.image;
    }
};

// Lets the test framework print rows readably when two lists differ, for example Ok [0] "Loaded
// configuration file".
std::ostream &operator<<(std::ostream &out, const ListRow &row)
{
    return out << row.status << " [" << row.image << "] \"" << row.text << '"';
}

std::vector<ListRow> ListRows(HWND list)
{
    std::vector<ListRow> rows;
    // Read once before the loop. Rows that a running worker appended after this moment would not
    // be in the result.
    int count = static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int index = 0; index < count; ++index) {
        // Fresh buffers for each row keep the text of an earlier row from showing up when a call
        // fills in nothing.
        char status[64] = "";
        char text[1024] = "";
        LVITEMA item = {};
        item.iSubItem = 0;
        item.pszText = status;
        item.cchTextMax = sizeof status;
        ::SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        // The same item structure is used again; only the column and the buffer change for the
        // second text.
        item.iSubItem = 1;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        ::SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        LVITEMA image = {};
        // The image is asked for in a request of its own. The mask limits the answer to the image
        // index, so no text buffer is needed here.
        image.mask = LVIF_IMAGE;
        image.iItem = index;
        ::SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&image));
        rows.push_back({text, status, image.iImage});
    }
    return rows;
}

std::vector<ListRow> Shown(const std::vector<StatusRow> &rows)
{
    std::vector<ListRow> shown;
    // The engine's rows as the window should show them: a row that is ok becomes "Ok" with image
    // 0, and one that is not becomes "Failed" with image 1.
    for (const StatusRow &row : rows)
        shown.push_back({row.text, row.ok ? "Ok" : "Failed", row.ok ? 0 : 1});
    return shown;
}

std::vector<ListRow> LoadedRow()
{
    // The row that comes before those of the versions in each run whose script could be loaded.
    return {{"Loaded configuration file", "Ok", 0}};
}

std::vector<ListRow> Join(std::vector<ListRow> first, const std::vector<ListRow> &second)
{
    // The first list was passed by value, so appending to it leaves the caller's list as it was.
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Runs the dialog modally while steps run one after the other from a timer inside its loop
// (and inside any box on this thread); a step returns true when it is done. The last step is
// expected to end the dialog.
INT_PTR RunDialog(CMainDialog &dialog, std::vector<std::function<bool()>> steps)
{
    // The index of the step now being tried. It outlives the ticks because the timer's action
    // captures it by reference, and DoModal returns before it goes out of scope.
    size_t step = 0;
    // Counted over the whole dialog and not set back between steps: if the first step takes 60
    // ticks, 440 are left for all the others together.
    int ticks = 0;
    uitest::TimerAction act([&] {
        // Until the dialog has its window no step is tried and no tick is counted.
        if (!dialog.GetSafeHwnd())
            return false;
        // At most one step is finished per tick, so the message loop runs between two steps. A
        // step that returns false is called again at the next tick and must stand being repeated.
        if (step < steps.size() && steps[step]())
            ++step;
        if (step >= steps.size())
            return true;
        // Reached only while steps are left. Once the limit is passed, each further tick comes
        // here again until the dialog can be ended.
        if (++ticks > kTickLimit) {
            ADD_FAILURE() << "step " << step << " did not finish";
            // An open box would keep its modal loop running. The boxes are answered first, with
            // "No" where there is such a button, so that a stuck test never chooses the restart.
            for (const char *title : {"ERROR", kRebootTitle})
                for (HWND box : Boxes(title))
                    Press(box, ::GetDlgItem(box, IDNO) ? IDNO : IDOK);
            // The dialog is not ended while its worker is running, since the worker still uses it.
            // A later tick tries again, and -1 tells this end apart from those the tests expect.
            if (!dialog.WorkerRunning()) {
                dialog.EndDialog(-1);
                return true;
            }
        }
        return false;
    });
    INT_PTR result = dialog.DoModal();
    // The last step counts too, although it is the one that closes the dialog. A smaller number
    // means that something else ended the dialog early.
    EXPECT_EQ(steps.size(), step) << "the dialog ended before its last step";
    return result;
}

// A step that waits until the condition holds.
std::function<bool()> Until(std::function<bool()> condition)
{
    // The condition is the step, returned unchanged; the name makes the lists of steps readable.
    // It is evaluated at every tick until it is true, so any checks inside it are repeated as
    // well.
    return condition;
}

// A step done at once.
std::function<bool()> Do(std::function<void()> action)
{
    // The action is copied into the step. A failed ASSERT leaves only the action: the step still
    // counts as done and the next one follows.
    return [action] {
        action();
        return true;
    };
}

bool RunEnded(CMainDialog &dialog)
{
    // Both are asked, because the flag and the thread are separate signs of a run. A step that
    // goes on after this finds the dialog ready for the next press and no thread still using it.
    return dialog.busy == 0 && !dialog.WorkerRunning();
}

// The tool's folder: the application's modulePath points at it while the test runs.
class MainDialogTest : public ::testing::Test {
protected:
    // Done once for the whole suite, before its first dialog is created.
    static void SetUpTestSuite() { FlatLook().InstallHook(0, static_cast<DWORD>(-1), 1); }

    void SetUp() override
    {
        std::string path = folder.Path() + "\\";
        // lstrcpyA does not check the room it has. Strictly less leaves a byte for the terminating
        // zero, and a failure here keeps the test body from running.
        ASSERT_LT(path.size(), sizeof application.modulePath);
        lstrcpyA(application.modulePath, path.c_str());
    }
    void TearDown() override { application.modulePath[0] = '\0'; }

    void WriteScript(const std::string &body)
    {
        // The declaration and the root element are added here, so a test writes only what stands
        // inside the root. The file goes into the folder that modulePath names.
        testsupport::WriteFile(folder / "config.xml",
                               "<?xml version=\"1.0\"?><corvantis>" + body + "</corvantis>");
    }

    // Each test gets its own fixture object and with it its own folder, so no script of an earlier
    // test is found. A test that writes no script runs without one.
    testsupport::ScratchFolder folder{"tool"};
};

// Version B registered in the registry with files in its folder; version A not installed and
// absent below uninstall_information.
class PreparedInstallation {
public:
    PreparedInstallation()
        : name(UniqueName("CorvDialog")), key(HKEY_CURRENT_USER, "Software\\" + name),
          installFolder(testsupport::ScratchFolder("install"))
    {
        // The script's app_path names this key and value, so the folder to be removed is looked up
        // in the registry rather than written in the script.
        key.SetString("InstallDir", installFolder.Path());
        testsupport::WriteFile(installFolder / "Product.exe", "program");
        testsupport::WriteFile(installFolder / "Product.dll", "library");
    }

    std::string Script(const std::string &extraKeys = "", const std::string &tools = "") const
    {
        // Unless tools are given, four of the seven sections hold no item; only files, the folder
        // and registry keys give the run something to remove. The key that registers the
        // installation is itself among the keys to be deleted, and extraKeys are added behind it.
        std::string sections =
            Section("exec_tools", "exec_tool", tools) + Section("kill_processes", "kill_process", "") +
            Section("special_files", "del_file",
                    "<f name=\"Product.exe\" path=\"app_path\"/><f name=\"Product.dll\" path=\"app_path\"/>") +
            Section("special_folders", "del_folder", "<d name=\"\" path=\"app_path\"/>") +
            Section("shortcuts", "del_shortcut", "") +
            Section("reg_keys", "del_regkey", Element("k", {{"name", "HKCU\\Software\\" + name}}) + extraKeys) +
            Section("reg_values", "del_regvalue", "");
        // Version A gets a folder name made from the unique name and "_absent", so it cannot match
        // anything installed on the machine. The uninstall information has an entry for version B
        // only, placed in the branch that OwnBranch names.
        return "<version_list><va>Product A</va><vb>Product B</vb></version_list>"
               "<va>" + Element("install_folder", {{"name", name + "_absent"}}) + "</va>"
               "<vb>" + Element("app_path", {{"key", "HKCU\\Software\\" + name}, {"name", "InstallDir"}}) +
               Element("install_folder", {{"name", name}}) + "</vb>"
               "<uninstall_information><vb><" + testsupport::OwnBranch() + ">" + sections +
               "</" + testsupport::OwnBranch() + "></vb></uninstall_information>";
    }

    // Version B removed with every phase Ok, then version A with nothing to work on.
    static std::vector<ListRow> Rows()
    {
        // Version B's rows come first although the script's version list names A first. With ten
        // rows each these are 20, and 21 with the loaded row in front.
        return Shown(enginetest::Concatenate(VersionRows("Product B", 1, enginetest::AllPhases(1)),
                                             VersionRows("Product A", 0, enginetest::AllPhases(0))));
    }

    // Must stay declared before key: members are built in the order of declaration, and the path
    // of the key is made from this name. A unique name keeps test runs from sharing a key.
    std::string name;
    ScratchKey key;
    testsupport::ScratchFolder installFolder;
};

// The copyright sign is written only where the code page has one: elsewhere its byte 0xA9 is
// another character.
TEST(FooterText, TheSignWhereTheCodePageHasItAndTheYearOfTheBuild)
{
    // Two code pages that have the sign at byte 0xA9 and two that do not. The blank after the
    // escape also ends it; a hexadecimal digit there would be read as part of the character.
    const struct {
        UINT codePage;
        const char *footer;
    } kCases[] = {
        {1252, "Copyright \xA9 2031 Halvorn S.R.L"},
        {1251, "Copyright \xA9 2031 Halvorn S.R.L"},
        {932, "Copyright (c) 2031 Halvorn S.R.L"},
        {874, "Copyright (c) 2031 Halvorn S.R.L"},
    };
    for (const auto &test : kCases)
        EXPECT_EQ(test.footer, FooterText("Halvorn S.R.L", 2031, test.codePage)) << test.codePage;

    SYSTEMTIME now = {};
    ::GetSystemTime(&now);
    EXPECT_LE(UNINSTALL_BUILD_YEAR, now.wYear) << "the year of the build, not one set by hand";
    // A program built in December and tested in January must still pass, so the previous year is
    // accepted too: in 2031 both 2030 and 2031 are right. The time is taken in UTC.
    EXPECT_GE(UNINSTALL_BUILD_YEAR, now.wYear - 1);
}

TEST_F(MainDialogTest, ShowsTheProductItsControlsAndColours)
{
    // No script is written in this test, so the window shows the tool's own texts. The first step
    // reads the controls, the second looks at the pixels and closes the dialog.
    CMainDialog dialog;
    RunDialog(dialog, {Do([&] {
        HWND window = dialog;
        EXPECT_EQ("Corvantis Uninstall Tool", dialog.captionText);
        EXPECT_EQ(1, dialog.captionStyle);
        // The texts are those stored in the controls, so the ampersand that marks the access key
        // is part of them although the screen shows an underline instead.
        const struct {
            int id;
            std::string text;
        } kTexts[] = {
            {IDOK, "&Uninstall"},
            {IDCANCEL, "&Close"},
            {IDC_STATUS_HEADING, "Current status:"},
            {IDC_STATUS_TEXT, kIdle},
            {IDC_DESCRIPTION,
             "Corvantis Uninstall Tool. Supported versions:\r\nCorvantis v.7.x, Corvantis v.8.x, Corvantis v.9.x"},
            {IDC_FOOTER, "Copyright \xA9 " + std::to_string(UNINSTALL_BUILD_YEAR) + " Halvorn S.R.L"},
        };
        for (const auto &expected : kTexts)
            EXPECT_EQ(expected.text, Text(::GetDlgItem(window, expected.id))) << "control " << expected.id;

        EXPECT_EQ(static_cast<COLORREF>(0xF7F7F7), dialog.backgroundColour);
        EXPECT_EQ(static_cast<COLORREF>(0x787878), dialog.frameColour);
        // A COLORREF holds red in its lowest byte, so 204 is red 204 without green or blue. The
        // greys have three equal bytes and read the same in either order.
        EXPECT_EQ(static_cast<COLORREF>(204), dialog.captionFill);
        EXPECT_EQ(static_cast<COLORREF>(0xFFFFFF), dialog.captionTextColour);
        EXPECT_EQ(static_cast<COLORREF>(0), dialog.textColour);

        // Both icons of the window and the picture shown while it is dragged minimised.
        EXPECT_NE(nullptr, dialog.windowIcon);
        EXPECT_EQ(reinterpret_cast<LRESULT>(dialog.windowIcon), ::SendMessageA(window, WM_GETICON, ICON_BIG, 0));
        EXPECT_EQ(reinterpret_cast<LRESULT>(dialog.windowIcon), ::SendMessageA(window, WM_GETICON, ICON_SMALL, 0));
        EXPECT_EQ(reinterpret_cast<LRESULT>(dialog.windowIcon), ::SendMessageA(window, WM_QUERYDRAGICON, 0, 0));
        HICON product = reinterpret_cast<HICON>(::SendDlgItemMessageA(window, IDC_PRODUCT_ICON, STM_GETICON, 0, 0));
        // GetIconInfo creates copies of the icon's bitmaps that belong to the caller, hence the
        // deletions below. An icon without a colour bitmap has only its mask, which then gives the
        // width.
        ICONINFO info = {};
        ASSERT_TRUE(product && ::GetIconInfo(product, &info));
        BITMAP colour = {};
        ::GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof colour, &colour);
        EXPECT_EQ(::GetSystemMetrics(SM_CXICON), colour.bmWidth) << "icon 133 at its default size";
        if (info.hbmColor)
            ::DeleteObject(info.hbmColor);
        ::DeleteObject(info.hbmMask);

        // The status list: two columns, full-row selection, the two row images.
        HWND list = dialog.statusList;
        const struct {
            const char *heading;
            int width;
        } kColumns[] = {{"Status", 70}, {"Operation", 385}};
        for (int index = 0; index < 2; ++index) {
            char heading[64] = "";
            LVCOLUMNA column = {};
            // Only the fields named in the mask are filled in, so heading, width and alignment
            // must all be asked for.
            column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
            column.pszText = heading;
            column.cchTextMax = sizeof heading;
            ASSERT_TRUE(::SendMessageA(list, LVM_GETCOLUMNA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column)));
            EXPECT_STREQ(kColumns[index].heading, heading);
            EXPECT_EQ(kColumns[index].width, column.cx);
            // The format can carry other flags besides the alignment, so these are masked out
            // before comparing.
            EXPECT_EQ(LVCFMT_LEFT, column.fmt & LVCFMT_JUSTIFYMASK);
        }
        // Only this one style bit is tested; other extended styles may be set without failing the
        // test.
        EXPECT_NE(0u, static_cast<DWORD>(::SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0)) & LVS_EX_FULLROWSELECT);
        HIMAGELIST images = reinterpret_cast<HIMAGELIST>(::SendMessageA(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
        EXPECT_EQ(dialog.statusImages.GetSafeHandle(), images);
        EXPECT_EQ(2, CommonControls::ImageListGetImageCount(images));
        EXPECT_EQ(0, ::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));

        // Every box of the dialog's module gets the dialog's look and the restart labels.
        MessageBoxSettings settings = GetMessageBoxSettings(window);
        EXPECT_EQ(IDI_BUTTON_FACE, settings.buttonIcon);
        EXPECT_EQ(0xF7F7F7, settings.background);
        EXPECT_EQ(0x787878, settings.frameColour);
        EXPECT_EQ(0, settings.textColour);
        EXPECT_EQ(204, settings.captionFill);
        EXPECT_EQ(0xFFFFFF, settings.captionTextColour);
        // The labels are indexed by button id less one: IDOK is 1 and uses entry 0, IDYES is 6 and
        // uses entry 5, IDNO is 7 and uses entry 6.
        EXPECT_TRUE(settings.labels[IDYES - 1] == L"&Reboot");
        EXPECT_TRUE(settings.labels[IDNO - 1] == L"&Cancel");
        EXPECT_TRUE(settings.labels[IDOK - 1] == L"&Ok");
    }),
                       Do([&] {
                           // What the screen shows: the frame line, the caption bar, the background.
                           uitest::Capture shot(dialog);
                           shot.Save("main-dialog-idle");
                           // The first and the last pixel lie on opposite corners, so together
                           // they show that the frame line reaches all four sides.
                           EXPECT_EQ(static_cast<COLORREF>(0x787878), shot.At(0, 0));
                           EXPECT_EQ(static_cast<COLORREF>(0x787878), shot.At(shot.Width() - 1, shot.Height() - 1));
                           // Four pixels in from the top right corner is inside the frame and
                           // clear of the caption's text, so the plain fill of the bar is seen.
                           EXPECT_EQ(static_cast<COLORREF>(204), shot.At(shot.Width() - 4, 4));
                           RECT heading = uitest::ChildArea(dialog, dialog.GetDlgItem(IDC_STATUS_HEADING));
                           // The pixel just right of the heading belongs to the dialog itself and
                           // shows its background next to a control.
                           EXPECT_EQ(static_cast<COLORREF>(0xF7F7F7), shot.At(heading.right + 1, heading.top));
                           EXPECT_GT(shot.Count(0x000000, heading), 0) << "the heading's text in black";
                           RECT below = {0, 0, shot.Width(), 0};
                           below.top = uitest::ChildArea(dialog, dialog.statusList).bottom + 1;
                           below.bottom = uitest::ChildArea(dialog, dialog.footerLabel).top;
                           // The strip between the list and the footer, without the frame's pixel
                           // on either side, must be background throughout. In a window 480 wide
                           // with a gap of 10 rows, that is 478 times 10, so 4780 pixels.
                           EXPECT_EQ((below.right - below.left - 2) * (below.bottom - below.top),
                                     shot.Count(0xF7F7F7, {1, below.top, below.right - 1, below.bottom}));
                           Click(dialog, IDCANCEL);
                       })});
    EXPECT_EQ(IDCANCEL, dialog.GetResult());
    EXPECT_EQ(0, dialog.restartRequested);
    // The list was given its previous image list back before it went, so ours outlives it.
    EXPECT_EQ(2, CommonControls::ImageListGetImageCount(dialog.statusImages));
}

// Another product's script names that product in the window: caption, version line, status
// line and footer, and Corvantis nowhere. A text the window could not show as written (too long,
// outside the code page) is refused as a name would be, and without a product the window is the
// tool's own.
struct BrandingCase {
    // Shown when a check fails, and compared below to pick the one case whose window is captured.
    const char *name;
    std::string branding;
    std::string caption;
    std::string description;
    std::string idle;
    std::string footer;
};

TEST_F(MainDialogTest, TheScriptsBrandingTakesThePlaceOfTheToolsOwnTexts)
{
    // Expected whenever the script's product is missing or refused; it is the same text as in the
    // window without a script.
    const std::string ownDescription =
        "Corvantis Uninstall Tool. Supported versions:\r\nCorvantis v.7.x, Corvantis v.8.x, Corvantis v.9.x";
    const std::string ownFooter = "Copyright \xA9 " + std::to_string(UNINSTALL_BUILD_YEAR) + " Halvorn S.R.L";
    // Without a versions attribute these two names, joined by a comma, make up the version line.
    // The cases with a refused product keep the tool's own line even though this list is there.
    const std::string versions = "<version_list><v1>Quillon 1</v1><v2>Quillon 2</v2></version_list>";
    const BrandingCase kCases[] = {
        {"Derived", "<branding product=\"Quillon Caf\xC3\xA9\" copyright=\"Copyright 2026 Quillon Ltd\"/>",
         "Quillon Caf\xE9 Uninstall Tool", "Quillon Caf\xE9 Uninstall Tool. Supported versions:\r\nQuillon 1, Quillon 2",
         "Please press <<Uninstall>> to uninstall Quillon Caf\xE9", "Copyright 2026 Quillon Ltd"},
        {"Written", "<branding product=\"Quillon\" title=\"Quillon Remover\" versions=\"Quillon 1.x and 2.x\"/>",
         "Quillon Remover", "Quillon Uninstall Tool. Supported versions:\r\nQuillon 1.x and 2.x",
         "Please press <<Uninstall>> to uninstall Quillon", ""},
        {"TitleTooLong", "<branding product=\"Quillon\" title=\"" + std::string(81, 'T') + "\"/>",
         "Quillon Uninstall Tool", "Quillon Uninstall Tool. Supported versions:\r\nQuillon 1, Quillon 2",
         "Please press <<Uninstall>> to uninstall Quillon", ""},
        {"ProductOutsideTheCodePage", "<branding product=\"\xE5\x95\x86\xE5\x93\x81\" copyright=\"x\"/>",
         "Corvantis Uninstall Tool", ownDescription, kIdle, ownFooter},
        {"ProductTooLong", "<branding product=\"" + std::string(61, 'P') + "\"/>", "Corvantis Uninstall Tool",
         ownDescription, kIdle, ownFooter},
        {"NoProduct", "<branding title=\"Quillon Remover\"/>", "Corvantis Uninstall Tool", ownDescription, kIdle,
         ownFooter},
        {"NoBranding", "", "Corvantis Uninstall Tool", ownDescription, kIdle, ownFooter},
    };
    for (const BrandingCase &test : kCases) {
        SCOPED_TRACE(test.name);
        // Written before the dialog is created, as the branding must be in place when the window
        // opens. The next case writes to the same path.
        WriteScript(test.branding + versions);
        CMainDialog dialog;
        RunDialog(dialog, {Do([&] {
                               HWND window = dialog;
                               EXPECT_EQ(test.caption, dialog.captionText);
                               EXPECT_EQ(test.description, Text(::GetDlgItem(window, IDC_DESCRIPTION)));
                               EXPECT_EQ(test.idle, Text(::GetDlgItem(window, IDC_STATUS_TEXT)));
                               EXPECT_EQ(test.footer, Text(::GetDlgItem(window, IDC_FOOTER)));
                               // The cases that fall back to the tool's own texts have no
                               // "Quillon" in their caption, and for them the loop below allows
                               // "Corvantis".
                               bool branded = test.caption.find("Quillon") != std::string::npos;
                               for (const std::string &text : ChildTexts(window))
                                   EXPECT_TRUE(!branded || text.find("Corvantis") == std::string::npos) << text;
                           }),
                           Do([&] {
                               if (std::string(test.name) == "Derived") {
                                   // The caption bar and the texts as the screen shows them.
                                   uitest::Capture shot(dialog);
                                   shot.Save("main-dialog-branded");
                                   EXPECT_EQ(static_cast<COLORREF>(204), shot.At(shot.Width() - 4, 4));
                                   // One pure white pixel in the upper left part of the bar is
                                   // enough, so smoothed letter edges and the exact position of
                                   // the text do not matter.
                                   EXPECT_GT(shot.Count(0xFFFFFF, {0, 0, shot.Width() / 2, 14}), 0)
                                       << "the caption's text in white";
                                   RECT description = uitest::ChildArea(dialog, dialog.descriptionLabel);
                                   EXPECT_GT(shot.Count(0x000000, description), 0) << "the version line in black";
                                   RECT footer = uitest::ChildArea(dialog, dialog.footerLabel);
                                   EXPECT_GT(shot.Count(0x000000, footer), 0) << "the footer in black";
                               }
                               // Outside the condition, because each case has to close its dialog.
                               Click(dialog, IDCANCEL);
                           })});
        EXPECT_EQ(IDCANCEL, dialog.GetResult());
    }
}

TEST_F(MainDialogTest, StatusEventsBecomeRowsOfTheDialogTheyName)
{
    // The context is the dialog that gets the row. With a null context there is none, and the call
    // answers -1 instead of 0.
    EXPECT_EQ(-1, CMainDialog::OnEngineStatus("no dialog", 1, nullptr));
    CMainDialog dialog;
    RunDialog(dialog, {Do([&] {
        EXPECT_EQ(0, CMainDialog::OnEngineStatus("first", 1, &dialog));
        EXPECT_EQ(0, CMainDialog::OnEngineStatus("second", 0, &dialog));
        // The 7 shows that any status other than zero, not just 1, counts as "Ok".
        dialog.AddStatusRow("third", 7);
        const std::vector<ListRow> expected = {{"first", "Ok", 0}, {"second", "Failed", 1}, {"third", "Ok", 0}};
        EXPECT_EQ(expected, ListRows(dialog.statusList));
        Click(dialog, IDCANCEL);
    })});
}

TEST_F(MainDialogTest, RunsShowTenRowsPerVersionAndASecondRunAppends)
{
    PreparedInstallation installation;
    WriteScript(installation.Script());
    const std::vector<ListRow> oneRun = Join(LoadedRow(), PreparedInstallation::Rows());
    // The loaded row and ten rows for each of the two versions. The number is checked first
    // because the positions used for the second run are built on it.
    ASSERT_EQ(21u, oneRun.size());

    CMainDialog dialog;
    // The press returns while the worker is still busy, so the checks wait in a later step until
    // the run has ended.
    RunDialog(dialog, {Do([&] { Click(dialog, IDOK); }), Until([&] { return RunEnded(dialog); }),
                       Do([&] {
                           EXPECT_EQ(oneRun, ListRows(dialog.statusList));
                           EXPECT_EQ(kFinishedOk, Text(dialog.statusLabel));
                           EXPECT_FALSE(Exists(installation.installFolder.Path()));
                           EXPECT_FALSE(testsupport::KeyExists(HKEY_CURRENT_USER, "Software\\" + installation.name));
                           EXPECT_EQ(0, dialog.restartRequested);
                           // The script does not stay loaded after a run. The second press
                           // therefore loads it again, which is where the second loaded row comes
                           // from.
                           EXPECT_EQ(0, dialog.engine.scriptLoaded);
                           uitest::Capture(dialog).Save("main-dialog-after-run");
                           Click(dialog, IDOK);
                       }),
                       Until([&] { return RunEnded(dialog); }),
                       Do([&] {
                           // Nothing of version B is left: this run finds nothing to remove.
                           std::vector<ListRow> rows = ListRows(dialog.statusList);
                           // Stops the action before the fixed positions below are used on a
                           // shorter list.
                           ASSERT_EQ(42u, rows.size());
                           EXPECT_EQ(oneRun, std::vector<ListRow>(rows.begin(), rows.begin() + 21));
                           EXPECT_EQ(LoadedRow()[0], rows[21]);
                           // Row 21 is the second loaded row, rows 22 to 31 belong to version B
                           // and 32 to 41 to version A, so this is the last row of B and row 41
                           // the last of A.
                           EXPECT_EQ("Uninstalled Product B", rows[31].text);
                           EXPECT_EQ("Uninstalled Product A", rows[41].text);
                           EXPECT_EQ(kFinishedOk, Text(dialog.statusLabel));
                           Click(dialog, IDCANCEL);
                       })});
    EXPECT_EQ(IDCANCEL, dialog.GetResult());
}

TEST_F(MainDialogTest, MissingScriptShowsOneErrorAndAddsNoRow)
{
    CMainDialog dialog;
    std::vector<std::vector<std::string>> boxTexts;
    int boxesSeen = 0;
    int quietTicks = 0;
    // Posted, so that this step is over before a box can appear. A sent press would not return
    // while a box opened by its handler was up, and the timer, which runs inside boxes too, would
    // call the same step again.
    RunDialog(dialog, {Do([&] { ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }),
                       Until([&] {
                           std::vector<HWND> boxes = Boxes("ERROR");
                           if (boxes.empty())
                               return false;
                           boxesSeen = static_cast<int>(boxes.size());
                           // The texts are read before the answer, since the box and its controls
                           // are gone afterwards.
                           boxTexts.push_back(ChildTexts(boxes[0]));
                           EXPECT_EQ(kWorking, Text(dialog.statusLabel));
                           EXPECT_FALSE(dialog.IsWindowEnabled()) << "the box is modal to the dialog";
                           Press(boxes[0], IDOK);
                           return true;
                       }),
                       Until([&] {
                           // No second box comes after the first is answered.
                           EXPECT_TRUE(Boxes("ERROR").empty());
                           // Finished at the eleventh tick, which is about 0.44 s at 40 ms, to
                           // give a second box time to appear.
                           return ++quietTicks > 10;
                       }),
                       Do([&] {
                           EXPECT_EQ(0, ::SendMessageA(dialog.statusList, LVM_GETITEMCOUNT, 0, 0));
                           EXPECT_EQ(kFinishedErrors, Text(dialog.statusLabel));
                           EXPECT_TRUE(dialog.IsWindowEnabled());
                           EXPECT_EQ(0, dialog.busy);
                           Click(dialog, IDCANCEL);
                       })});
    EXPECT_EQ(1, boxesSeen);
    // Guards the access to the first entry below, which does not exist if no box was seen.
    ASSERT_EQ(1u, boxTexts.size());
    // Only the beginning of the message is fixed here. What follows the number is free, and a text
    // shorter than the prefix simply does not match.
    const std::string prefix = "An error occured while loading the configuration script\nUnable to load file (error #2: ";
    bool found = false;
    for (const std::string &text : boxTexts[0])
        found = found || text.compare(0, prefix.size(), prefix) == 0;
    EXPECT_TRUE(found) << "box texts: " << ::testing::PrintToString(boxTexts[0]);
    EXPECT_EQ(IDCANCEL, dialog.GetResult());
}

// A status callback that throws what its context names, as a row that cannot be added would.
int ThrowingStatus(const char *, int, void *context)
{
    // The context points to the kind: 0 gives an exception without a message of its own, 1 one
    // with a message, and anything else an int, which no handler for std::exception catches.
    switch (*static_cast<const int *>(context)) {
    case 0:
        throw std::bad_alloc();
    case 1:
        throw std::runtime_error("the list is full");
    default:
        throw 7;
    }
}

// Whatever escapes a run on the worker thread ends that run with errors, traced, and leaves the
// dialog to be closed as after any other run.
TEST_F(MainDialogTest, WhatARunThrowsEndsItWithErrorsAndIsTraced)
{
    const struct {
        int kind;
        const char *line;
    } kCases[] = {
        {0, "The uninstall worker failed: out of memory"},
        {1, "The uninstall worker failed: the list is full"},
        {2, "The uninstall worker failed: an exception of unknown type"},
    };
    // One installation and one script serve all three cases, while each case gets its own dialog
    // and its own trace.
    PreparedInstallation installation;
    WriteScript(installation.Script());
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.line);
        CMainDialog dialog;
        testsupport::TraceCapture trace;
        RunDialog(dialog, {Do([&] {
                               const std::string script = folder / "config.xml";
                               // The run is put together by hand instead of by a press, so that
                               // the throwing callback can be put in between loading the script
                               // and starting the worker.
                               ASSERT_EQ(1, dialog.engine.LoadScript(script.c_str()));
                               dialog.engine.SetStatusCallback(ThrowingStatus,
                                                               const_cast<int *>(&c.kind));
                               // Set before the thread starts. Set afterwards, it could overwrite
                               // the 0 of a run that had already ended, and RunEnded would never
                               // become true.
                               dialog.busy = 1;
                               dialog.workerThread = BeginThread(&CMainDialog::UninstallWorker, &dialog);
                               ASSERT_TRUE(dialog.workerThread != nullptr);
                           }),
                           Until([&] { return RunEnded(dialog); }),
                           Do([&] {
                               EXPECT_EQ(kFinishedErrors, Text(dialog.statusLabel));
                               // The script is given up after a failed run just as after a good
                               // one, so a further press would start by loading it.
                               EXPECT_EQ(0, dialog.engine.scriptLoaded);
                               EXPECT_TRUE(dialog.IsWindowEnabled());
                               EXPECT_TRUE(trace.Contains(c.line)) << ::testing::PrintToString(trace.Lines());
                               Click(dialog, IDCANCEL);
                           })});
        EXPECT_EQ(IDCANCEL, dialog.GetResult());
    }
}

struct RebootCase {
    const char *what;
    // The id of the button to press. The box shows IDYES as "&Reboot" and IDNO as "&Cancel", so
    // this IDNO is not the dialog's own IDCANCEL.
    int answer;
    INT_PTR endCode;       // how the dialog ends: by the answer, or by "&Close" afterwards
    int restartRequested;  // after the dialog has ended
};

const RebootCase kRebootCases[] = {
    {"Reboot ends the dialog with the restart request", IDYES, 1, 1},
    {"Cancel keeps the dialog and takes the request back", IDNO, IDCANCEL, 0},
};

TEST_F(MainDialogTest, ARunThatNeedsARestartAsks)
{
    for (const RebootCase &test : kRebootCases) {
        SCOPED_TRACE(test.what);
        // Created anew for each answer, because the run removes the folder and the key of the one
        // before.
        PreparedInstallation installation;
        // Deleting a key below Services is what sets this run apart from the ordinary one that
        // ends without a question. Creating it under HKEY_LOCAL_MACHINE needs administrator
        // rights.
        const std::string service = "SYSTEM\\CurrentControlSet\\Services\\" + installation.name;
        ScratchKey serviceKey(HKEY_LOCAL_MACHINE, service);
        WriteScript(installation.Script(Element("k", {{"name", "HKLM\\" + service}})));

        CMainDialog dialog;
        std::vector<std::string> question;
        // Stays at -1 if the question never comes, which cannot be mistaken for an empty list.
        int rowsAtQuestion = -1;
        std::string statusAtQuestion;
        std::vector<std::function<bool()>> steps = {
            Do([&] { Click(dialog, IDOK); }),
            Until([&] {
                std::vector<HWND> boxes = Boxes(kRebootTitle);
                if (boxes.empty())
                    return false;
                // Everything about the question is recorded before the answer and compared after
                // the dialog has ended.
                question = ChildTexts(boxes[0]);
                rowsAtQuestion = static_cast<int>(::SendMessageA(dialog.statusList, LVM_GETITEMCOUNT, 0, 0));
                statusAtQuestion = Text(dialog.statusLabel);
                // The request is already set while the question is open. Accepting leaves it at 1,
                // and declining has to set it back to 0, as the end of the test checks.
                EXPECT_EQ(1, dialog.restartRequested);
                EXPECT_FALSE(dialog.IsWindowEnabled());
                uitest::Capture(boxes[0]).Save(std::string("restart-question-") + (test.answer == IDYES ? "reboot" : "cancel"));
                Press(boxes[0], test.answer);
                return true;
            }),
        };
        // Accepting ends the dialog by itself, so only the declined case needs steps that wait for
        // the worker, check that the window can be used again and close it.
        if (test.answer == IDNO) {
            steps.push_back(Until([&] { return !dialog.WorkerRunning(); }));
            steps.push_back(Do([&] {
                EXPECT_FALSE(dialog.IsEnded());
                EXPECT_TRUE(dialog.IsWindowEnabled());
                EXPECT_EQ(0, dialog.restartRequested);
                Click(dialog, IDCANCEL);
            }));
        }
        RunDialog(dialog, steps);

        EXPECT_TRUE(HasTextIn(question, kRebootText)) << ::testing::PrintToString(question);
        EXPECT_TRUE(HasTextIn(question, "&Reboot"));
        EXPECT_TRUE(HasTextIn(question, "&Cancel"));
        EXPECT_EQ(21, rowsAtQuestion) << "the question comes after the last row";
        EXPECT_EQ(kFinishedOk, statusAtQuestion);
        EXPECT_EQ(test.endCode, dialog.GetResult());
        EXPECT_EQ(test.restartRequested, dialog.restartRequested);
        EXPECT_FALSE(testsupport::KeyExists(HKEY_LOCAL_MACHINE, service));
    }
}

TEST_F(MainDialogTest, DuringARunPressesOnlySetTheStatusAndClosingIsRefused)
{
    // The run lingers in its first phase: the tool program waits before it ends.
    ASSERT_TRUE(::CopyFileA((testsupport::TestBinFolder() + "\\ExecToolProbe.exe").c_str(),
                            (folder / "Lingering.exe").c_str(), FALSE));
    // The program's record file appears while it is still running, which tells the steps that the
    // run has reached it; a second file ending in ".done" marks its end. A started program
    // inherits these environment variables, so they are set before the run and removed after it.
    const std::string record = folder / "lingering.txt";
    ::SetEnvironmentVariableA("EXEC_TOOL_PROBE_RECORD", record.c_str());
    ::SetEnvironmentVariableA("EXEC_TOOL_PROBE_SLEEP_MS", "2500");
    PreparedInstallation installation;
    WriteScript(installation.Script("", "<t tool_name=\"Lingering.exe\" cmd_line=\"\" wait=\"yes\"/>"));

    CMainDialog dialog;
    // What the list holds while the program waits: the phase that started it adds no row before it
    // has ended.
    const std::vector<ListRow> rowsSoFar = Join(LoadedRow(), {{"Look for the instalation path", "Ok", 0},
                                                              {"Checking the system type", "Ok", 0}});
    struct Attempt {
        const char *what;
        std::function<void()> act;
    };
    // Four ways to close the window. The Esc keys are posted to the focused list because the modal
    // loop turns them into a cancel only when they pass through the message queue; a sent key
    // would go straight to the list.
    const std::vector<Attempt> closes = {
        {"&Close", [&] { Click(dialog, IDCANCEL); }},
        {"Esc", [&] {
             ::SetFocus(dialog.statusList);
             ::PostMessageA(dialog.statusList, WM_KEYDOWN, VK_ESCAPE, 0);
             ::PostMessageA(dialog.statusList, WM_KEYUP, VK_ESCAPE, 0);
         }},
        {"the system close", [&] { ::PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"WM_CLOSE", [&] { ::PostMessageA(dialog, WM_CLOSE, 0, 0); }},
    };
    size_t attempt = 0;
    int settle = 0;
    RunDialog(dialog, {
        Do([&] { Click(dialog, IDOK); }),
        Until([&] { return Exists(record); }),
        Do([&] {
            ASSERT_TRUE(dialog.WorkerRunning());
            EXPECT_EQ(rowsSoFar, ListRows(dialog.statusList));
            // A second press, and Enter on the default button: the status line is set again
            // and nothing else happens.
            dialog.statusLabel.SetWindowText("x");
            // An "x" was written into the status line just before, so finding the working text
            // there again proves that the press set it.
            Click(dialog, IDOK);
            EXPECT_EQ(kWorking, Text(dialog.statusLabel));
            dialog.statusLabel.SetWindowText("x");
            ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
            EXPECT_EQ(kWorking, Text(dialog.statusLabel));
            EXPECT_EQ(rowsSoFar, ListRows(dialog.statusList));
        }),
        Until([&] {
            // One way of closing per few ticks, each given time to arrive.
            if (settle++ % 3 != 0)
                return false;
            // The steps act at ticks 0, 3, 6 and 9, and each attempt is judged three ticks after
            // it was made. At tick 12 the last one is judged and the step ends, about half a
            // second in all, well within the 2.5 s the program waits.
            if (attempt > 0) {
                EXPECT_FALSE(dialog.IsEnded()) << closes[attempt - 1].what;
                EXPECT_TRUE(::IsWindowVisible(dialog)) << closes[attempt - 1].what;
            }
            if (attempt == closes.size())
                return true;
            // The index moves on with the call, so at the next check the attempt just made is
            // found at attempt - 1.
            closes[attempt++].act();
            return false;
        }),
        Do([&] { EXPECT_TRUE(dialog.WorkerRunning()) << "the closes were tried while the run was under way"; }),
        Until([&] { return RunEnded(dialog); }),
        Do([&] {
            // The same 21 rows as in an undisturbed run: neither the extra presses nor the refused
            // closes added, lost or repeated one.
            EXPECT_EQ(Join(LoadedRow(), PreparedInstallation::Rows()), ListRows(dialog.statusList));
            // The program was allowed to finish its wait and was not cut off by an attempt to
            // close the window.
            EXPECT_TRUE(Exists(record + ".done"));
            Click(dialog, IDCANCEL);
        }),
    });
    ::SetEnvironmentVariableA("EXEC_TOOL_PROBE_RECORD", nullptr);
    ::SetEnvironmentVariableA("EXEC_TOOL_PROBE_SLEEP_MS", nullptr);
    EXPECT_EQ(IDCANCEL, dialog.GetResult()) << "after the run \"&Close\" works again";
}

}  // namespace
