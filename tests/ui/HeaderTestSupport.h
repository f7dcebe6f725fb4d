// What the header and status-list tests share: a parent window that records and answers
// notifications, and real mouse input.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "Wnd.h"

namespace headertest {

// A popup parent window; records the notification codes it receives and answers begin-drag
// and end-drag with the values set here.
class CTestParent : public CWnd {
public:
    BOOL Create(int x, int y, int width, int height);
    std::vector<UINT> codes;
    std::vector<int> itemClicks;  // iItem of each HDN_ITEMCLICK
    LRESULT beginDragAnswer = 0;
    LRESULT endDragAnswer = 0;
    int Count(UINT code) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The window tests' one message pump and pixel capture.
using uitest::Capture;
using uitest::Pump;
using uitest::PumpUntil;

// Real mouse input through SendInput, each followed by pumping until the system has it.
void MoveMouse(int screenX, int screenY);
void PressLeft();
void ReleaseLeft();

}  // namespace headertest
