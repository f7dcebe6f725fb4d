// CFlatButton: attaching, image slots, state tracking and the owner-drawn face.
#include "FlatButton.h"

#include "App.h"
#include "BackgroundPainter.h"
#include "Dc.h"
#include "HandCursor.h"
#include "Messages.h"
#include "WindowsVersion.h"

namespace {
// Id 0 gives null. Zero sizes without LR_DEFAULTSIZE load the icon at its resource size, and
// without LR_SHARED the caller must destroy the result.
HICON LoadIconImage(HINSTANCE module, WORD id)
{
    if (!id)
        return nullptr;
    return static_cast<HICON>(::LoadImageA(module, MAKEINTRESOURCEA(id), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
}

// Expects the bare type from the low four style bits, not a whole style. Types outside this list,
// a group box among them, count as push buttons for IsPushButton.
bool IsCheckOrRadio(int type)
{
    switch (type) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_AUTORADIOBUTTON:
        return true;
    default:
        return false;
    }
}
}

CFlatButton::CFlatButton()
{
    SetHandCursor(TRUE);
}

CFlatButton::~CFlatButton()
{
    for (int slot = 0; slot < static_cast<int>(slots.size()); ++slot)
        FreeImageSlot(slot);
    slots.clear();
    SetHandCursor(FALSE);
}

// Destroys the previous cursor if it came from CreateBuiltInHandCursor. The IDC_HAND cursor is
// shared by the system and must not be destroyed, so handCursorOwned stays false for it. With no
// cursor set, WM_SETCURSOR falls through to the base class.
void CFlatButton::SetHandCursor(BOOL useHand)
{
    if (handCursor && handCursorOwned)
        ::DestroyCursor(handCursor);
    handCursor = nullptr;
    handCursorOwned = false;
    if (!useHand)
        return;
    if (IsNtFiveOrLater())
        handCursor = ::LoadCursor(nullptr, IDC_HAND);
    if (!handCursor) {
        handCursor = CreateBuiltInHandCursor();
        handCursorOwned = handCursor != nullptr;
    }
}

bool CFlatButton::IsPushButton() const
{
    return !IsCheckOrRadio(buttonType);
}

// False when the normal entry borrows the hot icon, as SetIcons arranges for an idNormal of 0, and
// when currentSlot names no slot.
bool CFlatButton::HotDiffersFromNormal() const
{
    if (currentSlot < 0 || currentSlot >= static_cast<int>(slots.size()))
        return false;
    return slots[currentSlot].hot.icon != slots[currentSlot].normal.icon;
}

void CFlatButton::MakeBackgroundBrush()
{
    if (transparent)
        backgroundBrush.AttachStock(NULL_BRUSH);
    else
        backgroundBrush.CreateSolidBrush(backColour == static_cast<COLORREF>(-1) ? ::GetSysColor(COLOR_BTNFACE)
                                                                                 : backColour);
}

// Runs on attach and has to come before SetIcons, which needs the slots made here.
void CFlatButton::PreSubclassWindow()
{
    // The button draws with its own copy of the font, so it does not depend on how long the
    // original lives.
    HFONT font = reinterpret_cast<HFONT>(::SendMessageA(hwnd, WM_GETFONT, 0, 0));
    LOGFONTA description;
    if (font && CFont::Describe(font, &description)) {
        buttonFont.CreateFontIndirect(description);
        repaintBackground = TRUE;
        Invalidate(TRUE);
    }
    MakeBackgroundBrush();
    DWORD style = GetStyle();
    // The type has to be read before BM_SETSTYLE turns it into BS_OWNERDRAW; the check box, push
    // button and border tests go by this saved value.
    buttonType = static_cast<int>(style & 0xF);
    // Other types keep the slotCount set beforehand, 0 by default, and without slots SetIcons
    // returns at once.
    if (IsPushButton())
        slotCount = 1;
    slots.assign(static_cast<size_t>(slotCount), ButtonImageSlot());
    ::SendMessageA(hwnd, BM_SETSTYLE, (style & ~0x4u) | BS_OWNERDRAW, TRUE);
    ::SetWindowLongA(hwnd, GWL_USERDATA, buttonType);
    CButton::PreSubclassWindow();
}

// Clears the entries as well as destroying the owned icons, so a second call finds nothing to
// destroy. A normal entry borrowed from hot has owned FALSE, which keeps DestroyIcon from running
// twice on one handle.
void CFlatButton::FreeImageSlot(int slot)
{
    if (slot < 0 || slot >= static_cast<int>(slots.size()))
        return;
    ButtonImageSlot& images = slots[slot];
    for (ButtonImage* image : {&images.hot, &images.normal, &images.pressed, &images.disabled}) {
        if (image->icon && image->owned)
            ::DestroyIcon(image->icon);
        image->icon = nullptr;
        image->owned = FALSE;
    }
}

void CFlatButton::SetIcons(WORD idHot, WORD idNormal, WORD idPressed, WORD idDisabled, int slot)
{
    if (slots.empty() || slot < 0 || slot >= slotCount)
        return;
    // The module is looked up by idHot before anything is freed, so a failed lookup leaves the
    // slot's present images in place.
    HINSTANCE module = FindResourceHandle(MAKEINTRESOURCEA(idHot), reinterpret_cast<LPCSTR>(RT_GROUP_ICON));
    if (!module)
        return;
    FreeImageSlot(slot);
    ButtonImageSlot& images = slots[slot];
    images.hot = {LoadIconImage(module, idHot), TRUE};
    if (idNormal && idNormal != idHot)
        images.normal = {LoadIconImage(module, idNormal), TRUE};
    else
        images.normal = {images.hot.icon, FALSE};
    // With idPressed 0 this entry stays null, and DrawFaceImage shows the hot icon instead.
    images.pressed = {LoadIconImage(module, idPressed), TRUE};
    // The grey copy is made from the normal icon, so normal has to be set first. The slot owns the
    // result in both cases.
    images.disabled = {idDisabled ? LoadIconImage(module, idDisabled) : MakeGrayIcon(images.normal.icon), TRUE};
    UpdateImageSize();
    // A face of another size must not leave parts of the previous one behind.
    lastStyle = 0;
    if (hwnd)
        Invalidate(TRUE);
}

// Measures the hot icon of currentSlot, whichever slot was just loaded. Without an icon the size
// stays 0 by 0 and the caption gives up no room for the image itself.
void CFlatButton::UpdateImageSize()
{
    imageWidth = 0;
    imageHeight = 0;
    if (currentSlot < 0 || currentSlot >= static_cast<int>(slots.size()) || !slots[currentSlot].hot.icon)
        return;
    ICONINFO info = {};
    if (!::GetIconInfo(slots[currentSlot].hot.icon, &info))
        return;
    // An icon's hotspot is its centre, so doubling it gives the size: 16 becomes 32.
    imageWidth = static_cast<BYTE>((info.xHotspot * 2) & 0xFF);
    imageHeight = static_cast<BYTE>((info.yHotspot * 2) & 0xFF);
    // GetIconInfo creates these bitmaps for the caller, and they would leak on each call if not
    // deleted.
    if (info.hbmMask)
        ::DeleteObject(info.hbmMask);
    if (info.hbmColor)
        ::DeleteObject(info.hbmColor);
}

void CFlatButton::SetDrawBorder(BOOL draw)
{
    drawBorder = draw;
    // A border drawn before is only wiped by the background under the button.
    lastStyle = 0;
    if (hwnd)
        Invalidate(TRUE);
}

BOOL CFlatButton::PreTranslateMessage(MSG* message)
{
    // The second press of a double click becomes an ordinary press, so fast clicks count one by
    // one. The caller's message is changed in place.
    if (message->hwnd == hwnd && message->message == WM_LBUTTONDBLCLK)
        message->message = WM_LBUTTONDOWN;
    return CButton::PreTranslateMessage(message);
}

LRESULT CFlatButton::OnMouseMove(LPARAM point)
{
    LRESULT result = Default();
    RECT client = GetClientRect();
    // The coordinates are signed because a captured mouse can be left of or above the client area.
    POINT where = {static_cast<short>(LOWORD(point)), static_cast<short>(HIWORD(point))};
    BOOL inside = ::PtInRect(&client, where);
    // Both crossings are sent to the window itself, so hover changes in one place, WindowProc. The
    // leave sent from here covers a captured mouse dragged off the button.
    if (!hover && inside)
        ::SendMessageA(hwnd, UM_MOUSEENTER, 0, 0);
    else if (hover && !inside)
        ::SendMessageA(hwnd, WM_MOUSELEAVE, 0, 0);
    // A TME_LEAVE request is used up once WM_MOUSELEAVE has been generated, so it is renewed on
    // each move.
    TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, hwnd, HOVER_DEFAULT};
    ::TrackMouseEvent(&track);
    return result;
}

