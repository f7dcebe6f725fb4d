// The dialog template of a message box, built in memory for each box.
#pragma once

#include "MessageBoxSettings.h"

#include <windows.h>

#include <string>
#include <vector>

// One control of the box as the template gives it (dialog units).
struct MessageBoxItem {
    WORD classAtom;      // 0x0080 button, 0x0082 static
    DWORD style;
    short x, y, cx, cy;
    int id;
    std::wstring title;
    WORD ordinal;        // resource ordinal as the title when non-zero
};

constexpr int messageStaticId = 255;
constexpr int headerStaticId = 256;
constexpr short messageBoxButtonWidth = 66;
constexpr short messageBoxButtonHeight = 12;
constexpr short messageBoxButtonTop = 42;

class CFlatMessageBox;

// The optional record of caller-defined buttons, header and timer.
struct MessageBoxCustom {
    std::wstring headerText;
    int buttonCount = 0;
    std::wstring buttonLabels[3];
    UINT timerInterval = 0;
    void (*timerCallback)(CFlatMessageBox* box, LPARAM userValue) = nullptr;
    LPARAM userValue = 0;
};

// The buttons for the low four bits of type, labelled from settings (or custom), with the
// default button marked BS_DEFPUSHBUTTON and laid out in one row.
std::vector<MessageBoxItem> ChooseMessageBoxButtons(UINT type, const MessageBoxSettings& settings,
                                                    const MessageBoxCustom* custom);

// All items of a box: the picture (only without caption), the buttons, the header static
// (only with a header text), the message static.
std::vector<MessageBoxItem> LayOutMessageBox(UINT type, bool hasCaption, const MessageBoxSettings& settings,
                                             const MessageBoxCustom* custom, short* width, short* height);

// The DLGTEMPLATEEX in one block, DWORD-aligned.
std::vector<DWORD> BuildMessageBoxTemplate(const std::wstring& caption, short width, short height,
                                           const std::vector<MessageBoxItem>& items);
