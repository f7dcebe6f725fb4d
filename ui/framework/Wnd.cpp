// CWnd: binding, dispatch, reflection and unbinding of our window objects.
#include "Wnd.h"

#include "ExceptionBoundary.h"
#include "HandleMap.h"

#include <vector>

namespace {
// The object CreateEx is creating on this thread; the creation hook binds it to the first
// window the thread creates.
thread_local CWnd* creatingObject = nullptr;
thread_local HHOOK creationHook = nullptr;

// Finds the control a parent's message is about. Null means the message is not reflected and goes
// straight to the parent's WindowProc.
HWND ReflectionTarget(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        // For a menu item hwndItem holds a menu handle, not a window, so there is no control to
        // offer it to.
        return (item && item->CtlType != ODT_MENU) ? item->hwndItem : nullptr;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        return header ? header->hwndFrom : nullptr;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        // The WM_CTLCOLOR messages carry the DC in wParam and the control's window in lParam.
        return reinterpret_cast<HWND>(lParam);
    default:
        (void)wParam;
        return nullptr;
    }
}
}

CWnd::~CWnd()
{
    if (hwnd)
        UnsubclassWindow();
}

CWnd* CWnd::FromHandlePermanent(HWND window)
{
    return handle_map::Find(window);
}

BOOL CWnd::Bind(HWND window)
{
    // Keeps object and window one to one: a bound object takes no second window, and a window
    // already in this thread's map takes no second object.
    if (!window || hwnd || handle_map::Find(window))
        return FALSE;
    hwnd = window;
    handle_map::Add(window, this);
    return TRUE;
}

void CWnd::Unbind()
{
    if (!hwnd)
        return;
    // The map entry is looked up by hwnd, so it must go before the member is cleared.
    handle_map::Remove(hwnd);
    hwnd = nullptr;
}

BOOL CWnd::SubclassWindow(HWND window)
{
    if (!::IsWindow(window) || !Bind(window))
        return FALSE;
    // At this point hwnd is set, so an override can use the window, but messages still go to the
    // old procedure.
    PreSubclassWindow();
    previousProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::StaticWindowProc)));
    // Without our procedure in place WM_NCDESTROY would not reach the object, so the binding is
    // undone.
    if (!previousProc) {
        Unbind();
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(int id, HWND parent)
{
    return SubclassWindow(::GetDlgItem(parent, id));
}

HWND CWnd::UnsubclassWindow()
{
    // Copied because Unbind clears hwnd before the handle is returned.
    HWND window = hwnd;
    if (!window)
        return nullptr;
    auto ours = reinterpret_cast<LONG_PTR>(&CWnd::StaticWindowProc);
    // If someone else subclassed the window after us, writing our saved procedure back would cut
    // theirs out of the chain, so the window is then left as it is.
    if (previousProc && ::GetWindowLongPtrA(window, GWLP_WNDPROC) == ours)
        ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc));
    previousProc = nullptr;
    Unbind();
    return window;
}

// Windows calls the hook with HCBT_CREATEWND when the handle exists but no message has been sent
// to it yet, which is what lets the object see WM_NCCREATE.
LRESULT CALLBACK CWnd::CreationHook(int code, WPARAM wParam, LPARAM lParam)
{
    HHOOK hook = creationHook;
    if (code == HCBT_CREATEWND && creatingObject) {
        CWnd* object = creatingObject;
        // Cleared before anything else runs, so that further windows created meanwhile, such as
        // children made in WM_CREATE, are not taken for this object's window.
        creatingObject = nullptr;
        HWND window = reinterpret_cast<HWND>(wParam);
        // An object whose preparation failed stays unbound: bound without our procedure in
        // place, it would never see WM_NCDESTROY and its map entry would outlive the window.
        if (object->Bind(window) && !CallGuarded("CWnd::CreationHook", 0u, false, [&] {
                object->PreSubclassWindow();
                object->previousProc = reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(
                    window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::StaticWindowProc)));
                return true;
            }))
            object->Unbind();
    }
    return ::CallNextHookEx(hook, code, wParam, lParam);
}

BOOL CWnd::CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    int x, int y, int width, int height, HWND parent, HMENU menuOrId, void* createParam)
{
    if (hwnd)
        return FALSE;
    creationHook = ::SetWindowsHookExA(WH_CBT, &CWnd::CreationHook, nullptr, ::GetCurrentThreadId());
    if (!creationHook)
        return FALSE;
    creatingObject = this;
    HWND window = ::CreateWindowExA(exStyle, className, windowName, style, x, y, width, height,
                                    parent, menuOrId, ::GetModuleHandleA(nullptr), createParam);
    // Creation can fail before the hook fires, for instance on an unknown class name; the pointer
    // must not linger then.
    creatingObject = nullptr;
    ::UnhookWindowsHookEx(creationHook);
    creationHook = nullptr;
    if (!window) {
        // A window that failed after binding has already been unbound at WM_NCDESTROY.
        return FALSE;
    }
    // A window can exist without having been bound, when Bind refused it or the preparation threw;
    // the caller gets FALSE in that case too.
    return hwnd == window;
}

