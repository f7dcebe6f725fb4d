// The window layer: binding through the per-thread map, dispatch, reflection, unbinding and
// self-deletion, dialogs and their modal loop, GDI and DC wrappers, threads, resources.
#include "App.h"
#include "Button.h"
#include "Dc.h"
#include "Dialog.h"
#include "FailingAllocation.h"
#include "Gdi.h"
#include "Static.h"
#include "TestSupport.h"
#include "Thread.h"
#include "UiTestResources.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Exercises the window, dialog, thread, GDI and resource wrappers against real Win32 objects.
// Small subclasses record messages, claim them, throw or delete themselves; the tests drive them
// with sent or posted messages and then check both the C++ object and what the system says about
// the handle. DoModal blocks its caller, so whatever has to happen during the loop is set up
// beforehand as a timer action or a worker thread. The event list is one static shared by the
// whole program, so a test that compares it has to clear it first.
std::vector<std::string>& Events()
{
    static std::vector<std::string> events;
    return events;
}

// The style is passed on as given, so without WS_VISIBLE the window stays hidden. The caller
// destroys it; destroying a parent takes its children along.
HWND MakeWindow(const char* className, DWORD style, HWND parent = nullptr)
{
    return ::CreateWindowExA(0, className, "test", style, 10, 10, 200, 120, parent, nullptr, nullptr, nullptr);
}

// Notes each message before handling it, so the list shows what arrived even when the base class
// does the work. The using declaration makes the protected WindowProc reachable from outside.
class RecordingWnd : public CWnd {
public:
    std::vector<UINT> messages;
    WNDPROC procAtAttach = nullptr;
    using CWnd::WindowProc;

protected:
    void PreSubclassWindow() override
    {
        // Reads the procedure as it stands when the hook runs; the subclassing test compares it
        // with the one read before binding.
        procAtAttach = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(hwnd, GWLP_WNDPROC));
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        messages.push_back(message);
        // Answered here and not passed on, so a reply of 1234 proves that the message went through
        // this object.
        if (message == WM_APP)
            return 1234;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(WindowLayer, SubclassingBindsAndUnsubclassingRestores)
{
    HWND window = MakeWindow("STATIC", WS_POPUP);
    auto original = ::GetWindowLongPtrA(window, GWLP_WNDPROC);
    {
        RecordingWnd object;
        ASSERT_TRUE(object.SubclassWindow(window));
        EXPECT_EQ(original, reinterpret_cast<LONG_PTR>(object.procAtAttach)) << "attach hook runs before the switch";
        EXPECT_EQ(&object, CWnd::FromHandlePermanent(window));
        EXPECT_EQ(1234, ::SendMessageA(window, WM_APP, 0, 0));
        ::SetWindowTextA(window, "changed");
        EXPECT_EQ("changed", object.GetWindowText()) << "unhandled messages reach the previous procedure";
        EXPECT_NE(object.messages.end(), std::find(object.messages.begin(), object.messages.end(), WM_SETTEXT));

        RecordingWnd second;
        EXPECT_FALSE(second.SubclassWindow(window)) << "one object per window";
        EXPECT_FALSE(object.SubclassWindow(MakeWindow("STATIC", WS_POPUP))) << "one window per object";
        EXPECT_EQ(window, object.UnsubclassWindow());
        EXPECT_EQ(original, ::GetWindowLongPtrA(window, GWLP_WNDPROC));
        EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(window));
        // Bound again on purpose: the end of this block then destroys an object that still holds a
        // window, and the checks after it show that the destructor restored the procedure and
        // cleared the map.
        ASSERT_TRUE(object.SubclassWindow(window));
    }
    EXPECT_EQ(original, ::GetWindowLongPtrA(window, GWLP_WNDPROC)) << "a destroyed object lets go of its window";
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(window));
    ::DestroyWindow(window);
}

// The exit code carries the answer back: 7 when this thread's lookup finds nothing, 8 when it
// finds an object.
UINT LookUpFromAnotherThread(LPVOID window)
{
    return CWnd::FromHandlePermanent(static_cast<HWND>(window)) == nullptr ? 7 : 8;
}

