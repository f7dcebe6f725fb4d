// CFlatLabel: a static text drawn at regular weight straight over the parent's background,
// which the parent repaints under it whenever the text changes.
#pragma once

#include "Gdi.h"
#include "Static.h"

#include <string>

class CFlatLabel : public CStatic {
public:
    CFlatLabel();

    BOOL PreTranslateMessage(MSG* message) override;
    // Draws the text into item->hDC over what is there.
    void DrawItem(DRAWITEMSTRUCT* item) override;

    CFont labelFont;
    std::string faceName;
    int fontHeight = 0;
    const COLORREF labelTextColour;
    const BOOL bold = FALSE;
    const BOOL italic = FALSE;
    const BOOL underline = FALSE;
    const BOOL transparent = TRUE;
    BOOL standardPaint = FALSE;
    BOOL repaintBackground = TRUE;
    UINT alignment = 0;
    CBrush backgroundBrush;

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void AnalyzeStyle();
    void OnPaint();
};
