// CFlatMessageBox: the box's initialisation (texts measured, box grown), its buttons and its
// commands; FlatMessageBox builds the template and runs the box.
#include "FlatMessageBox.h"

#include "App.h"
#include "Dc.h"
#include "WindowsVersion.h"

#include <cstdlib>

namespace {
// Null and empty text both give an empty string, so a caller that must tell "no text" from "empty
// text" has to look at the pointer itself, as FlatMessageBox does for the caption.
std::wstring ToWide(const char* text, UINT codePage)
{
    if (!text || !*text)
        return std::wstring();
    int length = ::MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(codePage, 0, text, -1, &wide[0], length);
    // With a source length of -1 the API counts the terminator too: "Yes" gives 4, and the resize
    // to 3 keeps the extra null out of the string's size.
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

// A box left at the template's (0, 0) would sit in the screen's corner, far from what it is
// about: it goes to the middle of its owner, or of the work area when it has none.
void CentreBox(HWND box, HWND owner)
{
    RECT area = {};
    // A null or hidden owner, or one whose rectangle can't be read, falls back to the work area.
    if (!owner || !::IsWindowVisible(owner) || !::GetWindowRect(owner, &area))
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    RECT rect = {};
    ::GetWindowRect(box, &rect);
    // Half the leftover space goes before the box: an owner from 100 to 900 and a box 300 wide
    // give 100 + (800 - 300) / 2 = 350.
    int x = area.left + ((area.right - area.left) - (rect.right - rect.left)) / 2;
    int y = area.top + ((area.bottom - area.top) - (rect.bottom - rect.top)) / 2;
    ::SetWindowPos(box, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT ChildRect(HWND parent, HWND child)
{
    // Mapping both corners in one call turns the screen rectangle into the parent's client
    // coordinates, which SetWindowPos expects for a child.
    RECT rect = {};
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}
}

UINT MessageBoxCodePage()
{
    // CP_THREAD_ACP exists only from Windows 2000 on. Older systems take the thread locale's ANSI
    // code page, which GetLocaleInfoA returns as decimal digits, "1252" for instance.
    if (IsNtFiveOrLater())
        return CP_THREAD_ACP;
    char number[8] = {};
    if (::GetLocaleInfoA(::GetThreadLocale(), LOCALE_IDEFAULTANSICODEPAGE, number, sizeof(number)) > 0) {
        UINT codePage = static_cast<UINT>(std::strtoul(number, nullptr, 10));
        // A locale without an ANSI code page reports 0, so the system's own code page is used
        // instead.
        if (codePage)
            return codePage;
    }
    return ::GetACP();
}

CFlatMessageBox::CFlatMessageBox(const std::string& header, const std::string& message,
                                 const MessageBoxSettings& boxSettings, const MessageBoxExtraControl* extraControl,
                                 const std::vector<MessageBoxItem>& items, HWND parent)
    : CFlatDialog(0, parent), owner(parent), headerText(header), messageText(message), settings(boxSettings), extra(extraControl)
{
    for (const MessageBoxItem& item : items) {
        // Only items of this class get a CFlatButton. buttonIds and buttons are filled in step, so
        // one index serves both, and buttonCount is their common length.
        if (item.classAtom != 0x0080)
            continue;
        buttonIds.push_back(item.id);
        if (item.id == IDCANCEL)
            hasCancelButton = 1;
        buttons.push_back(std::make_unique<CFlatButton>());
    }
    buttonCount = static_cast<int>(buttonIds.size());
}

// Binds each CFlatButton to the template's control with the same identifier. OnInitDialog uses the
// buttons' window handles, so this exchange must have run before its button loop.
void CFlatMessageBox::DoDataExchange(CDataExchange* exchange)
{
    CFlatDialog::DoDataExchange(exchange);
    for (int i = 0; i < buttonCount; ++i)
        DDX_Control(exchange, buttonIds[static_cast<size_t>(i)], *buttons[static_cast<size_t>(i)]);
}

// Measures with the control's current font, so a new font has to be set before the call. There is
// no word wrapping: the width is that of the longest line, and lines break only at line breaks in
// the text. Without a DC the size is 0 by 0.
SIZE CFlatMessageBox::MeasureText(HWND control, const std::string& text) const
{
    SIZE size = {0, 0};
    HDC dc = ::GetDC(control);
    if (!dc)
        return size;
    {
        CSelectObject fontSelected(dc, reinterpret_cast<HFONT>(::SendMessageA(control, WM_GETFONT, 0, 0)));
        RECT measured = {0, 0, 0, 0};
        ::DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &measured, DT_CALCRECT | DT_NOPREFIX);
        size.cx = measured.right - measured.left;
        size.cy = measured.bottom - measured.top;
    }
    ::ReleaseDC(control, dc);
    return size;
}

BOOL CFlatMessageBox::OnInitDialog()
{
    CFlatDialog::OnInitDialog();
    LRESULT defaultId = ::SendMessageA(hwnd, DM_GETDEFID, 0, 0);
    // The high word says whether the dialog has a default button at all; 0 stands for none here.
    int defaultButton = HIWORD(defaultId) == DC_HASDEFID ? LOWORD(defaultId) : 0;

    SetColours(static_cast<COLORREF>(settings.background), static_cast<COLORREF>(settings.frameColour),
               static_cast<COLORREF>(settings.textColour), static_cast<COLORREF>(settings.captionFill),
               static_cast<COLORREF>(settings.captionTextColour));
    SetCaption(GetWindowText(), 2, nullptr, FALSE);

    // The ANSI calls exist on every Windows this program runs on, so the texts are set and
    // measured through them on both families.
    HWND header = headerText.empty() ? nullptr : GetDlgItem(headerStaticId);
    HWND message = GetDlgItem(messageStaticId);
    if (header)
        ::SetWindowTextA(header, headerText.c_str());
    if (message)
        ::SetWindowTextA(message, messageText.c_str());

    SIZE headerSize = {0, 0};
    if (header) {
        HDC dc = ::GetDC(header);
        if (dc) {
            TEXTMETRICA metrics = {};
            LOGFONTA description = {};
            {
                CSelectObject fontSelected(dc, reinterpret_cast<HFONT>(::SendMessageA(header, WM_GETFONT, 0, 0)));
                ::GetTextMetricsA(dc, &metrics);
                ::GetTextFaceA(dc, LF_FACESIZE, description.lfFaceName);
            }
            ::ReleaseDC(header, dc);
            // A positive lfHeight asks for a cell height, the same measure as tmHeight, so the
            // bold font keeps the line height of the font it replaces.
            description.lfHeight = metrics.tmHeight;
            description.lfWeight = FW_BOLD;
            description.lfItalic = metrics.tmItalic;
            description.lfUnderline = metrics.tmUnderlined;
            description.lfStrikeOut = metrics.tmStruckOut;
            description.lfCharSet = metrics.tmCharSet;
            // The font is set before the header is measured because bold text runs wider. If it
            // can't be created, the header keeps its old font and is measured with that.
            // headerFont is a member because the control goes on using the font after this method
            // returns.
            if (headerFont.CreateFontIndirect(description))
                ::SendMessageA(header, WM_SETFONT, reinterpret_cast<WPARAM>(headerFont.Get()), TRUE);
        }
        headerSize = MeasureText(header, headerText);
    }
    SIZE messageSize = message ? MeasureText(message, messageText) : SIZE{0, 0};
    int widest = headerSize.cx > messageSize.cx ? headerSize.cx : messageSize.cx;

    RECT slot = message ? ChildRect(hwnd, message) : RECT{0, 0, 0, 0};
    // Growth is what the texts need beyond the template's message slot, never less than 0, so the
    // box can widen but not shrink. A slot 200 wide and a text 260 wide give growX 60.
    int growX = widest - (slot.right - slot.left);
    if (growX < 0)
        growX = 0;
    int growY = messageSize.cy - (slot.bottom - slot.top);
    if (growY < 0)
        growY = 0;
    // The centre of the grown slot. With a slot from 10 to 210 and growX 60 it is 110 + 30 = 140,
    // so a text 260 wide starts at 140 - 130 = 10, the old left edge.
    int centreX = (slot.left + slot.right) / 2 + growX / 2;
    int centreY = (slot.top + slot.bottom) / 2 + growY / 2;
    if (header) {
        ::SetWindowPos(header, nullptr, centreX - widest / 2, centreY - messageSize.cy / 2, widest, headerSize.cy,
                       SWP_NOZORDER);
        // The header takes the message's place and pushes it down by its own height; adding that
        // height to growY moves everything placed later as well.
        growY += headerSize.cy;
        centreY += headerSize.cy;
    }
    if (message)
        ::SetWindowPos(message, nullptr, centreX - widest / 2, centreY - messageSize.cy / 2, widest, messageSize.cy,
                       SWP_NOZORDER);

    if (extra && extra->create) {
        HWND control = extra->create(extra->parameter, this);
        if (control) {
            // 14 vertical dialog units, turned into pixels because their size depends on the
            // dialog's font.
            RECT gap = {0, 0, 0, 14};
            ::MapDialogRect(hwnd, &gap);
            RECT placed = ChildRect(hwnd, control);
            RECT client = GetClientRect();
            int top = extra->atBottom ? client.bottom + growY : slot.top + growY + gap.bottom / 2;
            ::SetWindowPos(control, nullptr, placed.left + growX / 2, top, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
            ::ShowWindow(control, SW_SHOW);
            // The added control's height joins the growth, so the buttons and the bottom edge move
            // down by it. When create returns null the layout stays as it was.
            growY += placed.bottom - placed.top;
        }
    }

    for (int i = 0; i < buttonCount; ++i) {
        CFlatButton& button = *buttons[static_cast<size_t>(i)];
        if (settings.buttonIcon)
            button.SetIcons(static_cast<WORD>(settings.buttonIcon), 0, 0, 0, 0);
        button.SetDrawBorder(FALSE);
        // Each button moves by the same amount, half the added width and the full added height, so
        // the row keeps its spacing and its place relative to the middle.
        RECT placed = ChildRect(hwnd, button.GetSafeHwnd());
        button.SetWindowPos(nullptr, placed.left + growX / 2, placed.top + growY, placed.right - placed.left,
                            placed.bottom - placed.top, SWP_NOZORDER);
    }

    // The border and caption keep their size, so adding the growth to the outer rectangle enlarges
    // the client area by as much. Centring follows because it needs the final size.
    RECT outer = GetWindowRect();
    SetWindowPos(nullptr, 0, 0, outer.right - outer.left + growX, outer.bottom - outer.top + growY,
                 SWP_NOMOVE | SWP_NOZORDER);
    CentreBox(hwnd, owner);

    // With no timer procedure given, the ticks arrive as WM_TIMER in WindowProc, which calls
    // timerCallback.
    if (timerInterval && timerCallback)
        timerSet = ::SetTimer(hwnd, 1, timerInterval, nullptr) != 0;

    if (defaultButton) {
        ::SendMessageA(hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(defaultButton)), 1);
        // FALSE tells the dialog manager that the focus is already set; TRUE would let it choose
        // the first control itself.
        return FALSE;
    }
    return TRUE;
}

BOOL CFlatMessageBox::OnCommand(WPARAM wParam, LPARAM lParam)
{
    int id = LOWORD(wParam);
    int notification = HIWORD(wParam);
    if (id >= IDOK && id <= IDNO) {
        // The default button follows the focus, so Enter presses the button the user has moved to.
        if (notification == BN_SETFOCUS) {
            ::SendMessageA(hwnd, DM_SETDEFID, static_cast<WPARAM>(id), 0);
            return TRUE;
        }
        if (notification == BN_CLICKED) {
            // Escape arrives as IDCANCEL even when no such button exists. In that case it is
            // swallowed here and the box stays open.
            if (id != IDCANCEL || hasCancelButton)
                EndDialog(id);
            return TRUE;
        }
    }
    return CFlatDialog::OnCommand(wParam, lParam);
}

LRESULT CFlatMessageBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        if (wParam == 1) {
            if (timerCallback)
                timerCallback(this, userValue);
            return 0;
        }
        break;
    case WM_DESTROY:
        if (timerSet) {
            ::KillTimer(hwnd, 1);
            timerSet = false;
        }
        break;
    default:
        break;
    }
    return CFlatDialog::WindowProc(message, wParam, lParam);
}