BOOL CWnd::DestroyWindow()
{
    return hwnd ? ::DestroyWindow(hwnd) : FALSE;
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

void CWnd::PreSubclassWindow()
{
}

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*)
{
    return FALSE;
}

void CWnd::PostNcDestroy()
{
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallPrevious(message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    // Uses the message as Dispatch stored it, so changes a handler made to its own parameters have
    // no effect here.
    return CallPrevious(current.message, current.wParam, current.lParam);
}

LRESULT CWnd::CallPrevious(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A handler may unbind its object halfway through a message. The handle saved in current then
    // still names the right window, and with previousProc cleared the message ends in
    // DefWindowProcA.
    HWND window = hwnd ? hwnd : current.hwnd;
    if (previousProc)
        return ::CallWindowProcA(previousProc, window, message, wParam, lParam);
    return ::DefWindowProcA(window, message, wParam, lParam);
}

BOOL CWnd::ReflectToChild(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    HWND child = ReflectionTarget(message, wParam, lParam);
    // WM_CTLCOLORDLG, for example, can name the dialog itself, which is not a child to reflect to.
    if (!child || child == parent)
        return FALSE;
    CWnd* object = handle_map::Find(child);
    if (!object)
        return FALSE;
    return object->OnChildNotify(message, wParam, lParam, result);
}

LRESULT CWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handlers can re-enter this method. If handling WM_PAINT sends WM_SETTEXT to the same window,
    // nesting goes 1, 2, 1, and restoring the saved message makes a later Default() replay
    // WM_PAINT again. Members are used after the handler returns, so a handler must not delete its
    // object; PostNcDestroy is the place for that.
    MSG saved = current;
    current.hwnd = hwnd;
    current.message = message;
    current.wParam = wParam;
    current.lParam = lParam;
    ++nesting;
    // Guarded here rather than around the whole of StaticWindowProc, so that the unbinding and
    // the nesting count below hold whatever the object's handling threw.
    LRESULT result = CallGuarded("CWnd::WindowProc", message, static_cast<LRESULT>(0), [&] {
        LRESULT reflected = 0;
        if (ReflectToChild(hwnd, message, wParam, lParam, &reflected))
            return reflected;
        return WindowProc(message, wParam, lParam);
    });
    if (message == WM_NCDESTROY) {
        // Done after the handling, so that WindowProc and the previous procedure still see
        // WM_NCDESTROY with the window bound.
        UnsubclassWindow();
        destroyPending = true;
    }
    --nesting;
    current = saved;
    // If a WM_COMMAND handler destroys the window, WM_NCDESTROY runs at nesting 2 and only sets
    // the flag; PostNcDestroy follows when WM_COMMAND itself returns and the count reaches 0.
    if (destroyPending && nesting == 0) {
        // Reset before the call, since the object may be gone afterwards; from there on only the
        // local result is used.
        destroyPending = false;
        CallGuardedVoid("CWnd::PostNcDestroy", message, [this] { PostNcDestroy(); });
    }
    return result;
}

LRESULT CALLBACK CWnd::StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* object = handle_map::Find(window);
    if (!object)
        return ::DefWindowProcA(window, message, wParam, lParam);
    // Dispatch runs the object's code inside the exception boundary.
    return object->Dispatch(message, wParam, lParam);
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT swpFlags)
{
    DWORD style = GetStyle();
    // Removal comes first, so a bit in both masks ends up set: style 5 with remove 4 and add 2
    // gives 3.
    DWORD changed = (style & ~remove) | add;
    if (changed == style)
        return FALSE;
    ::SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(changed));
    // Windows caches frame data, so a change to the border needs SWP_FRAMECHANGED in swpFlags to
    // show. The zero position and size are ignored because of the fixed flags.
    if (swpFlags)
        ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags)
{
    DWORD style = GetExStyle();
    DWORD changed = (style & ~remove) | add;
    if (changed == style)
        return FALSE;
    ::SetWindowLongA(hwnd, GWL_EXSTYLE, static_cast<LONG>(changed));
    if (swpFlags)
        ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
    return TRUE;
}

std::string CWnd::GetWindowText() const
{
    int length = ::GetWindowTextLengthA(hwnd);
    if (length <= 0)
        return std::string();
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    int copied = ::GetWindowTextA(hwnd, buffer.data(), length + 1);
    // The reported length may exceed the real one, so the string is cut to the count actually
    // copied.
    return std::string(buffer.data(), static_cast<size_t>(copied > 0 ? copied : 0));
}

RECT CWnd::GetClientRect() const
{
    RECT rect = {};
    ::GetClientRect(hwnd, &rect);
    return rect;
}

RECT CWnd::GetWindowRect() const
{
    RECT rect = {};
    ::GetWindowRect(hwnd, &rect);
    return rect;
}

void CWnd::ClientToScreen(RECT* rect) const
{
    ::MapWindowPoints(hwnd, HWND_DESKTOP, reinterpret_cast<POINT*>(rect), 2);
}

void CWnd::ScreenToClient(RECT* rect) const
{
    ::MapWindowPoints(HWND_DESKTOP, hwnd, reinterpret_cast<POINT*>(rect), 2);
}
