// CFlatLabel: the font copy, the style analysis and the transparent painting.
#include "FlatLabel.h"

#include "BackgroundPainter.h"
#include "Dc.h"

// Draws the label text itself for plain text styles and leaves other static types to the standard
// control. PreSubclassWindow prepares the font; each WM_PAINT then runs AnalyzeStyle, which
// decides between the base class and OnPaint, and OnPaint ends in DrawItem. The repaintBackground
// flag links text changes to painting: WM_SETTEXT sets it, and OnPaint clears it once the
// background is restored.
CFlatLabel::CFlatLabel() : labelTextColour(::GetSysColor(COLOR_BTNTEXT))
{
}

void CFlatLabel::PreSubclassWindow()
{
    HFONT font = reinterpret_cast<HFONT>(::SendMessageA(hwnd, WM_GETFONT, 0, 0));
    LOGFONTA description;
    if (font && CFont::Describe(font, &description)) {
        faceName = description.lfFaceName;
        fontHeight = description.lfHeight;
    }
    // Takes only face and height from the window's current font; weight, italic and underline come
    // from the label's own flags. Without a readable font the height stays 0, which asks GDI for
    // its default.
    labelFont.Attach(::CreateFontA(fontHeight, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, static_cast<BYTE>(italic),
                                   static_cast<BYTE>(underline), 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS | DEFAULT_PITCH,
                                   faceName.c_str()));
    repaintBackground = TRUE;
    ::SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(labelFont.Get()), FALSE);
    backgroundBrush.AttachStock(NULL_BRUSH);
    CStatic::PreSubclassWindow();
}

BOOL CFlatLabel::PreTranslateMessage(MSG* message)
{
    // Makes the second click of a quick pair act as another press instead of a double click.
    if (message->hwnd == hwnd && message->message == WM_LBUTTONDBLCLK)
        message->message = WM_LBUTTONDOWN;
    return CStatic::PreTranslateMessage(message);
}

void CFlatLabel::AnalyzeStyle()
{
    DWORD style = GetStyle();
    if (style & SS_RIGHT)
        alignment = DT_RIGHT;
    else if (style & SS_CENTER)
        alignment = DT_CENTER;
    else
        alignment = DT_LEFT;
    if (style & SS_CENTERIMAGE)
        alignment |= DT_VCENTER;
    // The type is a number in the low style bits, not a set of flags, so it is masked out and
    // compared as a whole.
    switch (style & SS_TYPEMASK) {
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT:
    case SS_GRAYFRAME:
    case SS_USERITEM:
        standardPaint = FALSE;
        break;
    default:
        standardPaint = TRUE;
        break;
    }
}

void CFlatLabel::OnPaint()
{
    CPaintDC dc(hwnd);
    if (repaintBackground) {
        RECT update = dc.Paint().rcPaint;
        if (transparent) {
            // PaintParentBackgroundUnder is given screen coordinates, while rcPaint is in client
            // coordinates.
            ClientToScreen(&update);
            PaintParentBackgroundUnder(hwnd, update);
        } else {
            ::FillRect(dc, &update, backgroundBrush);
        }
        repaintBackground = FALSE;
    }
    DRAWITEMSTRUCT item = {};
    item.CtlType = ODT_STATIC;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID());
    item.itemAction = ODA_DRAWENTIRE;
    item.hwndItem = hwnd;
    item.hDC = dc;
    item.rcItem = GetClientRect();
    DrawItem(&item);
}

void CFlatLabel::DrawItem(DRAWITEMSTRUCT* item)
{
    if (!item)
        return;
    HDC dc = item->hDC;
    CSelectObject fontSelected(dc, labelFont.Get());
    COLORREF previousColour = ::SetTextColor(dc, labelTextColour);
    // Keeps the parent's background visible between the letters.
    int previousMode = ::SetBkMode(dc, TRANSPARENT);
    RECT rect = GetClientRect();
    // DT_VCENTER works only together with DT_SINGLELINE, so a vertically centred label does not
    // wrap, while others break at words.
    UINT format = alignment | ((alignment & DT_VCENTER) ? DT_SINGLELINE : DT_WORDBREAK);
    std::string text = GetWindowText();
    ::DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
    ::SetBkMode(dc, previousMode);
    ::SetTextColor(dc, previousColour);
}

LRESULT CFlatLabel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETTEXT:
        // Text is drawn without clearing what lies under it, so the old text would show through
        // the new one unless the next paint restores the background.
        repaintBackground = TRUE;
        Invalidate(TRUE);
        break;
    case WM_PAINT:
        // Read again at each paint, so a style changed at run time takes effect.
        AnalyzeStyle();
        if (standardPaint)
            break;
        OnPaint();
        return 0;
    default:
        break;
    }
    return CStatic::WindowProc(message, wParam, lParam);
}
