// The per-module look of the message boxes: colours, button icon, picture and button labels.
#pragma once

#include <windows.h>

#include <string>

struct MessageBoxSettings {
    int picture = 0;       // bitmap resource at the top-left of a box without caption; 0 = none
    int buttonIcon = 0;    // icon resource of every button's face; 0 = none
    int background = 0xFFFFFF;
    int textColour = 0x000000;
    int frameColour = 0x000000;
    int captionFill = 0x0000FF;
    int captionTextColour = 0xFFFFFF;
    // Labels of the buttons with the identifiers 1 (IDOK) to 7 (IDNO).
    std::wstring labels[7] = {L"&Ok", L"&Cancel", L"&Abort", L"&Retry", L"&Ignore", L"&Yes", L"&No"};
};

// The settings of window's module (its instance handle), or of the program's module when
// window is null; the defaults for a module without settings.
MessageBoxSettings GetMessageBoxSettings(HWND window);
// Stores a copy for that module; empty labels get their default labels.
void SetMessageBoxSettings(HWND window, const MessageBoxSettings& settings);

// The module whose settings and resources a box of this parent uses.
HINSTANCE MessageBoxModule(HWND window);
