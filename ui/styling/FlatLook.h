// The flat look: a per-thread window-procedure hook notices every dialog as it initialises and
// attaches a painter to each child control of a kind it knows; a 100 ms timer tracks which
// styled control is under the pointer and repaints those whose hot state changes.
#pragma once

#include <windows.h>

#include <map>

#include "FlatPainter.h"

class CFlatPainter;

// The dialog side: styles controls created after the dialog, and removes itself at the end.
class CFlatDialogHook {
public:
    virtual ~CFlatDialogHook() = default;
    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    HWND window = nullptr;
    WNDPROC previousProc = nullptr;
};

class CFlatLook : public IFlatPainterHost {
public:
    CFlatLook() { SetPainterHost(this); }
    ~CFlatLook();
    CFlatLook(const CFlatLook &) = delete;
    CFlatLook &operator=(const CFlatLook &) = delete;

    // threadId -1 means the calling thread; mode 1 styles dialogs at WM_INITDIALOG, any other
    // mode styles every child window as it is created.
    void InstallHook(int variant, DWORD threadId, int hookMode);
    void StyleDialog(HWND dialog, int variant);
    bool StyleWindow(HWND window, const char *className);
    bool Unstyle(HWND window) override;
    CFlatPainter *PainterOf(HWND window) const override;
    HWND HotWindow() const override { return hotWindow; }
    void OnTimer();

    int mode = 1;
    UINT_PTR timerId = 0;
    int paintVariant = 0;
    HWND hotWindow = nullptr;
    std::map<HWND, CFlatPainter *> painters;
    std::map<HWND, CFlatDialogHook *> dialogHooks;
    std::map<WORD, HHOOK> threadHooks;

private:
    bool Attach(HWND window, CFlatPainter *painter);
    void StyleChildren(HWND parent);
    static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK PainterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static void CALLBACK TimerProc(HWND, UINT, UINT_PTR, DWORD);
};

// The one engine of the process.
CFlatLook &FlatLook();
