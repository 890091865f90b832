// The progress window and its user-interface thread.
//
// CPxProgressThread runs a message loop of its own. On start it creates a CPxProgressDlg (the
// "Processing" window with a bar and a Cancel button, hidden) and then handles the thread
// messages the progress manager posts:
//
//     1125  first parameter non-zero: show the window, 0: hide it
//     1126  first parameter: the bar's minimum, second: its maximum
//     1127  first parameter: the bar's position
//
// Pressing Cancel (on the window, or by the application through CButton::Click from any thread)
// runs on this thread: the dialog calls the thread's callback with code 1225, which is how the
// manager learns of it, then hides itself.
//
// The window draws through the progress view installed with px::SetProgressView (PxDialog.h).
#pragma once

#include <atomic>
#include <mutex>

#include "pxvision/platform/PxDialog.h"
#include "pxvision/platform/PxThreadSupport.h"
#include "pxvision/platform/PxTypes.h"
#include "pxvision/platform/PxWinThreadBase.h"

class CPxProgressThread;

// The modeless "Processing" window (template 7000): a bar (control 7000) and a Cancel button
// (control 2).
class PX_API CPxProgressDlg : public CDialog {
    DECLARE_DYNCREATE(CPxProgressDlg)

public:
    enum : UINT { IDD = 7000, IDC_PROGRESS = 7000 };

    explicit CPxProgressDlg(CWnd* pParent = nullptr);
    ~CPxProgressDlg() override;

    // Creates the window from template 7000 (hidden).
    BOOL Create(CWnd* pParent = nullptr) { return CDialog::Create(IDD, pParent); }
    using CDialog::Create;

    CProgressCtrl& GetProgressCtrl() { return m_ProgressCtrl; }
    CButton& GetCancelButton() { return m_CancelButton; }
    void SetProgressThread(CPxProgressThread* pThread) { m_pThread = pThread; }
    CPxProgressThread* GetProgressThread() const { return m_pThread; }

protected:
    // Caption "Processing", the bar and the button bound, the bar's range 0 ... 1000.
    BOOL OnInitDialog() override;
    // Tells the thread's callback (code 1225), then the standard cancel handling.
    void OnCancel() override;
    // Draws the current state through the installed progress view.
    void OnStateChanged() override;

    CProgressCtrl m_ProgressCtrl;
    CButton m_CancelButton;
    CPxProgressThread* m_pThread;
};

// The user-interface thread that owns the progress window. Not deleted by its own thread: the
// progress manager embeds it.
class PX_API CPxProgressThread : public CWinThread {
    DECLARE_DYNCREATE(CPxProgressThread)

public:
    enum : UINT { MSG_SHOW = 1125, MSG_SETRANGE = 1126, MSG_SETPOS = 1127, CB_CANCEL = 1225 };

    CPxProgressThread();
    // Ends the thread when it is still running (see EndThread).
    ~CPxProgressThread() override;

    // The function told of the window's events (Cancel: code 1225) and its first argument.
    void SetCallBack(void* pContext, MessageCallback pfnCallback);
    // Calls the callback with the context and the three values; 0 without a callback.
    LRESULT CallCB(UINT nCode, UINT nValue, LPARAM lValue);

    // Waits until the thread has tried to create its window; TRUE when the window exists.
    // FALSE at once when the thread was never started.
    BOOL WaitForDialog(DWORD dwMilliseconds = INFINITE);
    // Asks the message loop to quit and waits for the thread to end; nothing when not running.
    void EndThread();

    CPxProgressDlg* GetProgressDlg() const { return m_pDlg.load(std::memory_order_acquire); }
    BOOL CheckDialogCreated() const { return m_bDlgCreated.load(std::memory_order_acquire); }

    // Creates the window (without parent, hidden) and lets the message loop run.
    BOOL InitInstance() override;
    // Destroys and deletes the window, then the platform's exit handling.
    int ExitInstance() override;
    // Passes presses of the window's buttons posted from other threads to the window.
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void OnShowDialog(WPARAM wParam, LPARAM lParam);
    void OnSetRange(WPARAM wParam, LPARAM lParam);
    void OnSetPos(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    std::atomic<CPxProgressDlg*> m_pDlg;
    std::mutex m_cbLock;
    void* m_pCBContext;
    MessageCallback m_pfnCallback;
    std::atomic<BOOL> m_bDlgCreated;
    HANDLE m_hInitDone;  // manual-reset: InitInstance has finished
};
