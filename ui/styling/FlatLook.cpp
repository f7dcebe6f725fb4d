// The flat-look engine: the hook, the choice of painter by window class, and hot tracking.
#include "FlatLook.h"

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <new>

#include "ExceptionBoundary.h"
#include "FlatPainters.h"

namespace {

// Replaces the window procedures of common controls so that painter objects can draw their frames.
// A per-thread hook sees dialogs or child windows being set up and hands them to StyleDialog or
// StyleWindow, which picks a painter by class name and style. Attach records the painter in a map,
// and PainterProc looks it up there for each message. One timer shared by all painters moves the
// hot state to the control under the pointer. The engine owns painters, dialog hooks and timer,
// and each saved procedure must be restored before its object is deleted.
const UINT kHotTrackingPeriod = 100;

bool ClassIs(const char *className, const char *expected)
{
    return lstrcmpiA(className, expected) == 0;
}

// True if at least one of the bits is set, so a mask of several bits is no test for all of them.
bool HasStyle(HWND window, LONG bits)
{
    return (GetWindowLongA(window, GWL_STYLE) & bits) != 0;
}

bool HasClientEdge(HWND window)
{
    return (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0;
}

// The combo type is a two-bit value, not a flag: CBS_SIMPLE is 1 and CBS_DROPDOWNLIST is 3, so
// testing the bit alone would match both. A null window leaves the class name empty and gives
// false.
bool IsSimpleCombo(HWND window)
{
    char className[64] = "";
    GetClassNameA(window, className, sizeof className);
    return ClassIs(className, "ComboBox") && (GetWindowLongA(window, GWL_STYLE) & 3) == CBS_SIMPLE;
}

}  // namespace

CFlatLook &FlatLook()
{
    static CFlatLook engine;
    return engine;
}

// Hooks go first so that no further window gets styled during the teardown. Windows still alive
// get their old procedure back before the painter holding it is deleted.
CFlatLook::~CFlatLook()
{
    for (auto &entry : threadHooks)
        UnhookWindowsHookEx(entry.second);
    threadHooks.clear();
    if (timerId != 0) {
        KillTimer(nullptr, timerId);
        timerId = 0;
    }
    for (auto &entry : painters) {
        if (IsWindow(entry.first))
            SetWindowLongA(entry.first, GWL_WNDPROC, reinterpret_cast<LONG>(entry.second->previousProc));
        delete entry.second;
    }
    painters.clear();
    for (auto &entry : dialogHooks) {
        if (IsWindow(entry.first))
            SetWindowLongA(entry.first, GWL_WNDPROC, reinterpret_cast<LONG>(entry.second->previousProc));
        delete entry.second;
    }
    dialogHooks.clear();
}

// A thread id of -1 means the calling thread. For a thread that already has a hook, a second call
// changes only the mode and variant, which all threads share.
void CFlatLook::InstallHook(int variant, DWORD threadId, int hookMode)
{
    mode = hookMode;
    paintVariant = variant;
    if (threadId == static_cast<DWORD>(-1))
        threadId = GetCurrentThreadId();
    WORD key = static_cast<WORD>(threadId & 0xFFFF);
    if (threadHooks.count(key) != 0)
        return;
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, HookProc, nullptr, threadId);
    if (hook != nullptr)
        threadHooks[key] = hook;
}

// A WH_CALLWNDPROC hook runs before the window's own procedure sees the message. In mode 1 whole
// dialogs are styled at WM_INITDIALOG; in other modes each child window is styled at its
// WM_CREATE.
LRESULT CALLBACK CFlatLook::HookProc(int code, WPARAM wParam, LPARAM lParam)
{
    CFlatLook &engine = FlatLook();
    auto found = engine.threadHooks.find(static_cast<WORD>(GetCurrentThreadId() & 0xFFFF));
    if (found == engine.threadHooks.end())
        return CallNextHookEx(nullptr, code, wParam, lParam);
    HHOOK hook = found->second;
    if (code == HC_ACTION) {
        const CWPSTRUCT *sent = reinterpret_cast<const CWPSTRUCT *>(lParam);
        // Whatever styling the message brought, the next hook still gets it.
        CallGuardedVoid("CFlatLook::HookProc", sent->message, [&] {
            if (engine.mode == 1) {
                if (sent->message == WM_INITDIALOG)
                    engine.StyleDialog(sent->hwnd, engine.paintVariant);
            } else if (sent->message == WM_CREATE && HasStyle(sent->hwnd, WS_CHILD)) {
                char className[64] = "";
                GetClassNameA(sent->hwnd, className, sizeof className);
                if (strcmp(className, "ScrollBar") != 0)
                    engine.StyleWindow(sent->hwnd, nullptr);
            }
        });
    }
    return CallNextHookEx(hook, code, wParam, lParam);
}

