// CPxProgressManager: the run state machine, the cancel flag and the messages to the window.
#include "pxvision/frame/PxProgressManager.h"

CPxProgressManager::CPxProgressManager()
    : m_pProgressDlg(nullptr),
      m_pProgressCtrl(nullptr),
      m_pCancelButton(nullptr),
      m_nProgressRange(0),
      m_nPosition(0),
      m_pActiveUnit(nullptr),
      m_bCreated(0),
      m_bRunning(0),
      m_bCancel(0) {}

// The window thread is asked to quit and joined here. Leaving it running would let it touch
// this manager (its callback context) and its dialog after they are gone, and a running
// thread object cannot be destroyed safely.
CPxProgressManager::~CPxProgressManager() {
    // No more callbacks into a manager that is going away, even for a Cancel still queued.
    m_ProgressThread.SetCallBack(nullptr, nullptr);
    m_pProgressDlg = nullptr;
    m_pProgressCtrl = nullptr;
    m_pCancelButton = nullptr;
    m_ProgressThread.EndThread();
    m_RootUnit.Destroy();
}

int CPxProgressManager::Create(CWnd*, CProgressCtrl*, CWnd*) {
    if (m_bCreated) return 0;
    m_ProgressThread.SetCallBack(this, &CPxProgressManager::OnCBProgressThread);
    if (!m_ProgressThread.CreateThread()) return 0;
    m_bCreated = 1;
    // The dialog is created on the new thread; its references are recorded only once it
    // exists, so nothing hands out a pointer to a dialog that is not there yet.
    if (m_ProgressThread.WaitForDialog()) {
        m_pProgressDlg = m_ProgressThread.GetProgressDlg();
        m_pProgressCtrl = m_pProgressDlg ? &m_pProgressDlg->GetProgressCtrl() : nullptr;
        m_pCancelButton = m_pProgressDlg ? &m_pProgressDlg->GetCancelButton() : nullptr;
    }
    return 1;
}

void CPxProgressManager::post(UINT nMsg, WPARAM wParam, LPARAM lParam) {
    m_ProgressThread.PostThreadMessage(nMsg, wParam, lParam);
}

void CPxProgressManager::endRun() {
    if (m_ProgressThread.CheckDialogCreated()) post(MSG_SHOW, 0, 0);
    m_RootUnit.Destroy();
    m_pActiveUnit = &m_RootUnit;
    m_bRunning = 0;
    m_bCancel.store(0, std::memory_order_relaxed);
}

CPxProgressUnit* CPxProgressManager::Initialize(int nRange) {
    if (!m_bCreated) return nullptr;
    if (m_bRunning) endRun();
    m_nProgressRange = nRange;
    m_nPosition = 0;
    m_bRunning = 1;
    m_bCancel.store(0, std::memory_order_relaxed);
    m_RootUnit.Create(this, nullptr);
    m_RootUnit.SetRange(0, nRange);
    m_pActiveUnit = &m_RootUnit;
    post(MSG_SETRANGE, 0, nRange);
    post(MSG_SETPOS, 0, 0);
    post(MSG_SHOW, 1, 0);
    return &m_RootUnit;
}

int CPxProgressManager::AddChild(int nEnd, int nSteps) {
    if (!m_bRunning) return 1;
    if (GetCancel()) return 0;
    active()->AddChild(nEnd, nSteps);
    return 1;
}

int CPxProgressManager::StepIt() {
    if (!m_bRunning) return 1;
    if (GetCancel()) return 0;
    return active()->StepIt();
}

void CPxProgressManager::EndChild() {
    if (!m_bRunning || GetCancel()) return;
    active()->EndChild();
}

void CPxProgressManager::SetStepCount(int nSteps) {
    if (m_bRunning) active()->SetStepCount(nSteps);
}

void CPxProgressManager::SetProgressPosition(int nPos) {
    m_nPosition = nPos;
    post(MSG_SETPOS, static_cast<WPARAM>(static_cast<UINT>(nPos)), 0);
}

void CPxProgressManager::Cancel() {
    if (m_bRunning) endRun();
}

LRESULT CPxProgressManager::OnMSGProgressThread(UINT nCode, UINT, LPARAM) {
    if (nCode == CB_CANCEL) m_bCancel.store(1, std::memory_order_relaxed);
    return 0;
}

LRESULT CPxProgressManager::OnCBProgressThread(void* pContext, UINT nCode, UINT nValue,
                                               LPARAM lValue) {
    auto* manager = static_cast<CPxProgressManager*>(pContext);
    return manager ? manager->OnMSGProgressThread(nCode, nValue, lValue) : 0;
}
