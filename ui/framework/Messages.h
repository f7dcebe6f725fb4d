// Private window messages shared by the controls and the dialogs.
#pragma once

#include <windows.h>

// A control sends it to itself when the mouse enters it.
constexpr UINT UM_MOUSEENTER = WM_USER + 0x2A3;
