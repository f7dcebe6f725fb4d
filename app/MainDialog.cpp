// CMainDialog: set-up, the rows, the run on its worker thread, the end texts and the boxes.
#include "MainDialog.h"

#include "AnsiText.h"
#include "App.h"
#include "BuildYear.h"
#include "FailureBoundary.h"
#include "FlatMessageBox.h"
#include "MessageBoxSettings.h"
#include "RunTexts.h"
#include "ScriptBranding.h"
#include "UninstallApp.h"
#include "resource.h"

#include <cstdio>

namespace {

const COLORREF kBackground = 0xF7F7F7;
const COLORREF kFrame = 0x787878;
const COLORREF kText = 0x000000;
// A COLORREF holds red in its low byte, so this is 0x0000CC; the greys above read the same in
// either byte order.
const COLORREF kCaptionFill = RGB(204, 0, 0);
const COLORREF kCaptionText = 0xFFFFFF;

const char kWorking[] = "Performing uninstall ... please wait                             ";
const char kFinishedOk[] = "Uninstall finished successfully ... Press <Close> to exit";
const char kFinishedErrors[] = "Uninstall finished with errors... Press <Close> to exit";

// A string that cannot be loaded gives an empty result; a long one is cut to the 511 characters
// that fit before the terminator.
std::string LoadText(UINT id)
{
    char buffer[512] = "";
    ::LoadStringA(GetResourceHandle(), id, buffer, sizeof buffer);
    return buffer;
}

// The format must hold exactly one %s: "%s Uninstall Tool" with "Demo" gives "Demo Uninstall
// Tool". A percent sign inside value is copied as it is, and snprintf cuts the result at 511
// characters.
std::string Fill(const char *format, const std::string &value)
{
    char buffer[512];
    snprintf(buffer, sizeof buffer, format, value.c_str());
    return buffer;
}

// With both sizes 0, LR_DEFAULTSIZE picks the system's icon size; without it the resource's own
// size counts. The callers do not pass LR_SHARED, so they must destroy the icon.
HICON LoadIconImage(UINT id, UINT flags)
{
    return static_cast<HICON>(
        ::LoadImageA(GetResourceHandle(), MAKEINTRESOURCEA(id), IMAGE_ICON, 0, 0, flags));
}

// The template has no position of its own: without this the window would open in the
// screen's top-left corner.
void CentreOnWorkArea(HWND window)
{
    RECT area;
    RECT own;
    if (!::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0) || !::GetWindowRect(window, &own))
        return;
    // A work area from 0 to 1920 and a window 500 wide give x = 710. A window wider than the area
    // gives an x left of it, which the call below raises to area.left.
    int x = area.left + ((area.right - area.left) - (own.right - own.left)) / 2;
    int y = area.top + ((area.bottom - area.top) - (own.bottom - own.top)) / 2;
    ::SetWindowPos(window, nullptr, x > area.left ? x : area.left, y > area.top ? y : area.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

std::string FooterText(const std::string &company, int year, UINT codePage)
{
    std::string sign;
    // Byte 0xA9 is another character where the code page has no copyright sign.
    if (!WideToCodePage(L"\u00a9", codePage, GetPlatformId(), sign))
        sign = "(c)";
    return "Copyright " + sign + " " + std::to_string(year) + " " + company;
}

CMainDialog::CMainDialog(HWND parent) : CFlatDialog(IDD_MAIN_DIALOG, parent)
{
    // LoadIcon hands out a shared icon, which is why the destructor destroys productIcon but not
    // this one.
    windowIcon = ::LoadIconA(GetResourceHandle(), MAKEINTRESOURCEA(IDI_WINDOW));
}

CMainDialog::~CMainDialog()
{
    // The worker uses this object to its last step; by now it has nothing left to send.
    if (WorkerRunning())
        ::WaitForSingleObject(workerThread->Handle(), INFINITE);
    // The list has to let go of statusImages before they are deleted. If WM_DESTROY has already
    // seen to it, imagesGiven is false and this call does nothing.
    GiveBackImageList();
    statusImages.DeleteImageList();
    if (productIcon)
        ::DestroyIcon(productIcon);
}

void CMainDialog::DoDataExchange(CDataExchange *exchange)
{
    CFlatDialog::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_STATUS_HEADING, statusHeadingLabel);
    DDX_Control(exchange, IDC_STATUS_TEXT, statusLabel);
    DDX_Control(exchange, IDC_DESCRIPTION, descriptionLabel);
    DDX_Control(exchange, IDC_FOOTER, footerLabel);
    DDX_Control(exchange, IDOK, uninstallButton);
    DDX_Control(exchange, IDCANCEL, closeButton);
    DDX_Control(exchange, IDC_STATUS_LIST, statusList);
}

BOOL CMainDialog::OnInitDialog()
{
    CFlatDialog::OnInitDialog();
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(windowIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(windowIcon));
    SetColours(kBackground, kFrame, kText, kCaptionFill, kCaptionText);

    productIcon = LoadIconImage(IDI_PRODUCT, LR_DEFAULTSIZE);
    ::SendDlgItemMessageA(hwnd, IDC_PRODUCT_ICON, STM_SETICON, reinterpret_cast<WPARAM>(productIcon), 0);

    // Read, changed and stored again, so the settings not named here keep their values.
    MessageBoxSettings settings = GetMessageBoxSettings(hwnd);
    settings.buttonIcon = IDI_BUTTON_FACE;
    settings.background = kBackground;
    settings.frameColour = kFrame;
    settings.textColour = kText;
    settings.captionFill = kCaptionFill;
    settings.captionTextColour = kCaptionText;
    // Labels are indexed by button id less one: IDYES is 6 and takes slot 5, IDNO is 7 and takes
    // slot 6. PromptReboot relies on these two names for its MB_YESNO box.
    settings.labels[IDYES - 1] = L"&Reboot";
    settings.labels[IDNO - 1] = L"&Cancel";
    SetMessageBoxSettings(hwnd, settings);

    for (CFlatButton *button : {&uninstallButton, &closeButton}) {
        button->SetDrawBorder(FALSE);
        button->SetIcons(IDI_BUTTON_FACE, 0, 0, 0);
    }

    productName = LoadText(IDS_PRODUCT);
    std::string caption = Fill("%s Uninstall Tool", productName);
    std::string description = LoadText(IDS_DESCRIPTION);
    std::string footer = FooterText(LoadText(IDS_COMPANY), UNINSTALL_BUILD_YEAR, CP_ACP);
    // Called after the tool's own texts are ready and before any is shown, as it may replace all
    // three and productName, which the status line below uses.
    TakeScriptBranding(caption, description, footer);
    SetCaption(caption, 1, nullptr, FALSE);
    statusLabel.SetWindowText(Fill("Please press <<Uninstall>> to uninstall %s", productName));
    footerLabel.SetWindowText(footer);
    descriptionLabel.SetWindowText(description);

    statusImages.Create(16, 16, ILC_COLOR8, 10, 10);
    // The order fixes the image numbers AddStatusRow uses: 0 for success, 1 for failure.
    for (UINT id : {IDI_STATUS_OK, IDI_STATUS_FAILED}) {
        HICON icon = LoadIconImage(id, LR_LOADTRANSPARENT);
        statusImages.Add(icon);
        if (icon)
            ::DestroyIcon(icon);
    }
    // The former list is kept so that GiveBackImageList can put it back.
    previousImages = statusList.SetImageList(statusImages, LVSIL_SMALL);
    imagesGiven = true;
    statusList.SetExtendedStyle(statusList.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    statusList.InsertColumn(0, "Status", LVCFMT_LEFT, 70);
    statusList.InsertColumn(1, "Operation", LVCFMT_LEFT, 385);
    CentreOnWorkArea(hwnd);
    return TRUE;
}

void CMainDialog::TakeScriptBranding(std::string &caption, std::string &description,
                                     std::string &footer)
{
    // Read once for the window; the run loads the script again when it starts, and a script
    // that does not load keeps the tool's own texts until then.
    const std::string script = std::string(ProgramFolder()) + "config.xml";
    if (engine.LoadScript(script.c_str()) != 1)
        return;
    // The branding and the version line are both read through the engine, so the script stays
    // loaded until they have been taken.
    ScriptBranding branding = ReadBranding(engine);
    if (branding.present) {
        productName = branding.product;
        caption = branding.title.empty() ? Fill("%s Uninstall Tool", productName) : branding.title;
        description = BrandedVersionLine(engine, branding);
        footer = branding.copyright;
    }
    engine.UnloadScript();
}

void CMainDialog::AddStatusRow(const char *text, int ok)
{
    // The item count is the index just past the last row, so rows are appended in the order the
    // engine reports them. Any ok other than 0 gets the success image.
    int index = statusList.GetItemCount();
    index = statusList.InsertItem(index, RowStatusText(ok), ok ? 0 : 1);
    statusList.SetItemText(index, 0, RowStatusText(ok));
    statusList.SetItemText(index, 1, text ? text : "");
    // The newest row is the one the user waits for.
    statusList.EnsureVisible(index, FALSE);
}

// The engine passes back the pointer that StartUninstall registered. The text crosses threads as a
// bare pointer, which works because SendMessage returns only after AddStatusRow has used it; a
// posted message could arrive after the text is gone.
int CMainDialog::OnEngineStatus(const char *text, int ok, void *context)
{
    auto *dialog = static_cast<CMainDialog *>(context);
    if (!dialog)
        return -1;
    ::SendMessageA(dialog->hwnd, UM_STATUSROW, static_cast<WPARAM>(ok), reinterpret_cast<LPARAM>(text));
    return 0;
}

void CMainDialog::OnUninstall()
{
    // Set before the start, because a start that fails writes its own end text to the same line.
    SetStatusText(kWorking);
    StartUninstall();
}

// Returns 1 once the worker is started, and 0 when a run is still going, the script does not load
// or the thread cannot be created.
int CMainDialog::StartUninstall()
{
    // A box of the last run may still be up on its worker: that run has not ended either.
    if (busy == 1 || WorkerRunning())
        return 0;
    const std::string folder = ProgramFolder();
    const std::string script = folder + "config.xml";
    engine.SetStatusCallback(&CMainDialog::OnEngineStatus, this);
    engine.SetToolsFolder(folder.c_str());
    if (engine.LoadScript(script.c_str()) != 1) {
        ShowError((kLoadFailedText + std::string(engine.GetErrorText())).c_str());
        SetStatusText(kFinishedErrors);
        return 0;
    }
    AddStatusRow(kLoadedRowText, 1);
    // Set before the thread exists: the worker clears it at its end, and a fast worker's 0 would
    // otherwise be overwritten by this 1, refusing every later run.
    busy = 1;
    workerThread = BeginThread(&CMainDialog::UninstallWorker, this, THREAD_PRIORITY_NORMAL);
    if (!workerThread) {
        ShowBox("Couldn't create uninstall thread ... Press <Close> to exit", "ERROR", MB_OK);
        // With no worker to do it, the script is unloaded and busy cleared here.
        engine.UnloadScript();
        busy = 0;
        SetStatusText(kFinishedErrors);
        return 0;
    }
    return 1;
}

UINT CMainDialog::UninstallWorker(LPVOID context)
{
    auto *dialog = static_cast<CMainDialog *>(context);
    if (!dialog)
        return 0;
    // RunEngine returns 1 however the run went, so 0 can only be the fallback value of
    // CallGuarded, given when something was thrown. The clean-up is guarded too, so that a second
    // throw does not leave the thread function.
    if (CallGuarded("The uninstall worker", 0, [dialog] { return dialog->RunEngine(); }) == 0)
        CallGuarded("The uninstall worker", 0, [dialog] { return dialog->EndFailedRun(); });
    return 0;
}

int CMainDialog::RunEngine()
{
    int ok = engine.Run();
    // Shown before UnloadScript, while the engine still has the run's error text.
    if (ok == 0)
        ShowError((kRunFailedText + std::string(engine.GetErrorText())).c_str());
    engine.UnloadScript();
    busy = 0;
    // Only 1 counts as success; a result other than 0 or 1 ends with the error text but without a
    // box.
    SetStatusText(ok == 1 ? kFinishedOk : kFinishedErrors);
    // Read after the script is unloaded, here and in EndFailedRun, so UnloadScript must leave
    // restartNeeded alone.
    restartRequested = engine.restartNeeded;
    if (restartRequested == 1)
        PromptReboot();
    return 1;
}

// Sends the constant text directly, where SetStatusText would first need a std::string, whose
// allocation can throw again after a failure.
int CMainDialog::EndFailedRun()
{
    engine.UnloadScript();
    busy = 0;
    ::SendMessageA(hwnd, UM_STATUSTEXT, 0, reinterpret_cast<LPARAM>(kFinishedErrors));
    // What the run queued before it failed still waits for the restart.
    restartRequested = engine.restartNeeded;
    if (restartRequested == 1)
        PromptReboot();
    return 1;
}

void CMainDialog::ShowError(const char *text)
{
    ShowBox(text, "ERROR", MB_OK);
}

void CMainDialog::PromptReboot()
{
    int answer = ShowBox("In order to complete the uninstall process you must reboot your computer.\n"
                         "Press <Reboot> to reboot now or <Cancel> if you plan to reboot later",
                         "Reboot nedeed", MB_YESNO);
    // On yes, restartRequested stays 1 and the dialog ends; InitInstance reads the member after
    // DoModal and restarts Windows. Any other answer clears it, so closing the dialog later does
    // not restart.
    if (answer == IDYES)
        ::SendMessageA(hwnd, UM_ENDRUN, 1, 0);
    else
        restartRequested = 0;
}

bool CMainDialog::WorkerRunning() const
{
    // A wait of 0 only asks for the state: a thread handle is signalled once the thread has ended,
    // so WAIT_TIMEOUT means it still runs. Before the first run there is no thread and the answer
    // is false.
    return workerThread && ::WaitForSingleObject(workerThread->Handle(), 0) == WAIT_TIMEOUT;
}

void CMainDialog::SetStatusText(const std::string &text)
{
    ::SendMessageA(hwnd, UM_STATUSTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

int CMainDialog::ShowBox(const char *text, const char *caption, UINT type)
{
    // Remembered so that a dialog which was already disabled is not enabled by this box; whoever
    // disabled it keeps that say.
    bool wasEnabled = hwnd && ::IsWindowEnabled(hwnd);
    if (wasEnabled)
        ::EnableWindow(hwnd, FALSE);
    int answer = FlatMessageBox(hwnd, text, caption, type);
    if (wasEnabled) {
        ::EnableWindow(hwnd, TRUE);
        // The box has no owner, so nothing hands the activation back: the keyboard would
        // otherwise reach no window until the user clicks the dialog.
        ::SetForegroundWindow(hwnd);
    }
    return answer;
}

void CMainDialog::GiveBackImageList()
{
    // Without LVS_SHAREIMAGELISTS the list destroys the image lists it holds: ours is taken
    // back before the list goes, and the one it had before is put back.
    if (!imagesGiven || !statusList.GetSafeHwnd() || !::IsWindow(statusList))
        return;
    statusList.SetImageList(previousImages, LVSIL_SMALL);
    imagesGiven = false;
}

void CMainDialog::PaintMinimised()
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(hwnd, &paint);
    RECT client = GetClientRect();
    // The added 1 rounds an odd gap up: a client width of 37 and an icon of 32 give (5 + 1) / 2 =
    // 3.
    int x = (client.right - client.left - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
    int y = (client.bottom - client.top - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
    ::DrawIcon(dc, x, y, windowIcon);
    ::EndPaint(hwnd, &paint);
}

BOOL CMainDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A zero lParam means the command came without a control. Other notifications of the button,
    // such as a focus change, go to the base class and start nothing.
    if (LOWORD(wParam) == IDOK && (!lParam || HIWORD(wParam) == BN_CLICKED)) {
        OnUninstall();
        return TRUE;
    }
    return CFlatDialog::OnCommand(wParam, lParam);
}

void CMainDialog::OnCancel()
{
    // Closing now would end the dialog and its engine under the running worker, and the
    // worker's rows would wait for a thread that waits for it.
    if (WorkerRunning()) {
        ::MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    CFlatDialog::OnCancel();
}

LRESULT CMainDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // The worker is blocked in SendMessage during these three cases, so they must not wait for it
    // in turn.
    case UM_STATUSROW:
        AddStatusRow(reinterpret_cast<const char *>(lParam), static_cast<int>(wParam));
        return 0;
    case UM_STATUSTEXT:
        statusLabel.SetWindowText(reinterpret_cast<const char *>(lParam));
        return 0;
    case UM_ENDRUN:
        EndDialog(static_cast<int>(wParam));
        return 0;
    case WM_PAINT:
        if (::IsIconic(hwnd)) {
            PaintMinimised();
            return 0;
        }
        break;
    case WM_QUERYDRAGICON:
        return reinterpret_cast<LRESULT>(windowIcon);
    // Windows sends this to the dialog before its child windows are destroyed, so the list can
    // still take its former images back.
    case WM_DESTROY:
        GiveBackImageList();
        break;
    default:
        break;
    }
    return CFlatDialog::WindowProc(message, wParam, lParam);
}
