// CWnd: a non-owning view of a window, bound to one object through a per-thread handle map.
//
// How the window layer works, in short:
// - Binding. SubclassWindow (or SubclassDlgItem, or DDX_Control from a dialog) records the object
//   in the calling thread's map, calls PreSubclassWindow, then puts StaticWindowProc in place of
//   the window's procedure. CreateEx binds the new window before its first message. A dialog
//   binds itself at WM_INITDIALOG (see Dialog.h).
// - Dispatch. Every message reaches the one virtual WindowProc(message, wParam, lParam); a class
//   switches on the messages it handles and ends with its base class's WindowProc, which ends in
//   Default(): the window procedure that was there before us, with the current message.
// - Reflection. Before the parent's WindowProc sees WM_DRAWITEM, WM_CTLCOLOR* or WM_NOTIFY, the
//   control they concern is offered it through OnChildNotify, when that control is one of ours
//   on this thread. A control that answers TRUE supplies the result and the parent never sees it.
// - Unbinding. At WM_NCDESTROY the previous procedure is put back (when ours is still in place)
//   and the map entry dropped; PostNcDestroy runs last, once no message of the object is on the
//   stack any more, so an object may `delete this` there.
// - The object never destroys its window by itself, except a CDialog (see there). An object that
//   is destroyed while still bound gives the window its previous procedure back.
// - No exception leaves a window procedure: the exception boundary (ExceptionBoundary.h)
//   catches it around the object's handling, traces it and answers 0.
#pragma once

#include <windows.h>

#include <string>

class CWnd {
public:
    CWnd() = default;
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND GetSafeHwnd() const { return hwnd; }
    operator HWND() const { return hwnd; }

    // The object bound to a window on the calling thread, or null.
    static CWnd* FromHandlePermanent(HWND window);

    // Binds this object to an existing window and subclasses it; FALSE when the object is
    // already bound, the window is null, or already bound to another object.
    BOOL SubclassWindow(HWND window);
    BOOL SubclassDlgItem(int id, HWND parent);
    // Gives the window its previous procedure back and unbinds; returns the window.
    HWND UnsubclassWindow();

    // Creates a window and binds it before its first message (WM_NCCREATE reaches WindowProc).
    BOOL CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                  int x, int y, int width, int height, HWND parent, HMENU menuOrId,
                  void* createParam = nullptr);
    BOOL DestroyWindow();

    // Called in the modal loops of this layer for each of our windows from the message's
    // target up to the dialog; TRUE means the message is consumed.
    virtual BOOL PreTranslateMessage(MSG* message);

    // --- thin call-throughs, all on hwnd
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::SendMessageA(hwnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::PostMessageA(hwnd, message, wParam, lParam);
    }
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongA(hwnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongA(hwnd, GWL_EXSTYLE)); }
    // Removes then adds style bits; with swpFlags, SetWindowPos applies the frame change.
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT swpFlags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags = 0);
    void SetWindowText(const std::string& text) { ::SetWindowTextA(hwnd, text.c_str()); }
    std::string GetWindowText() const;
    void Invalidate(BOOL erase = TRUE) const { ::InvalidateRect(hwnd, nullptr, erase); }
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE) const { ::InvalidateRect(hwnd, rect, erase); }
    void UpdateWindow() const { ::UpdateWindow(hwnd); }
    RECT GetClientRect() const;
    RECT GetWindowRect() const;
    void ClientToScreen(RECT* rect) const;
    void ScreenToClient(RECT* rect) const;
    HWND GetParent() const { return ::GetParent(hwnd); }
    HWND GetDlgItem(int id) const { return ::GetDlgItem(hwnd, id); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(hwnd); }
    HFONT GetFont() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }
    void SetFont(HFONT font, BOOL redraw = TRUE) const {
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
    }
    BOOL ShowWindow(int command) const { return ::ShowWindow(hwnd, command); }
    BOOL EnableWindow(BOOL enable = TRUE) const { return ::EnableWindow(hwnd, enable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(hwnd); }
    BOOL SetWindowPos(HWND after, int x, int y, int width, int height, UINT flags) const {
        return ::SetWindowPos(hwnd, after, x, y, width, height, flags);
    }
    HWND SetFocus() const { return ::SetFocus(hwnd); }

protected:
    // Called after binding and before the window procedure is replaced.
    virtual void PreSubclassWindow();
    // The class's message switch; end with the base class's WindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // A message of the parent that concerns this control (WM_DRAWITEM, WM_CTLCOLOR*,
    // WM_NOTIFY, unchanged); TRUE with *result set takes it over.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // After the window is gone and the object unbound; the last call the object gets from it.
    virtual void PostNcDestroy();

    // The previous window procedure with the message being handled now.
    LRESULT Default();
    // The previous window procedure with any message.
    LRESULT CallPrevious(UINT message, WPARAM wParam, LPARAM lParam);

    HWND hwnd = nullptr;

private:
    friend class CDialog;
    static LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam);
    static BOOL ReflectToChild(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    BOOL Bind(HWND window);
    void Unbind();

    WNDPROC previousProc = nullptr;
    MSG current = {};
    int nesting = 0;
    bool destroyPending = false;
};
