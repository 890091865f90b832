#include "pxvision/frame/PxProgressDlg.h"

#include <memory>

IMPLEMENT_DYNCREATE(CPxProgressDlg, CDialog)
IMPLEMENT_DYNCREATE(CPxProgressThread, CWinThread)

// ---- CPxProgressDlg -------------------------------------------------------------------------

CPxProgressDlg::CPxProgressDlg(CWnd* pParent) : CDialog(IDD, pParent), m_pThread(nullptr) {}

CPxProgressDlg::~CPxProgressDlg() {
    // The controls go before the base destroys the window: unbind their reports first.
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CPxProgressDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText("Processing");
    m_ProgressCtrl.SubclassDlgItem(IDC_PROGRESS, this);
    m_CancelButton.SubclassDlgItem(IDCANCEL, this);
    m_CancelButton.SetWindowText("Cancel");
    m_ProgressCtrl.SetRange32(0, 1000);
    return TRUE;
}

void CPxProgressDlg::OnCancel() {
    // The callback runs on the progress thread itself, before the standard cancel handling. It
    // must not call EndThread, which would then wait for its own thread forever.
    if (m_pThread) m_pThread->CallCB(CPxProgressThread::CB_CANCEL, 0, 0);
    CDialog::OnCancel();
}

void CPxProgressDlg::OnStateChanged() {
    const std::shared_ptr<px::ProgressView> view = px::GetProgressView();
    if (!view) return;
    px::ProgressViewState state;
    state.caption = GetWindowText();
    state.visible = GetSafeHwnd() && IsWindowVisible();
    m_ProgressCtrl.GetRange(state.lower, state.upper);
    state.position = m_ProgressCtrl.GetPos();
    view->Draw(state);
}

// ---- CPxProgressThread ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPxProgressThread, CWinThread)
ON_THREAD_MESSAGE(CPxProgressThread::MSG_SHOW, OnShowDialog)
ON_THREAD_MESSAGE(CPxProgressThread::MSG_SETRANGE, OnSetRange)
ON_THREAD_MESSAGE(CPxProgressThread::MSG_SETPOS, OnSetPos)
END_MESSAGE_MAP()

CPxProgressThread::CPxProgressThread()
    : m_pDlg(nullptr),
      m_pCBContext(nullptr),
      m_pfnCallback(nullptr),
      m_bDlgCreated(FALSE),
      m_hInitDone(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {
    // Embedded in its owner, never deleted by its own thread.
    m_bAutoDelete = FALSE;
}

CPxProgressThread::~CPxProgressThread() {
    // The thread must be finished before the event is closed and the members go, because
    // InitInstance and the handlers use them.
    EndThread();
    if (m_hInitDone) CloseHandle(m_hInitDone);
}

void CPxProgressThread::SetCallBack(void* pContext, MessageCallback pfnCallback) {
    px::detail::SetThreadCallback(m_cbLock, m_pCBContext, m_pfnCallback, pContext, pfnCallback);
}

LRESULT CPxProgressThread::CallCB(UINT nCode, UINT nValue, LPARAM lValue) {
    return px::detail::CallThreadCallback(m_cbLock, m_pCBContext, m_pfnCallback, nCode, nValue,
                                          lValue);
}

BOOL CPxProgressThread::WaitForDialog(DWORD dwMilliseconds) {
    // Without a started thread nothing would signal the event, and an infinite wait would never
    // return.
    if (!m_hThread || !m_hInitDone) return FALSE;
    if (WaitForSingleObject(m_hInitDone, dwMilliseconds) != WAIT_OBJECT_0) return FALSE;
    // The event is also set when creation failed, so the flag decides the result.
    return CheckDialogCreated();
}

void CPxProgressThread::EndThread() {
    if (!m_hThread) return;
    DWORD code = 0;
    // A thread that has already ended gets no quit message, and the wait below returns at once.
    if (GetExitCodeThread(m_hThread, &code) && code == STILL_ACTIVE) {
        PostThreadMessage(WM_QUIT, 0, 0);
    }
    WaitForSingleObject(m_hThread, INFINITE);
}

BOOL CPxProgressThread::InitInstance() {
    auto* dlg = new CPxProgressDlg(nullptr);
    dlg->SetProgressThread(this);
    if (!dlg->Create(nullptr)) {
        delete dlg;
        // Signal on failure too, or a thread in WaitForDialog would stay blocked.
        SetEvent(m_hInitDone);
        return FALSE;
    }
    // The pointer is stored before the flag, so a reader that sees the flag TRUE also sees the
    // dialog.
    m_pDlg.store(dlg, std::memory_order_release);
    m_bDlgCreated.store(TRUE, std::memory_order_release);
    SetEvent(m_hInitDone);
    return TRUE;
}

int CPxProgressThread::ExitInstance() {
    // Taking the pointer out first means GetProgressDlg already yields null while the window is
    // being destroyed.
    CPxProgressDlg* dlg = m_pDlg.exchange(nullptr, std::memory_order_acq_rel);
    m_bDlgCreated.store(FALSE, std::memory_order_release);
    if (dlg) {
        dlg->DestroyWindow();
        delete dlg;
    }
    return CWinThread::ExitInstance();
}

BOOL CPxProgressThread::PreTranslateMessage(MSG* msg) {
    if (msg && CDialog::RouteCommand(*msg)) return TRUE;
    return CWinThread::PreTranslateMessage(msg);
}

void CPxProgressThread::OnShowDialog(WPARAM wParam, LPARAM) {
    CPxProgressDlg* dlg = GetProgressDlg();
    if (dlg && dlg->GetSafeHwnd()) dlg->ShowWindow(wParam ? SW_SHOW : SW_HIDE);
}

void CPxProgressThread::OnSetRange(WPARAM wParam, LPARAM lParam) {
    CPxProgressDlg* dlg = GetProgressDlg();
    if (dlg) {
        // Going through UINT keeps the low 32 bits, so a minimum of -5 posted as 4294967291
        // becomes -5 again.
        dlg->GetProgressCtrl().SetRange32(static_cast<int>(static_cast<UINT>(wParam)),
                                          static_cast<int>(lParam));
    }
}

void CPxProgressThread::OnSetPos(WPARAM wParam, LPARAM) {
    CPxProgressDlg* dlg = GetProgressDlg();
    if (dlg) dlg->GetProgressCtrl().SetPos(static_cast<int>(static_cast<UINT>(wParam)));
}