TEST(WindowLayer, HandleMapIsPerThread)
{
    HWND window = MakeWindow("STATIC", WS_POPUP);
    RecordingWnd object;
    ASSERT_TRUE(object.SubclassWindow(window));
    auto thread = BeginThread(&LookUpFromAnotherThread, window);
    ASSERT_NE(nullptr, thread);
    // The exit code means something only once the thread has ended; until then GetExitCodeThread
    // reports STILL_ACTIVE.
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(thread->Handle(), 5000));
    DWORD code = 0;
    ::GetExitCodeThread(thread->Handle(), &code);
    EXPECT_EQ(7u, code);
    EXPECT_NE(0u, thread->Id());
    object.UnsubclassWindow();
    ::DestroyWindow(window);
}

TEST(WindowLayer, BeginThreadRefusesAMissingFunction)
{
    EXPECT_EQ(nullptr, BeginThread(nullptr, nullptr));
}

UINT SetEventAndReturn(LPVOID event)
{
    ::SetEvent(static_cast<HANDLE>(event));
    return 0;
}

// A thread start whose own allocations fail reports it before anything runs: a caller told
// "no thread" frees what it gave the thread.
TEST(WindowLayer, BeginThreadThatCannotAllocateRunsNothing)
{
    // Each pass lets a different allocation fail, and Failed() confirms that BeginThread really
    // got as far as that one; otherwise the pass would prove nothing.
    for (int failing : {1, 2}) {
        SCOPED_TRACE("allocation " + std::to_string(failing) + " fails");
        HANDLE ran = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
        ASSERT_NE(nullptr, ran);
        std::unique_ptr<CWorkerThread> thread;
        {
            // Confined to this inner block, so that the checks and the wait after it run once the
            // object is gone.
            uitest::FailingAllocation fail(failing);
            thread = BeginThread(&SetEventAndReturn, ran);
            EXPECT_TRUE(fail.Failed());
        }
        EXPECT_EQ(nullptr, thread);
        // The event is manual-reset, so a function that had run at any moment would have left it
        // signalled. A timeout after 300 ms therefore means it did not run.
        EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), ::WaitForSingleObject(ran, 300));
        ::CloseHandle(ran);
    }
    // The counterpart without a failure: the same function does set the event, so the silence
    // above is not due to a broken signal.
    HANDLE ran = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    auto thread = BeginThread(&SetEventAndReturn, ran);
    ASSERT_NE(nullptr, thread);
    EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(ran, 5000)) << "with memory it runs";
    ::WaitForSingleObject(thread->Handle(), 5000);
    ::CloseHandle(ran);
}

// A control that takes over what it is offered, and a parent that records what reaches it.
class ReflectingButton : public CButton {
public:
    int drawn = 0;
    BOOL claimColour = TRUE;

protected:
    void DrawItem(DRAWITEMSTRUCT*) override { ++drawn; }
    // Claims WM_CTLCOLORBTN, while claimColour holds, and WM_NOTIFY, with 55 as a recognisable
    // result. Everything else goes to CButton, which is how WM_DRAWITEM gets to the counting
    // DrawItem.
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if ((message == WM_CTLCOLORBTN && claimColour) || message == WM_NOTIFY) {
            *result = 55;
            return TRUE;
        }
        return CButton::OnChildNotify(message, wParam, lParam, result);
    }
};

// One row of the table: the message sent to the parent, whether the child is bound to an object,
// and whether the parent's own WindowProc should get to see it.
struct ReflectCase {
    UINT message;
    bool childIsOurs;
    bool parentSees;
};

class Reflection : public ::testing::TestWithParam<ReflectCase> {};

