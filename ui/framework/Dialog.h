// CDialog: a dialog from a resource template or from a template built in memory, run modally
// by our own loop (so PreTranslateMessage reaches our windows) or created modeless.
//
// The dialog binds itself at WM_INITDIALOG: our dialog procedure subclasses the dialog window,
// so every later message goes through WindowProc, and Default() ends in the system's dialog
// handling. WM_INITDIALOG calls OnInitDialog, which binds controls through DoDataExchange.
// WM_COMMAND goes to OnCommand, whose default turns IDOK/IDCANCEL into OnOK/OnCancel.
// The dialog object owns the window it created: the destructor destroys it if it still exists.
#pragma once

#include "Wnd.h"

class CDialog;

// What DoDataExchange is handed: the dialog and the direction (this layer only binds).
struct CDataExchange {
    CDialog* dialog;
    BOOL saveAndValidate;
};

// Binds control to the dialog's child with that id, once (later calls leave it as it is).
void DDX_Control(CDataExchange* exchange, int id, CWnd& control);

class CDialog : public CWnd {
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, HWND parent = nullptr);
    ~CDialog() override;

    // Uses a template in memory (DLGTEMPLATE or DLGTEMPLATEEX); the caller keeps it alive for
    // as long as the dialog is being created.
    BOOL InitModalIndirect(const void* dialogTemplate, HWND parent = nullptr);

    // Runs the dialog modally; returns the EndDialog result, or -1 when it cannot be created.
    virtual INT_PTR DoModal();
    // Creates the dialog modeless from the template given at construction or indirectly.
    BOOL Create(HWND parent = nullptr);

    // Ends the modal loop with result (a modeless dialog is only hidden).
    void EndDialog(int result);
    BOOL IsEnded() const { return ended; }
    INT_PTR GetResult() const { return result; }

    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // The module the template and the resources it names come from: the resource module at
    // the time the dialog was created.
    HINSTANCE GetTemplateModule() const { return templateModule; }

protected:
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange* exchange);
    // TRUE when the command was handled.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual void OnOK();
    virtual void OnCancel();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND CreateFromTemplate(HWND owner);
    void RunModalLoop();
    BOOL PreTranslateChain(MSG* message);

    UINT dialogTemplateId = 0;
    const void* indirectTemplate = nullptr;
    HINSTANCE templateModule = nullptr;
    HWND parentWindow = nullptr;
    bool modal = false;
    bool ended = false;
    INT_PTR result = -1;
};
