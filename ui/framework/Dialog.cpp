// CDialog: template lookup, binding at WM_INITDIALOG, the modal loop and the default commands.
#include "Dialog.h"

#include "App.h"
#include "CommonControls.h"
#include "ExceptionBoundary.h"
#include "HandleMap.h"

void DDX_Control(CDataExchange* exchange, int id, CWnd& control)
{
    // OnInitDialog and OnOK both reach this through UpdateData, so a control that already has a
    // window is skipped and not subclassed twice.
    if (!exchange || !exchange->dialog || control.GetSafeHwnd())
        return;
    control.SubclassDlgItem(id, exchange->dialog->GetSafeHwnd());
}

CDialog::CDialog(UINT id, HWND parent) : dialogTemplateId(id), parentWindow(parent)
{
}

CDialog::~CDialog()
{
    // The derived part of the object is already gone here, so messages sent during this
    // destruction reach CDialog's own handlers, not overrides.
    if (hwnd && ::IsWindow(hwnd))
        ::DestroyWindow(hwnd);
}

BOOL CDialog::InitModalIndirect(const void* dialogTemplate, HWND parent)
{
    if (!dialogTemplate)
        return FALSE;
    // Only the pointer is kept. CreateFromTemplate prefers it to a resource id.
    indirectTemplate = dialogTemplate;
    dialogTemplateId = 0;
    parentWindow = parent;
    return TRUE;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only the WM_INITDIALOG of a window not yet bound is taken. FALSE for the rest asks the
    // system for its default dialog handling.
    if (message != WM_INITDIALOG || handle_map::Find(window))
        return FALSE;
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    if (!dialog || !dialog->Bind(window))
        return TRUE;
    // As in the creation hook: a dialog whose preparation failed is left unbound.
    if (!CallGuarded("CDialog::DialogProc", message, false, [&] {
            dialog->PreSubclassWindow();
            dialog->previousProc = reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(
                window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::StaticWindowProc)));
            return true;
        })) {
        dialog->Unbind();
        return TRUE;
    }
    // The window procedure was swapped while this message was already being delivered, so it is
    // dispatched by hand; otherwise OnInitDialog would not run.
    return static_cast<INT_PTR>(dialog->Dispatch(WM_INITDIALOG, wParam, lParam));
}

HWND CDialog::CreateFromTemplate(HWND owner)
{
    // Pictures and icons the template names come from the same module as the template.
    const void* dialogTemplate = indirectTemplate;
    templateModule = GetResourceHandle();
    if (!dialogTemplate && dialogTemplateId) {
        HRSRC found = ::FindResourceA(templateModule, MAKEINTRESOURCEA(dialogTemplateId),
                                      reinterpret_cast<LPCSTR>(RT_DIALOG));
        HGLOBAL loaded = found ? ::LoadResource(templateModule, found) : nullptr;
        dialogTemplate = loaded ? ::LockResource(loaded) : nullptr;
    }
    // One object holds one window at a time, so a second creation is refused while the first still
    // exists.
    if (!dialogTemplate || hwnd)
        return nullptr;
    // A template may name list views and headers, whose classes exist once comctl32 is loaded.
    LoadCommonControls();
    // Reset before the window is created, because OnInitDialog runs inside that call and may
    // already call EndDialog; a later reset would lose its result.
    ended = false;
    result = -1;
    return ::CreateDialogIndirectParamA(templateModule, static_cast<const DLGTEMPLATE*>(dialogTemplate),
                                        owner, &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
}

BOOL CDialog::Create(HWND parent)
{
    if (parent)
        parentWindow = parent;
    modal = false;
    return CreateFromTemplate(parentWindow) != nullptr;
}

INT_PTR CDialog::DoModal()
{
    modal = true;
    HWND owner = parentWindow;
    HWND window = CreateFromTemplate(owner);
    if (!window) {
        modal = false;
        return -1;
    }
    // Only an owner disabled by this call is enabled again; one that was already disabled stays
    // so.
    bool reenableOwner = false;
    if (owner && ::IsWindowEnabled(owner)) {
        ::EnableWindow(owner, FALSE);
        reenableOwner = true;
    }
    // A dialog that OnInitDialog has already ended is not shown.
    if (!ended && hwnd && !::IsWindowVisible(window))
        ::ShowWindow(window, SW_SHOWNORMAL);
    RunModalLoop();
    // The owner is enabled before the dialog window is destroyed, since a disabled window cannot
    // take the activation and another program's window could come forward.
    if (reenableOwner)
        ::EnableWindow(owner, TRUE);
    if (owner && ::GetActiveWindow() == window)
        ::SetActiveWindow(owner);
    if (hwnd)
        ::DestroyWindow(hwnd);
    modal = false;
    return result;
}

BOOL CDialog::PreTranslateChain(MSG* message)
{
    // Asks the target window first, then each parent up to the dialog. A thread message has a null
    // hwnd and is offered to no window.
    for (HWND window = message->hwnd; window; window = ::GetParent(window)) {
        CWnd* object = handle_map::Find(window);
        if (object && object->PreTranslateMessage(message))
            return TRUE;
        if (window == hwnd)
            break;
    }
    return FALSE;
}

void CDialog::RunModalLoop()
{
    while (!ended && hwnd) {
        MSG message;
        BOOL got = ::GetMessageA(&message, nullptr, 0, 0);
        if (got == 0) {
            // Keep the quit request for the loop that owns it.
            ::PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        // GetMessage failed and message holds nothing to dispatch; result keeps its value, -1
        // unless EndDialog has set it.
        if (got == -1)
            break;
        // Comes before IsDialogMessage, so an override sees Tab, Enter and Esc before they turn
        // into dialog navigation.
        if (PreTranslateChain(&message))
            continue;
        // hwnd is tested again because a PreTranslateMessage override may have destroyed the
        // dialog.
        if (hwnd && ::IsDialogMessageA(hwnd, &message))
            continue;
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
}

void CDialog::EndDialog(int endResult)
{
    result = endResult;
    ended = true;
    if (hwnd) {
        ::ShowWindow(hwnd, SW_HIDE);
        // The loop sees the flag only once GetMessage returns, and a sent message (the way the
        // worker ends the dialog) is handled inside GetMessage without making it return.
        ::PostMessageA(hwnd, WM_NULL, 0, 0);
    }
}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange exchange{this, saveAndValidate};
    DoDataExchange(&exchange);
    return TRUE;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*)
{
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // lParam is the control's handle, and zero for menus and accelerators. A control's
    // notification counts only when it is a click: EN_CHANGE from an edit whose id is IDOK does
    // not close the dialog.
    if (lParam && HIWORD(wParam) != BN_CLICKED)
        return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK:
        OnOK();
        return TRUE;
    case IDCANCEL:
        OnCancel();
        return TRUE;
    default:
        return FALSE;
    }
}

void CDialog::OnOK()
{
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_COMMAND:
        if (OnCommand(wParam, lParam))
            return 0;
        break;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
