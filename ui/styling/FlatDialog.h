// CFlatDialog: a dialog with its own frame line, background, caption bar and drag-anywhere, all
// painted from its erase-background handler; transparent children ask it for the background
// under them (IBackgroundPainter).
#pragma once

#include "BackgroundPainter.h"
#include "CaptionFont.h"
#include "Dialog.h"
#include "Gdi.h"

#include <string>

class CFlatDialog : public CDialog, public IBackgroundPainter {
public:
    explicit CFlatDialog(UINT templateId = 0, HWND parent = nullptr);

    void SetColours(COLORREF background, COLORREF frame, COLORREF text, COLORREF captionFillColour,
                    COLORREF captionTextValue);
    // style: 0 no caption bar, 1 flat bar, 2 bevelled bar, 3 text only on the background.
    void SetCaption(const std::string& text, int style, const CaptionFontSpec* fontSpec = nullptr,
                    BOOL redrawNow = FALSE);
    void PaintBackgroundUnder(const RECT& screenRect) override;

    // The eight bevel colours for a fill and a blend colour: two highlight rows, two highlight
    // columns, two shadow rows, two shadow columns.
    static void ComputeBevelColours(COLORREF fill, COLORREF blend, COLORREF colours[8]);

    COLORREF captionFill = RGB(220, 43, 25);
    COLORREF captionTextColour = RGB(255, 255, 255);
    COLORREF textColour = RGB(0, 0, 0);
    COLORREF backgroundColour = RGB(255, 255, 255);
    COLORREF frameColour = RGB(0, 0, 0);
    int captionHeight = 0;
    int captionMargin = 0;
    unsigned captionFormat = DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
    CFont captionFont;
    CBrush hollowBrush;
    CBrush backgroundBrush;
    std::string captionText = "X";
    COLORREF bevelColours[8] = {};
    const COLORREF bevelBlend = RGB(255, 255, 255);
    int captionStyle = 0;

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Paints the whole background (frame line, fill, caption) into dc.
    void PaintBackground(HDC dc);

private:
    void BuildCaptionFont(const CaptionFontSpec& caption, BOOL redrawNow);
    void RecreateBackgroundBrush();
    HBRUSH OnCtlColorStatic(HDC dc, HWND control);
    void OnLButtonDown(LPARAM point);
};