void CFlatLook::StyleDialog(HWND dialog, int variant)
{
    paintVariant = variant;
    // Hooking a dialog twice would save DialogProc as its own previous procedure, and forwarding a
    // message would then recurse without end.
    if (dialogHooks.count(dialog) != 0)
        return;
    for (HWND child = GetTopWindow(dialog); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        char className[64] = "";
        GetClassNameA(child, className, sizeof className);
        // Nested dialogs are left out here; each gets its own WM_INITDIALOG and is styled through
        // that.
        if (HasStyle(child, WS_CHILD) && !ClassIs(className, "#32770"))
            StyleWindow(child, nullptr);
    }
    CFlatDialogHook *hook = new (std::nothrow) CFlatDialogHook;
    if (hook != nullptr) {
        hook->window = dialog;
        hook->previousProc = reinterpret_cast<WNDPROC>(GetWindowLongA(dialog, GWL_WNDPROC));
        SetWindowLongA(dialog, GWL_WNDPROC, reinterpret_cast<LONG>(DialogProc));
        dialogHooks[dialog] = hook;
    }
    for (HWND child = GetTopWindow(dialog); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        CFlatPainter *painter = PainterOf(child);
        if (painter != nullptr)
            painter->Redraw();
    }
}

void CFlatLook::StyleChildren(HWND parent)
{
    for (HWND child = GetTopWindow(parent); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        StyleWindow(child, nullptr);
}

// Returns true only if this window itself got a painter. Containers such as a simple combo box
// return false even when a window inside them was styled, and so does a window that already has a
// painter.
bool CFlatLook::StyleWindow(HWND window, const char *givenClass)
{
    if (window == nullptr || PainterOf(window) != nullptr)
        return false;
    char className[64] = "";
    if (givenClass != nullptr)
        lstrcpynA(className, givenClass, sizeof className);
    else
        GetClassNameA(window, className, sizeof className);
    LONG style = GetWindowLongA(window, GWL_STYLE);
    bool clientEdge = HasClientEdge(window);

    CFlatPainter *painter = nullptr;
    if (ClassIs(className, "Button")) {
        return false;
    } else if (ClassIs(className, "ComboBox")) {
        if ((style & 3) == CBS_SIMPLE) {
            // The simple combo gets no painter of its own; its edit and list are styled instead,
            // and the edit is recognised by IsSimpleCombo on its parent.
            StyleChildren(window);
            return false;
        }
        painter = new (std::nothrow) CFlatComboPainter;
    } else if (ClassIs(className, "Edit")) {
        if (IsSimpleCombo(GetParent(window)))
            painter = new (std::nothrow) CFlatSimpleComboEditPainter;
        else if (clientEdge)
            painter = new (std::nothrow) CFlatEditPainter;
    } else if (ClassIs(className, "ListBox") || ClassIs(className, "SysListView32") ||
               ClassIs(className, "SysTreeView32") || ClassIs(className, "ComboLBox") ||
               ClassIs(className, "msctls_hotkey32") || ClassIs(className, "RichEdit") ||
               ClassIs(className, "RichEdit20W")) {
        if (clientEdge)
            painter = new (std::nothrow) CFlatPainter;
    } else if (ClassIs(className, "SysMonthCal32")) {
        painter = new (std::nothrow) CFlatPainter;
    } else if (ClassIs(className, "SHELLDLL_DefView") || ClassIs(className, "ComboBoxEx32")) {
        // These windows only wrap the real control, so the styling goes to their topmost child.
        StyleWindow(GetTopWindow(window), nullptr);
        return false;
    } else if (ClassIs(className, "SysDateTimePick32")) {
        if (!clientEdge)
            return false;
        painter = new (std::nothrow) CFlatDateTimePainter;
        if (painter != nullptr && Attach(window, painter)) {
            // With DTS_UPDOWN the picker contains an up-down control, which gets a painter of its
            // own.
            if (style & DTS_UPDOWN)
                StyleWindow(GetTopWindow(window), nullptr);
            return true;
        }
        return false;
    } else if (ClassIs(className, "msctls_updown32")) {
        painter = new (std::nothrow) CFlatSpinPainter;
    } else if (ClassIs(className, "ScrollBar")) {
        // Size boxes and grips share the scroll bar class but have no arrows or thumb to draw.
        if ((style & (SBS_SIZEBOX | SBS_SIZEGRIP)) == 0)
            painter = new (std::nothrow) CFlatScrollBarPainter;
    } else if (ClassIs(className, "SysIPAddress32")) {
        if (clientEdge)
            painter = new (std::nothrow) CFlatIpAddressPainter;
    } else if (ClassIs(className, "msctls_trackbar32")) {
        painter = new (std::nothrow) CFlatTrackbarPainter;
    } else if (ClassIs(className, "SysHeader32")) {
        if (style & HDS_BUTTONS)
            painter = new (std::nothrow) CFlatHeaderPainter;
    } else if (ClassIs(className, "ToolbarWindow32")) {
        if ((style & TBSTYLE_FLAT) == 0) {
            StyleChildren(window);
            painter = new (std::nothrow) CFlatToolbarPainter;
        }
    }
    return painter != nullptr && Attach(window, painter);
}

// Takes ownership of the painter: on failure it is deleted here, so callers must not use it after
// a false result.
bool CFlatLook::Attach(HWND window, CFlatPainter *painter)
{
    painter->paintVariant = paintVariant;
    painter->window = window;
    painter->previousProc = reinterpret_cast<WNDPROC>(GetWindowLongA(window, GWL_WNDPROC));
    if (painter->previousProc == nullptr) {
        delete painter;
        return false;
    }
    SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG>(PainterProc));
    painters[window] = painter;
    // The first painter starts the timer for all of them, and Unstyle stops it when the last one
    // goes.
    if (timerId == 0)
        timerId = SetTimer(nullptr, 0, kHotTrackingPeriod, TimerProc);
    return true;
}