TEST_P(Reflection, ParentMessagesAboutAChildGoToTheChildFirst)
{
    const ReflectCase c = GetParam();
    HWND parentWindow = MakeWindow("STATIC", WS_POPUP);
    HWND childWindow = MakeWindow("BUTTON", WS_CHILD | BS_OWNERDRAW, parentWindow);
    RecordingWnd parent;
    ASSERT_TRUE(parent.SubclassWindow(parentWindow));
    ReflectingButton child;
    if (c.childIsOurs) {
        ASSERT_TRUE(child.SubclassWindow(childWindow));
    }

    DRAWITEMSTRUCT item = {};
    item.CtlType = ODT_BUTTON;
    item.hwndItem = childWindow;
    NMHDR header = {childWindow, 0, 0};
    HDC dc = ::GetDC(childWindow);
    // Each message names its child differently: WM_DRAWITEM by hwndItem in its structure,
    // WM_NOTIFY by hwndFrom in the header, the colour messages by the handle itself in lParam. The
    // colour messages carry a DC in wParam, though only WM_CTLCOLORBTN is given one here.
    LPARAM lParam = c.message == WM_DRAWITEM ? reinterpret_cast<LPARAM>(&item)
                    : c.message == WM_NOTIFY ? reinterpret_cast<LPARAM>(&header)
                                             : reinterpret_cast<LPARAM>(childWindow);
    WPARAM wParam = c.message == WM_CTLCOLORBTN ? reinterpret_cast<WPARAM>(dc) : 0;
    LRESULT result = ::SendMessageA(parentWindow, c.message, wParam, lParam);
    ::ReleaseDC(childWindow, dc);

    bool parentSaw = std::find(parent.messages.begin(), parent.messages.end(), c.message) != parent.messages.end();
    EXPECT_EQ(c.parentSees, parentSaw);
    // The result is the child's only when the child took the message: 1 for a drawn item, 55 for
    // what OnChildNotify claimed. In the other rows the parent's default handling decides it, so
    // it goes unchecked.
    if (c.childIsOurs && !c.parentSees) {
        EXPECT_EQ(c.message == WM_DRAWITEM ? 1 : 55, result);
    }
    EXPECT_EQ(c.childIsOurs && c.message == WM_DRAWITEM ? 1 : 0, child.drawn);
    // Both objects let go before the windows are destroyed. In the rows with a foreign child this
    // one was never bound, so the call has nothing to undo.
    child.UnsubclassWindow();
    parent.UnsubclassWindow();
    ::DestroyWindow(parentWindow);
}

// The last row is the mixed case: the child is ours but does not claim WM_CTLCOLORSTATIC, so the
// message has to go on to the parent.
INSTANTIATE_TEST_SUITE_P(WindowLayer, Reflection,
                         ::testing::Values(ReflectCase{WM_DRAWITEM, true, false}, ReflectCase{WM_CTLCOLORBTN, true, false},
                                           ReflectCase{WM_NOTIFY, true, false}, ReflectCase{WM_DRAWITEM, false, true},
                                           ReflectCase{WM_CTLCOLORBTN, false, true}, ReflectCase{WM_NOTIFY, false, true},
                                           ReflectCase{WM_CTLCOLORSTATIC, true, true}));

