// CMainDialog: the tool's window: product texts, the status line and list, "&Uninstall" and
// "&Close", and the worker thread that runs the engine while the rows come in.
#pragma once

#include "FlatButton.h"
#include "FlatDialog.h"
#include "FlatLabel.h"
#include "FlatListCtrl.h"
#include "ImageList.h"
#include "Thread.h"
#include "UninstallEngine.h"

#include <memory>
#include <string>

// What the worker sends the dialog; each is handled on the user-interface thread while the
// worker waits, so every row is in the list before the engine goes on.
constexpr UINT UM_STATUSROW = WM_APP + 0x101;   // wParam ok, lParam the row's text
constexpr UINT UM_STATUSTEXT = WM_APP + 0x102;  // lParam the status line's text
constexpr UINT UM_ENDRUN = WM_APP + 0x103;      // wParam the dialog's end code

class CMainDialog : public CFlatDialog {
public:
    explicit CMainDialog(HWND parent = nullptr);
    ~CMainDialog() override;

    void OnUninstall();
    int StartUninstall();
    void AddStatusRow(const char *text, int ok);
    static int OnEngineStatus(const char *text, int ok, void *context);
    static UINT UninstallWorker(LPVOID context);
    void ShowError(const char *text);
    void PromptReboot();

    // True while the worker thread of the last run has not returned.
    bool WorkerRunning() const;

    HICON windowIcon = nullptr;
    CFlatLabel statusHeadingLabel;
    CFlatLabel statusLabel;
    CFlatLabel descriptionLabel;
    CFlatLabel footerLabel;
    CFlatButton uninstallButton;
    CFlatButton closeButton;
    CImageList statusImages;
    HIMAGELIST previousImages = nullptr;
    CFlatListCtrl statusList;
    CUninstallEngine engine;
    int restartRequested = 0;
    int busy = 0;
    std::unique_ptr<CWorkerThread> workerThread;

protected:
    void DoDataExchange(CDataExchange *exchange) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The worker's run to its end; 1 once it is over, whatever it came to.
    int RunEngine();
    // Ends a run that threw as a failed one: the script unloaded, the status line saying so,
    // and the restart asked for should the run have queued anything before.
    int EndFailedRun();
    // The status line, set from either thread through the dialog's own message.
    void SetStatusText(const std::string &text);
    // A box of this dialog's look, with the dialog disabled meanwhile as an owned box would.
    int ShowBox(const char *text, const char *caption, UINT type);
    void GiveBackImageList();
    void PaintMinimised();
    // The texts the script's <branding> gives in place of the tool's own, where it has one.
    void TakeScriptBranding(std::string &caption, std::string &description, std::string &footer);

    std::string productName;
    // The picture of control 1006, ours to destroy.
    HICON productIcon = nullptr;
    // Whether the list holds statusImages.
    bool imagesGiven = false;
};

// The footer: the copyright sign in the code page (CP_ACP for the system's), or "(c)" where it
// has none, the year and the company name.
std::string FooterText(const std::string &company, int year, UINT codePage);