// The old procedure goes back before the painter is deleted, so no message can reach a dead
// object. Returns false for a window without a painter.
bool CFlatLook::Unstyle(HWND window)
{
    auto found = painters.find(window);
    if (found == painters.end())
        return false;
    CFlatPainter *painter = found->second;
    SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG>(painter->previousProc));
    painters.erase(found);
    delete painter;
    if (hotWindow == window)
        hotWindow = nullptr;
    if (painters.empty() && timerId != 0) {
        KillTimer(nullptr, timerId);
        timerId = 0;
    }
    return true;
}

CFlatPainter *CFlatLook::PainterOf(HWND window) const
{
    auto found = painters.find(window);
    return found == painters.end() ? nullptr : found->second;
}

void CALLBACK CFlatLook::TimerProc(HWND, UINT message, UINT_PTR, DWORD)
{
    CallGuardedVoid("CFlatLook::TimerProc", message, [] { FlatLook().OnTimer(); });
}

void CFlatLook::OnTimer()
{
    // While a window of this thread has the mouse captured, as in a drag, the hot state stays as
    // it is.
    if (painters.empty() || GetCapture() != nullptr)
        return;
    POINT pointer;
    GetCursorPos(&pointer);
    HWND under = WindowFromPoint(pointer);
    CFlatPainter *candidate = PainterOf(under);
    // The pointer may be over an inner window of a styled control, such as the edit in a drop-down
    // combo, so the parent's painter is tried next.
    if (candidate == nullptr && under != nullptr)
        candidate = PainterOf(GetParent(under));

    CFlatPainter *hot = PainterOf(hotWindow);
    if (candidate != nullptr) {
        // Without a change nothing is redrawn; otherwise the control under a resting pointer would
        // be repainted on every tick, ten times a second.
        if (!candidate->HitChanged(pointer))
            return;
        // The old control is redrawn without kHot before the new one gets it. Both can be the same
        // painter, when the pointer moves between items of one control.
        if (hot != nullptr) {
            hot->state &= static_cast<WORD>(~CFlatPainter::kHot);
            hot->Redraw();
            hotWindow = nullptr;
        }
        candidate->state |= CFlatPainter::kHot;
        candidate->Redraw();
        hotWindow = candidate->window;
    } else if (hot != nullptr) {
        // The pointer has left the styled controls, so the last hot one returns to its normal
        // look.
        hot->state &= static_cast<WORD>(~CFlatPainter::kHot);
        hot->Redraw();
        hotWindow = nullptr;
    }
}

LRESULT CALLBACK CFlatLook::PainterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CFlatPainter *painter = FlatLook().PainterOf(window);
    // Without a painter the saved procedure is unknown, so the default one answers.
    if (painter == nullptr)
        return DefWindowProcA(window, message, wParam, lParam);
    return CallGuarded("CFlatLook::PainterProc", message, static_cast<LRESULT>(0),
                       [&] { return painter->OnMessage(message, wParam, lParam); });
}

LRESULT CALLBACK CFlatLook::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto found = FlatLook().dialogHooks.find(window);
    if (found == FlatLook().dialogHooks.end())
        return DefWindowProcA(window, message, wParam, lParam);
    CFlatDialogHook *hook = found->second;
    return CallGuarded("CFlatLook::DialogProc", message, static_cast<LRESULT>(0),
                       [&] { return hook->OnMessage(message, wParam, lParam); });
}

LRESULT CFlatDialogHook::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCDESTROY) {
        // Copied to locals because the object deletes itself below. The old procedure gets the
        // message first, and WM_NCDESTROY is the last one a window receives, so the hook is not
        // needed again.
        HWND self = window;
        WNDPROC previous = previousProc;
        CallWindowProcA(previous, self, message, wParam, lParam);
        SetWindowLongA(self, GWL_WNDPROC, reinterpret_cast<LONG>(previous));
        FlatLook().dialogHooks.erase(self);
        delete this;
        return 0;
    }
    // A child created after StyleDialog's pass announces itself here with its handle in lParam and
    // is styled then; the dialog still receives the message.
    if (message == WM_PARENTNOTIFY && LOWORD(wParam) == WM_CREATE)
        FlatLook().StyleWindow(reinterpret_cast<HWND>(lParam), nullptr);
    return CallWindowProcA(previousProc, window, message, wParam, lParam);
}
