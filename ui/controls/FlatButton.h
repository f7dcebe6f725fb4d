// CFlatButton: a push button that draws itself: an icon face, a caption coloured by state, no
// background of its own (the parent paints it), an optional border and a hand cursor.
#pragma once

#include "Button.h"
#include "Gdi.h"

#include <vector>

struct ButtonImage {
    HICON icon = nullptr;
    BOOL owned = FALSE;
};

// The images of one slot, in the order hot, normal, pressed, disabled.
struct ButtonImageSlot {
    ButtonImage hot;
    ButtonImage normal;
    ButtonImage pressed;
    ButtonImage disabled;
};

class CFlatButton : public CButton {
public:
    CFlatButton();
    ~CFlatButton() override;

    // Loads the images of a slot from the module holding icon group idHot; 0 = none. Without
    // idDisabled the disabled image is a greyscale copy of the normal one.
    void SetIcons(WORD idHot, WORD idNormal, WORD idPressed, WORD idDisabled, int slot = 0);
    void SetDrawBorder(BOOL draw);
    void SetHandCursor(BOOL useHand);

    // A greyscale copy of an icon (black stays black), sharing its mask; null on failure.
    static HICON MakeGrayIcon(HICON icon);

    BOOL PreTranslateMessage(MSG* message) override;
    void DrawItem(DRAWITEMSTRUCT* item) override;

    BOOL hover = FALSE;
    BOOL focused = FALSE;
    BOOL pressed = FALSE;
    BOOL disabled = FALSE;
    BOOL drawBorder = TRUE;
    const BOOL transparent = TRUE;
    BOOL repaintBackground = TRUE;
    UINT alignment = 0;
    DWORD lastStyle = 0;
    int buttonType = 0;
    BYTE imageHeight = 0;
    BYTE imageWidth = 0;
    int currentSlot = 0;
    int slotCount = 0;
    const COLORREF textColourNormal = RGB(0, 0, 0);
    const COLORREF textColourHot = RGB(0, 0, 200);
    const COLORREF textColourPressed = RGB(200, 0, 0);
    const COLORREF backColour = RGB(255, 255, 255);
    const COLORREF borderColour = RGB(0, 0, 0);
    CFont buttonFont;
    CBrush backgroundBrush;
    std::vector<ButtonImageSlot> slots;
    HCURSOR handCursor = nullptr;

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    bool IsPushButton() const;
    bool HotDiffersFromNormal() const;
    void MakeBackgroundBrush();
    void UpdateState(const DRAWITEMSTRUCT& item);
    void DrawFaceImage(HDC dc, const RECT& rect);
    void DrawCaption(HDC dc, const RECT& rect);
    void DrawBorder(HDC dc, const RECT& rect);
    void UpdateImageSize();
    void FreeImageSlot(int slot);
    LRESULT OnMouseMove(LPARAM point);

    bool handCursorOwned = false;
};