LRESULT CFlatButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    repaintBackground = message == WM_SETTEXT;
    switch (message) {
    case UM_MOUSEENTER:
    case WM_MOUSELEAVE:
        hover = message == UM_MOUSEENTER;
        repaintBackground = HotDiffersFromNormal();
        Invalidate(TRUE);
        return 0;
    case WM_MOUSEMOVE:
        return OnMouseMove(lParam);
    case WM_SETCURSOR:
        if (handCursor) {
            ::SetCursor(handCursor);
            return TRUE;
        }
        break;
    case WM_ERASEBKGND:
        // Erasing is reported as done, which leaves the background to DrawItem.
        if (transparent)
            return TRUE;
        MakeBackgroundBrush();
        break;
    case WM_KILLFOCUS: {
        // The default handling comes first, so the button has given up its focus state before the
        // repaint is requested.
        LRESULT result = Default();
        repaintBackground = HotDiffersFromNormal();
        Invalidate(TRUE);
        return result;
    }
    default:
        break;
    }
    return CButton::WindowProc(message, wParam, lParam);
}

// Answers the colour messages with the button's own brush; the button keeps ownership, so the
// brush must outlive the painting that uses it.
BOOL CFlatButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
        *result = reinterpret_cast<LRESULT>(backgroundBrush.Get());
        return TRUE;
    default:
        return CButton::OnChildNotify(message, wParam, lParam, result);
    }
}