int FlatMessageBox(HWND parent, const char* text, const char* caption, UINT type, const MessageBoxCustom* custom,
                   const MessageBoxExtraControl* extra)
{
    HINSTANCE module = MessageBoxModule(parent);
    HINSTANCE previousModule = GetResourceHandle();
    SetResourceHandle(module);
    const MessageBoxSettings settings = GetMessageBoxSettings(parent);

    UINT codePage = MessageBoxCodePage();
    std::wstring wideCaption = ToWide(caption, codePage);
    short width = 0;
    short height = 0;
    // The caption's presence is passed separately because wideCaption is empty for both a null and
    // an empty caption. The call also fills width and height, which the template needs next.
    std::vector<MessageBoxItem> items = LayOutMessageBox(type, caption != nullptr, settings, custom, &width, &height);
    std::vector<DWORD> dialogTemplate = BuildMessageBoxTemplate(wideCaption, width, height, items);

    std::string header;
    if (custom && !custom->headerText.empty()) {
        // The custom header is wide but the box sets its texts through ANSI calls, so it is
        // converted with the same code page as the caption. The returned length includes the
        // terminator, dropped below.
        int length = ::WideCharToMultiByte(codePage, 0, custom->headerText.c_str(), -1, nullptr, 0, nullptr, nullptr);
        if (length > 0) {
            header.assign(static_cast<size_t>(length), '\0');
            ::WideCharToMultiByte(codePage, 0, custom->headerText.c_str(), -1, &header[0], length, nullptr, nullptr);
            header.resize(static_cast<size_t>(length - 1));
        }
    }
    int result;
    {
        CFlatMessageBox box(header, text ? text : "", settings, extra, items, parent);
        box.InitModalIndirect(dialogTemplate.data(), nullptr);
        // OnInitDialog reads the timer fields while DoModal runs, so they must be set before it.
        if (custom) {
            box.timerInterval = custom->timerInterval;
            box.timerCallback = custom->timerCallback;
            box.userValue = custom->userValue;
        }
        result = static_cast<int>(box.DoModal());
    }
    // The inner block has already destroyed the box, so the module's resource handle stays in
    // force for the box's whole life.
    SetResourceHandle(previousModule);
    return result;
}
