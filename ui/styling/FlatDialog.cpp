// CFlatDialog: colours, caption font and metrics, the background painting and dragging.
#include "FlatDialog.h"

#include "Dc.h"

// Paints a captionless dialog's frame line, fill and caption bar itself while the background is
// being erased. SetColours and SetCaption store the look and invalidate the window, and the erase
// that follows reaches PaintBackground through WindowProc. BuildCaptionFont turns a font spec into
// the font, height and margin that PaintBackground reads, and it needs an existing window, so
// OnInitDialog calls it with this default. PaintBackgroundUnder runs the same painting, clipped to
// the area of one child. A left click anywhere on the dialog becomes a caption drag of its
// top-level window.
const CaptionFontSpec defaultCaptionFontSpec = {
    "Arial", 8, 1, 0, 0, 0, 3, 3, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER};

namespace {
// Per bevel line: light ones blend towards the blend colour, dark ones scale the fill down.
const float bevelFactors[8] = {0.9981318f, 0.9970680f, 0.9970031f, 0.9966058f,
                               0.9184440f, 0.7249792f, 0.8307093f, 0.6000000f};

BYTE BevelChannel(int line, BYTE fill, BYTE blend)
{
    float factor = bevelFactors[line];
    float value = line < 4 ? 255.0f - (255.0f - factor * blend) * (255.0f - fill) : factor * fill;
    return static_cast<BYTE>(static_cast<int>(value) & 0xFF);
}
}

CFlatDialog::CFlatDialog(UINT templateId, HWND parent) : CDialog(templateId, parent)
{
    hollowBrush.AttachStock(NULL_BRUSH);
}

void CFlatDialog::ComputeBevelColours(COLORREF fill, COLORREF blend, COLORREF colours[8])
{
    for (int line = 0; line < 8; ++line) {
        colours[line] = RGB(BevelChannel(line, GetRValue(fill), GetRValue(blend)),
                            BevelChannel(line, GetGValue(fill), GetGValue(blend)),
                            BevelChannel(line, GetBValue(fill), GetBValue(blend)));
    }
}

// A GDI brush keeps the colour it was created with, so a new backgroundColour shows only after
// this call.
void CFlatDialog::RecreateBackgroundBrush()
{
    backgroundBrush.CreateSolidBrush(backgroundColour);
}

// The bevel colours are not derived here but in SetCaption, so for style 2 set the colours first
// and the caption afterwards.
void CFlatDialog::SetColours(COLORREF background, COLORREF frame, COLORREF text, COLORREF captionFillColour,
                             COLORREF captionTextValue)
{
    backgroundColour = background;
    frameColour = frame;
    textColour = text;
    captionFill = captionFillColour;
    captionTextColour = captionTextValue;
    RecreateBackgroundBrush();
    if (hwnd)
        ::InvalidateRect(hwnd, nullptr, TRUE);
}

// Before the window exists only the text, style and bevel colours are kept; OnInitDialog later
// sets the title and builds the font from the default spec. With a null fontSpec the present font,
// height and margin stay in use.
void CFlatDialog::SetCaption(const std::string& text, int style, const CaptionFontSpec* fontSpec, BOOL redrawNow)
{
    // Stored before BuildCaptionFont runs, because that measures captionText to get the bar's
    // height.
    captionText = text;
    if (hwnd)
        ::SetWindowTextA(hwnd, text.c_str());
    captionStyle = style;
    if (style == 2)
        ComputeBevelColours(captionFill, bevelBlend, bevelColours);
    if (hwnd)
        ::InvalidateRect(hwnd, nullptr, TRUE);
    if (fontSpec)
        BuildCaptionFont(*fontSpec, redrawNow);
    if (hwnd) {
        ::InvalidateRect(hwnd, nullptr, TRUE);
        if (redrawNow)
            ::UpdateWindow(hwnd);
    }
}