// DT_LEFT and DT_TOP are 0, so the drawing methods recognise them by the absence of the other
// alignment flags.
void CFlatButton::UpdateState(const DRAWITEMSTRUCT& item)
{
    pressed = (item.itemState & ODS_SELECTED) != 0;
    focused = (item.itemState & ODS_FOCUS) != 0;
    disabled = (item.itemState & ODS_DISABLED) != 0;
    DWORD style = GetStyle();
    // BS_CENTER is BS_LEFT and BS_RIGHT together, so it must be compared whole and tested first;
    // otherwise a centred button would pass as right-aligned. BS_VCENTER is built the same way
    // from BS_TOP and BS_BOTTOM.
    if ((style & BS_CENTER) == BS_CENTER)
        alignment = DT_CENTER;
    else if (style & BS_RIGHT)
        alignment = DT_RIGHT;
    else if (style & BS_LEFT)
        alignment = DT_LEFT;
    else
        alignment = IsPushButton() ? DT_CENTER : DT_LEFT;
    if ((style & BS_VCENTER) == BS_VCENTER)
        alignment |= DT_VCENTER;
    else if (style & BS_BOTTOM)
        alignment |= DT_BOTTOM;
    else if (style & BS_TOP)
        alignment |= DT_TOP;
    else
        alignment |= DT_VCENTER;
}

// Draws in layers: the background when needed, the icon through a memory bitmap, then caption and
// border straight onto the item's DC. UpdateState has to run first because the later steps read
// its flags and alignment.
void CFlatButton::DrawItem(DRAWITEMSTRUCT* item)
{
    if (!item)
        return;
    HDC dc = item->hDC;
    RECT rect = item->rcItem;
    int previousMode = ::SetBkMode(dc, TRANSPARENT);
    UpdateState(*item);

    DWORD style = GetStyle();
    // lastStyle starts at 0, and SetIcons and SetDrawBorder set it back to 0. The style of a live
    // child button is not 0, so the next draw repaints the background.
    if (style != lastStyle || repaintBackground || (focused && hover && HotDiffersFromNormal())) {
        if (transparent) {
            RECT screen = rect;
            ClientToScreen(&screen);
            PaintParentBackgroundUnder(hwnd, screen);
        } else {
            ::FillRect(dc, &rect, backgroundBrush);
        }
        lastStyle = style;
        repaintBackground = FALSE;
    }

    {
        int width = rect.right - rect.left;
        int height = rect.bottom - rect.top;
        // The bitmap starts as a copy of the DC, so the icon's transparent parts keep the
        // background. If the bitmap cannot be made, the icon is left out and the caption is still
        // drawn.
        CMemoryDC face(dc, width, height);
        if (face.GetSafeHdc() && face.Bitmap()) {
            ::BitBlt(face, 0, 0, width, height, dc, rect.left, rect.top, SRCCOPY);
            RECT local = {0, 0, width, height};
            DrawFaceImage(face, local);
            ::BitBlt(dc, rect.left, rect.top, width, height, face, 0, 0, SRCCOPY);
        }
    }
    DrawCaption(dc, rect);
    DrawBorder(dc, rect);
    ::SetBkMode(dc, previousMode);
}