// A window object that deletes itself once its window is gone.
class SelfDeleting : public CWnd {
public:
    static int alive;
    SelfDeleting() { ++alive; }
    ~SelfDeleting() override
    {
        --alive;
        Events().push_back("deleted");
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NCCREATE)
            Events().push_back("nccreate");
        // The window is destroyed from inside its own handler, so WM_NCDESTROY arrives nested,
        // before DestroyWindow returns. Reading hwnd afterwards needs the object to be alive
        // still, so PostNcDestroy must wait until the outer handler has returned.
        if (message == WM_APP) {
            ::DestroyWindow(hwnd);
            Events().push_back(hwnd ? "still bound" : "unbound inside the handler");
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    void PostNcDestroy() override
    {
        Events().push_back("post-nc-destroy");
        // Needs an object made with new, and no member may be touched after this line.
        delete this;
    }
};
int SelfDeleting::alive = 0;

TEST(WindowLayer, CreatedWindowsSeeTheirFirstMessageAndDeleteThemselvesLast)
{
    Events().clear();
    auto* object = new SelfDeleting;
    ASSERT_TRUE(object->CreateEx(0, "STATIC", "self", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    HWND window = object->GetSafeHwnd();
    EXPECT_EQ(object, CWnd::FromHandlePermanent(window));
    ::SendMessageA(window, WM_APP, 0, 0);
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_EQ(0, SelfDeleting::alive);
    // "nccreate" shows that the object was bound before the window's first messages.
    // "post-nc-destroy" coming after the handler's own entry shows that deletion waited for the
    // nested call to unwind.
    std::vector<std::string> expected = {"nccreate", "unbound inside the handler", "post-nc-destroy", "deleted"};
    EXPECT_EQ(expected, Events()) << "deleted only after its own handler returned";
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(window));
}

// Throws from its handling of chosen messages, and records its last step.
class ThrowingWnd : public CWnd {
public:
    bool throwWhilePreparing = false;
    bool postNcDestroyed = false;

protected:
    void PreSubclassWindow() override
    {
        if (throwWhilePreparing)
            throw std::runtime_error("thrown while preparing");
    }
    // Covers a std::exception, a thrown int and an exception during the window's last message.
    // WM_APP still gives 1234, which the test uses to see whether the window works after a throw.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_APP)
            return 1234;
        if (message == WM_APP + 1)
            throw std::runtime_error("thrown on purpose");
        if (message == WM_APP + 2)
            throw 42;
        if (message == WM_NCDESTROY)
            throw std::runtime_error("thrown while going");
        return CWnd::WindowProc(message, wParam, lParam);
    }
    void PostNcDestroy() override { postNcDestroyed = true; }
};

TEST(WindowLayer, AnExceptionFromAWindowProcedureIsTracedAndTheWindowLivesOn)
{
    testsupport::TraceCapture trace;
    ThrowingWnd object;
    ASSERT_TRUE(object.CreateEx(0, "STATIC", "thrower", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    HWND window = object.GetSafeHwnd();
    // The trace prints the message number in hexadecimal: WM_APP is 0x8000, so WM_APP + 1 reads
    // 0x8001. The thrown int has no what(), hence the fixed text in the second row.
    const struct {
        UINT message;
        const char *traced;
    } cases[] = {
        {WM_APP + 1, "CWnd::WindowProc swallowed an exception at message 0x8001: thrown on purpose"},
        {WM_APP + 2, "CWnd::WindowProc swallowed an exception at message 0x8002: not a std::exception"},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.traced);
        // A handler that threw has no result of its own, and the sender gets 0.
        EXPECT_EQ(0, ::SendMessageA(window, test.message, 0, 0));
        EXPECT_TRUE(trace.Contains(test.traced));
        EXPECT_TRUE(::IsWindow(window));
        EXPECT_EQ(&object, CWnd::FromHandlePermanent(window));
        EXPECT_EQ(1234, ::SendMessageA(window, WM_APP, 0, 0)) << "the window still answers";
    }

    // Its last message throws too, and the window still lets go of its object.
    ::DestroyWindow(window);
    EXPECT_FALSE(::IsWindow(window));
    // 0x82 is WM_NCDESTROY. Although the handler threw there, the checks below expect the map
    // entry and the handle cleared and PostNcDestroy called.
    EXPECT_TRUE(trace.Contains("CWnd::WindowProc swallowed an exception at message 0x82: thrown while going"));
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(window));
    EXPECT_EQ(nullptr, object.GetSafeHwnd());
    EXPECT_TRUE(object.postNcDestroyed);
}

TEST(WindowLayer, AnObjectThatThrowsWhileItIsBoundStaysUnbound)
{
    testsupport::TraceCapture trace;
    ThrowingWnd object;
    object.throwWhilePreparing = true;
    // The object never learns its handle, so the window can be found only by title; a unique one
    // keeps FindWindowA from returning some other STATIC window.
    const std::string title = testsupport::UniqueName("unprepared");
    EXPECT_FALSE(object.CreateEx(0, "STATIC", title.c_str(), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_TRUE(trace.Contains("CWnd::CreationHook swallowed an exception at message 0: thrown while preparing"));
    HWND window = ::FindWindowA("STATIC", title.c_str());
    ASSERT_NE(nullptr, window) << "the system made the window all the same";
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(window));
    EXPECT_EQ(nullptr, object.GetSafeHwnd());
    ::DestroyWindow(window);
    // Nothing was bound, so destroying the window must not reach the object.
    EXPECT_FALSE(object.postNcDestroyed);
}

TEST(WindowLayer, CreateExFailsForAnUnknownClass)
{
    CWnd object;
    EXPECT_FALSE(object.CreateEx(0, "NoSuchClassHere", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
    EXPECT_EQ(nullptr, object.GetSafeHwnd());
}

class TestDialog : public CDialog {
public:
    // An endWith of 0 leaves the dialog open; any other value ends it from OnInitDialog with that
    // result.
    explicit TestDialog(UINT id = IDD_TEST_BUTTONS) : CDialog(id) {}
    CButton bound;
    int initialised = 0;
    int endWith = 0;
    std::vector<MSG> pretranslated;

    BOOL PreTranslateMessage(MSG* message) override
    {
        // Copies the MSG, because the pointer is the caller's and the test looks at it after the
        // loop is over. Returning TRUE marks just this message as dealt with.
        if (message->message == WM_APP + 1)
            pretranslated.push_back(*message);
        return message->message == WM_APP + 1;
    }

protected:
    void DoDataExchange(CDataExchange* exchange) override { DDX_Control(exchange, IDC_TEST_BUTTON_A, bound); }
    BOOL OnInitDialog() override
    {
        ++initialised;
        CDialog::OnInitDialog();
        if (endWith)
            EndDialog(endWith);
        return TRUE;
    }
};

TEST(WindowLayer, ModalDialogFromAResourceBindsItsControls)
{
    TestDialog dialog;
    HWND boundWindow = nullptr;
    // Has to exist before DoModal, which does not return until the dialog ends. It asks to be
    // called again until the window exists, then posts instead of sending, since only queued
    // messages pass through the loop and PreTranslateMessage. The probe goes ahead of IDOK so that
    // it is fetched before the dialog closes.
    uitest::TimerAction act([&] {
        if (!dialog.GetSafeHwnd())
            return false;
        // Noted while the dialog is open; afterwards the control's window is gone and could not be
        // compared.
        boundWindow = dialog.bound.GetSafeHwnd();
        ::PostMessageA(dialog.bound, WM_APP + 1, 0, 0);
        ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return true;
    });
    EXPECT_EQ(IDOK, dialog.DoModal());
    EXPECT_EQ(1, dialog.initialised);
    EXPECT_NE(nullptr, boundWindow);
    ASSERT_EQ(1u, dialog.pretranslated.size()) << "the modal loop offers messages of the dialog's children";
    EXPECT_EQ(boundWindow, dialog.pretranslated[0].hwnd);
    EXPECT_EQ(nullptr, dialog.GetSafeHwnd()) << "the window is gone after the modal loop";
    EXPECT_FALSE(::IsWindow(boundWindow));
}

TEST(WindowLayer, EscapeCancelsAndEndDialogInInitialisationEndsAtOnce)
{
    TestDialog cancelled;
    // The key goes to the window with the focus, as real typing would, and the modal loop has to
    // turn it into IDCANCEL.
    uitest::TimerAction act([&] {
        if (!cancelled.GetSafeHwnd())
            return false;
        ::PostMessageA(::GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
        return true;
    });
    EXPECT_EQ(IDCANCEL, cancelled.DoModal());

    // The timer of the first dialog still ticks here, but its action has returned true and is not
    // run again.
    TestDialog early;
    early.endWith = 42;
    EXPECT_EQ(42, early.DoModal());
}

TEST(WindowLayer, MissingTemplateGivesMinusOne)
{
    // None of the test dialogs has this id, so no window is made and OnInitDialog never runs.
    TestDialog dialog(4444);
    EXPECT_EQ(-1, dialog.DoModal());
    EXPECT_EQ(0, dialog.initialised);
}

TEST(WindowLayer, ModalDialogFromATemplateInMemory)
{
    // DLGTEMPLATE, no menu, default class, empty title, no items.
    alignas(4) WORD block[16] = {};
    // The system wants a template aligned to four bytes. The header takes 18 bytes, and the zero
    // words after it stand for no menu, the default class and an empty title, so 24 of the block's
    // 32 bytes are used.
    auto* header = reinterpret_cast<DLGTEMPLATE*>(block);
    header->style = WS_POPUP;
    header->cx = 50;
    header->cy = 20;
    TestDialog dialog(0);
    ASSERT_TRUE(dialog.InitModalIndirect(block));
    dialog.endWith = 9;
    EXPECT_EQ(9, dialog.DoModal());
    EXPECT_EQ(1, dialog.initialised);
    EXPECT_FALSE(dialog.InitModalIndirect(nullptr));
}

// Ends its modal loop when another thread's message asks it to, as the worker does.
class EndedBySentMessage : public CDialog {
public:
    static const UINT kEnd = WM_APP + 2;
    EndedBySentMessage() : CDialog(IDD_TEST_PLAIN) {}
    // Manual-reset, so the worker gets through whether it starts waiting before or after the
    // dialog appears.
    HANDLE shown = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ~EndedBySentMessage() override { ::CloseHandle(shown); }

protected:
    BOOL OnInitDialog() override
    {
        ::SetEvent(shown);
        return CDialog::OnInitDialog();
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kEnd) {
            EndDialog(static_cast<int>(wParam));
            return 0;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }
};

// Shared by the two threads: the worker writes sentAt, and the test reads it after waiting for the
// worker. The test sets returned once DoModal is back.
struct EndRequest {
    EndedBySentMessage* dialog;
    DWORD sentAt;
    HANDLE returned;
};

UINT SendEndWhenIdle(LPVOID parameter)
{
    auto* request = static_cast<EndRequest*>(parameter);
    // Giving up here leaves sentAt at 0, which the test reports as a failure of its own.
    if (::WaitForSingleObject(request->dialog->shown, 5000) != WAIT_OBJECT_0)
        return 1;
    // Long enough for the loop to have nothing left but to wait.
    ::Sleep(300);
    // Taken before the send, so the measured time includes delivery. A message sent from another
    // thread is handled inside the loop's wait without being handed to the loop, so EndDialog
    // itself has to wake it.
    request->sentAt = ::GetTickCount();
    ::SendMessageA(*request->dialog, EndedBySentMessage::kEnd, 17, 0);
    // Without a wake-up the loop would sleep on: wake it so the test can fail rather than hang.
    if (::WaitForSingleObject(request->returned, 3000) == WAIT_TIMEOUT)
        ::PostMessageA(*request->dialog, WM_NULL, 0, 0);
    return 0;
}

// No timer and no input here: nothing but the end itself can wake the loop.
TEST(WindowLayer, EndRequestedByAnotherThreadEndsTheModalLoopAtOnce)
{
    EndedBySentMessage dialog;
    EndRequest request = {&dialog, 0, ::CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    auto sender = BeginThread(&SendEndWhenIdle, &request);
    ASSERT_NE(nullptr, sender);
    INT_PTR result = dialog.DoModal();
    // Read straight after DoModal, before the waiting below can add to it. The worker uses request
    // and dialog, which live on this stack, so it is waited for before they go.
    DWORD returnedAt = ::GetTickCount();
    ::SetEvent(request.returned);
    ::WaitForSingleObject(sender->Handle(), 10000);
    ::CloseHandle(request.returned);
    EXPECT_EQ(17, result);
    ASSERT_NE(0u, request.sentAt);
    // A loop that missed the wake-up would return only after the worker's 3000 ms fallback, far
    // above this limit. With sentAt at 5000, returning at 5010 passes and at 8000 fails.
    EXPECT_LT(returnedAt - request.sentAt, 100u);
}

TEST(WindowLayer, QuitRequestEndsTheModalLoopAndIsKept)
{
    TestDialog dialog;
    uitest::TimerAction act([&] {
        if (!dialog.GetSafeHwnd())
            return false;
        ::PostQuitMessage(3);
        return true;
    });
    EXPECT_EQ(-1, dialog.DoModal());
    MSG message;
    // The loop has to leave the quit request for whoever runs the outer loop, exit code included.
    // Removing it here also keeps it from ending the loops of later tests.
    ASSERT_TRUE(::PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(3u, message.wParam);
}

TEST(WindowLayer, GdiWrappersOwnOneHandleAndMoveIt)
{
    HPEN handle;
    {
        CPen pen(PS_SOLID, 1, RGB(1, 2, 3));
        handle = pen;
        ASSERT_NE(nullptr, handle);
        CPen moved(std::move(pen));
        // Looks at a moved-from object on purpose: it must hold nothing, or two destructors would
        // delete the same pen.
        EXPECT_EQ(nullptr, pen.Get());
        EXPECT_EQ(handle, moved.Get());
        CPen assigned;
        assigned = std::move(moved);
        EXPECT_EQ(handle, assigned.Get());
        EXPECT_EQ(static_cast<DWORD>(OBJ_PEN), ::GetObjectType(handle));
    }
    // GetObjectType gives 0 for a handle that no longer names an object, which is how these checks
    // detect deletion.
    EXPECT_EQ(0u, ::GetObjectType(handle)) << "deleted once, by its last owner";

    CBrush brush(RGB(4, 5, 6));
    HBRUSH first = brush;
    brush.CreateSolidBrush(RGB(7, 8, 9));
    EXPECT_EQ(0u, ::GetObjectType(first)) << "replacing deletes the previous handle";
    // Stock objects belong to the system, so the wrapper holds this one without owning it.
    brush.AttachStock(NULL_BRUSH);
    EXPECT_FALSE(brush.IsOwned());
    EXPECT_EQ(::GetStockObject(NULL_BRUSH), brush.Get());
}

TEST(WindowLayer, SelectionsArePutBack)
{
    HWND window = MakeWindow("STATIC", WS_POPUP);
    CClientDC dc(window);
    HGDIOBJ before = ::GetCurrentObject(dc, OBJ_PEN);
    CPen pen(PS_SOLID, 1, RGB(9, 9, 9));
    {
        // The inner block ends the selection while pen and dc are both alive; a pen should not be
        // deleted while a DC still has it selected.
        CSelectObject selected(dc, pen);
        EXPECT_EQ(pen.Get(), ::GetCurrentObject(dc, OBJ_PEN));
    }
    EXPECT_EQ(before, ::GetCurrentObject(dc, OBJ_PEN));

    CMemoryDC memory(dc, 4, 4);
    ASSERT_NE(nullptr, memory.Bitmap());
    EXPECT_EQ(memory.Bitmap(), ::GetCurrentObject(memory, OBJ_BITMAP));
    // The pixel read back below shows that drawing really lands in the selected bitmap.
    memory.FillSolidRect(0, 0, 4, 4, RGB(10, 20, 30));
    EXPECT_EQ(RGB(10, 20, 30), memory.GetPixel(2, 2));
    ::DestroyWindow(window);
}

TEST(WindowLayer, ResourcesAreFoundInTheResourceModuleThenTheProgram)
{
    HINSTANCE program = ::GetModuleHandleA(nullptr);
    EXPECT_EQ(program, GetResourceHandle());
    LPCSTR face = MAKEINTRESOURCEA(IDI_TEST_BUTTON_FACE);
    LPCSTR group = reinterpret_cast<LPCSTR>(RT_GROUP_ICON);
    EXPECT_EQ(program, FindResourceHandle(face, group));
    EXPECT_EQ(nullptr, FindResourceHandle(MAKEINTRESOURCEA(4321), group));
    // Any other loaded module will do. The test's icon must still be found in the program when the
    // resource module does not supply it.
    HINSTANCE other = ::GetModuleHandleA("user32.dll");
    SetResourceHandle(other);
    EXPECT_EQ(other, GetResourceHandle());
    EXPECT_EQ(program, FindResourceHandle(face, group));
    // Null goes back to the program, so that the other module does not stay set after this test.
    SetResourceHandle(nullptr);
    EXPECT_EQ(program, GetResourceHandle());
}

TEST(WindowLayer, FirstApplicationObjectIsTheCurrentOne)
{
    EXPECT_EQ(nullptr, CWinApp::Current());
    {
        CWinApp app;
        // A second object must not replace the first. It is destroyed first, being declared last,
        // and once both are gone there must be no current object.
        CWinApp second;
        EXPECT_EQ(&app, CWinApp::Current());
        EXPECT_EQ(::GetModuleHandleA(nullptr), app.instance);
    }
    EXPECT_EQ(nullptr, CWinApp::Current());
}

}