void CFlatDialog::BuildCaptionFont(const CaptionFontSpec& caption, BOOL redrawNow)
{
    if (!hwnd)
        return;
    HDC dc = ::GetDC(hwnd);
    if (!dc)
        return;
    char face[32] = {};
    for (size_t i = 0; i + 1 < sizeof(face) && caption.faceName[i]; ++i)
        face[i] = caption.faceName[i];
    // The negative height asks for character height without internal leading: 8 points at 96 dpi
    // is MulDiv(8, 96, 72) = 11, passed as -11.
    HFONT font = ::CreateFontA(-::MulDiv(caption.pointSize, ::GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0,
                               caption.bold ? FW_BOLD : FW_NORMAL, static_cast<BYTE>(caption.italic & 0xFF),
                               static_cast<BYTE>(caption.underline & 0xFF), 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
    if (font)
        captionFont.Attach(font);
    captionFormat = caption.format;

    RECT spacing = {0, 0, 0, caption.spacing};
    // A fixedHeight of 0 means the bar fits its text plus the spacing; otherwise the text is not
    // measured at all.
    if (caption.fixedHeight == 0) {
        int textHeight = 0;
        {
            CSelectObject selected(dc, captionFont.Get());
            if (captionFormat & DT_SINGLELINE) {
                SIZE extent = {0, 0};
                ::GetTextExtentPoint32A(dc, captionText.c_str(), static_cast<int>(captionText.size()), &extent);
                textHeight = extent.cy;
            } else {
                RECT measured = {0, 0, 0, 0};
                textHeight = ::DrawTextA(dc, captionText.c_str(), static_cast<int>(captionText.size()),
                                         &measured, DT_CALCRECT | captionFormat);
                textHeight = measured.bottom - measured.top;
            }
        }
        ::MapDialogRect(hwnd, &spacing);
        captionHeight = textHeight + (spacing.bottom - spacing.top);
    } else {
        RECT fixed = {0, 0, 0, caption.fixedHeight};
        ::MapDialogRect(hwnd, &fixed);
        captionHeight = fixed.bottom - fixed.top;
    }
    // Dialog units scale differently across and down, so the margin is mapped through the right
    // field while the heights above go through bottom.
    RECT margin = {0, 0, caption.margin, 0};
    ::MapDialogRect(hwnd, &margin);
    captionMargin = margin.right - margin.left;
    ::ReleaseDC(hwnd, dc);

    RECT client = GetClientRect();
    RECT strip = {1, 1, client.right - 1, captionHeight + 1};
    ::InvalidateRect(hwnd, &strip, TRUE);
    if (redrawNow)
        ::UpdateWindow(hwnd);
}

BOOL CFlatDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The frame has to be recalculated after the style change, or Windows would keep the old title
    // bar area until the next resize.
    ModifyStyle(WS_CAPTION, 0, SWP_FRAMECHANGED);
    ModifyStyle(WS_BORDER, 0, SWP_FRAMECHANGED);
    BuildCaptionFont(defaultCaptionFontSpec, FALSE);
    // Style 0 leaves the window's title alone; without the test it would become captionText, which
    // starts as "X".
    if (captionStyle != 0)
        ::SetWindowTextA(hwnd, captionText.c_str());
    RecreateBackgroundBrush();
    return TRUE;
}

void CFlatDialog::PaintBackground(HDC dc)
{
    CPen pen(PS_SOLID, 1, frameColour);
    CDC view(dc);
    CSelectObject brushSelected(dc, backgroundBrush.Get());
    CSelectObject penSelected(dc, pen.Get());
    RECT client = GetClientRect();
    // Corner sizes of 0 give a plain rectangle, so one call draws the frame line with the pen and
    // the fill with the brush.
    view.RoundRect(client, 0, 0);
    if (captionStyle == 0)
        return;

    RECT caption = {client.left + 1, client.top + 1, client.right - 1, client.top + 1 + captionHeight};
    CSelectObject fontSelected(dc, captionFont.Get());
    if (captionStyle != 3) {
        view.FillSolidRect(caption, captionFill);
        if (captionStyle == 2) {
            // The rows run the full width, and the columns fit between them: with h = 18 they
            // start at t + 2 and are 14 high, so no column overwrites a row.
            int l = caption.left, t = caption.top, r = caption.right, b = caption.bottom;
            int w = r - l, h = b - t;
            view.FillSolidRect(l, t, w, 1, bevelColours[0]);
            view.FillSolidRect(l, t + 1, w, 1, bevelColours[1]);
            view.FillSolidRect(l, t + 2, 1, h - 4, bevelColours[2]);
            view.FillSolidRect(l + 1, t + 2, 1, h - 4, bevelColours[3]);
            view.FillSolidRect(l, b - 2, w, 1, bevelColours[4]);
            view.FillSolidRect(l, b - 1, w, 1, bevelColours[5]);
            view.FillSolidRect(r - 2, t + 2, 1, h - 4, bevelColours[6]);
            view.FillSolidRect(r - 1, t + 2, 1, h - 4, bevelColours[7]);
        }
    }
    int previousMode = view.SetBkMode(TRANSPARENT);
    COLORREF previousColour = view.SetTextColor(captionTextColour);
    // DT_LEFT is 0 and can't be tested, so left alignment is whatever is neither right nor
    // centred. Centred text gets no margin.
    if (captionFormat & DT_RIGHT)
        caption.right -= captionMargin;
    else if (!(captionFormat & DT_CENTER))
        caption.left += captionMargin;
    view.DrawText(captionText, &caption, captionFormat);
    view.SetTextColor(previousColour);
    view.SetBkMode(previousMode);
}

void CFlatDialog::PaintBackgroundUnder(const RECT& screenRect)
{
    if (!hwnd)
        return;
    RECT area = screenRect;
    ScreenToClient(&area);
    CRgn clip;
    clip.CreateRectRgnIndirect(area);
    CWindowDC dc(hwnd);
    if (!dc.GetSafeHdc())
        return;
    dc.SelectClipRgn(clip);
    PaintBackground(dc);
}

// Windows also sends this message for read-only or disabled edits and for trackbars. Those get the
// solid brush so that old content is erased, while other controls get the hollow one and let the
// dialog's painting show through.
HBRUSH CFlatDialog::OnCtlColorStatic(HDC dc, HWND control)
{
    char className[256] = {};
    ::GetClassNameA(control, className, 255);
    if (lstrcmpiA(className, "Edit") == 0) {
        ::SetTextColor(dc, ::GetSysColor(COLOR_GRAYTEXT));
        ::SetBkColor(dc, backgroundColour);
        return backgroundBrush;
    }
    if (lstrcmpiA(className, "msctls_trackbar32") == 0) {
        ::SetTextColor(dc, textColour);
        return backgroundBrush;
    }
    ::SetTextColor(dc, textColour);
    ::SetBkColor(dc, backgroundColour);
    return hollowBrush;
}

void CFlatDialog::OnLButtonDown(LPARAM point)
{
    Default();
    HWND top = hwnd;
    // The WS_CHILD test matters because GetParent returns the owner of a popup; without it the
    // climb would go on past the dialog to its owner and drag that.
    while ((::GetWindowLongA(top, GWL_STYLE) & WS_CHILD) && ::GetParent(top))
        top = ::GetParent(top);
    ::PostMessageA(top, WM_NCLBUTTONDOWN, HTCAPTION, point);
}

LRESULT CFlatDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        PaintBackground(reinterpret_cast<HDC>(wParam));
        return TRUE;
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<LRESULT>(OnCtlColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)));
    case WM_LBUTTONDOWN:
        OnLButtonDown(lParam);
        // OnLButtonDown has already run the default handling, so the message must not go on to the
        // base class.
        return 0;
    default:
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