// Disabled wins over the other states, and pressed counts only while the button is hovered or
// focused.
void CFlatButton::DrawFaceImage(HDC dc, const RECT& rect)
{
    if (currentSlot < 0 || currentSlot >= static_cast<int>(slots.size()))
        return;
    const ButtonImageSlot& images = slots[currentSlot];
    HICON icon;
    if (disabled)
        icon = images.disabled.icon;
    else if (!hover && !focused)
        icon = images.normal.icon;
    else if (pressed && images.pressed.icon)
        icon = images.pressed.icon;
    else
        icon = images.hot.icon;
    if (!icon)
        return;
    int x = rect.left;
    int y = rect.top;
    // Centring halves the spare room: a 32-pixel icon in a 100-pixel face starts at 34. Left and
    // top need no branch because x and y begin there.
    if (alignment & DT_CENTER)
        x += (rect.right - imageWidth - rect.left) / 2;
    else if (alignment & DT_RIGHT)
        x = rect.right - imageWidth;
    if (alignment & DT_VCENTER)
        y += (rect.bottom - imageHeight - rect.top) / 2;
    else if (alignment & DT_BOTTOM)
        y = rect.bottom - imageHeight;
    ::DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}

void CFlatButton::DrawCaption(HDC dc, const RECT& itemRect)
{
    CSelectObject fontSelected(dc, buttonFont.Get());
    COLORREF colour;
    // The states are tested in the same order as in DrawFaceImage, so caption colour and icon
    // agree.
    if (disabled)
        colour = ::GetSysColor(COLOR_GRAYTEXT);
    else if (!hover && !focused)
        colour = textColourNormal;
    else if (pressed)
        colour = textColourPressed;
    else
        colour = textColourHot;
    COLORREF previousColour = ::SetTextColor(dc, colour);

    int margin = IsCheckOrRadio(buttonType) ? 5 : 2;
    RECT rect = itemRect;
    // The icon's width is reserved only when the caption is vertically centred beside it; with top
    // or bottom alignment the next block moves the caption past the icon's height instead. A
    // left-aligned, vertically centred check box with a 16-pixel icon starts its text at 5 + 16 =
    // 21.
    if (!(alignment & DT_CENTER)) {
        if (alignment & DT_RIGHT)
            rect.right -= margin + ((alignment & DT_VCENTER) ? imageWidth : 0);
        else
            rect.left += margin + ((alignment & DT_VCENTER) ? imageWidth : 0);
    }
    if (!(alignment & DT_VCENTER)) {
        if (alignment & DT_BOTTOM)
            rect.bottom -= imageHeight + 2;
        else
            rect.top += imageHeight + 2;
    }
    std::string caption = GetWindowText();
    UINT format = alignment;
    // DrawText honours DT_VCENTER and DT_BOTTOM only with DT_SINGLELINE, but that flag would also
    // put a caption with line breaks on one line.
    if (caption.find('\n') == std::string::npos)
        format |= DT_SINGLELINE;
    ::DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &rect, format);
    ::SetTextColor(dc, previousColour);
}

void CFlatButton::DrawBorder(HDC dc, const RECT& rect)
{
    // The type saved on attach is tested because the live style now says BS_OWNERDRAW.
    if (!drawBorder || (buttonType != BS_PUSHBUTTON && buttonType != BS_DEFPUSHBUTTON))
        return;
    CPen pen(PS_SOLID, 1, borderColour);
    CSelectObject penSelected(dc, pen.Get());
    // The null brush leaves the face inside the frame untouched.
    CSelectObject brushSelected(dc, ::GetStockObject(NULL_BRUSH));
    ::RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, 0, 0);
}
