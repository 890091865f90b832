#include "pxvision/frame/PxWinThread.h"

IMPLEMENT_DYNCREATE(CPxWinThread, CWinThread)

BEGIN_MESSAGE_MAP(CPxWinThread, CWinThread)
ON_THREAD_MESSAGE(CPxWinThread::MSG_START, OnPxWinThreadStart)
ON_THREAD_MESSAGE(CPxWinThread::MSG_STOP, OnPxWinThreadStop)
END_MESSAGE_MAP()

CPxWinThread::CPxWinThread()
    : m_hStopEvent(CreateEvent(nullptr, TRUE, FALSE, nullptr)),
      m_pCBContext(nullptr),
      m_pfnCallback(nullptr),
      m_bInitialized(FALSE),
      m_bBusy(FALSE) {}

CPxWinThread::~CPxWinThread() {
    HANDLE h = m_hStopEvent.exchange(nullptr);
    if (h) CloseHandle(h);
}

BOOL CPxWinThread::CheckStop(DWORD dwMilliseconds) {
    // An unknown (closed) event reads as "stop", like a signalled one: only a timeout means go on.
    return WaitForSingleObject(GetStopEvent(), dwMilliseconds) != WAIT_TIMEOUT ? TRUE : FALSE;
}

BOOL CPxWinThread::OnThreadStart() {
    return InitializeThread();
}

BOOL CPxWinThread::Create(void* pContext, MessageCallback pfnCallback) {
    SetCallBack(pContext, pfnCallback);
    return CreateThread();
}

BOOL CPxWinThread::InitializeThread() {
    // The previous event is released: a waiter still inside CheckStop on it keeps it alive and
    // then answers "stop", which is what it was waiting for.
    HANDLE fresh = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE old = m_hStopEvent.exchange(fresh, std::memory_order_acq_rel);
    if (old) CloseHandle(old);
    m_bInitialized.store(TRUE, std::memory_order_release);
    return TRUE;
}

BOOL CPxWinThread::Stop() {
    SetEvent(GetStopEvent());
    return TRUE;
}

void CPxWinThread::SetCallBack(void* pContext, MessageCallback pfnCallback) {
    px::detail::SetThreadCallback(m_cbLock, m_pCBContext, m_pfnCallback, pContext, pfnCallback);
}

LRESULT CPxWinThread::CallCB(UINT nCode, UINT nValue, LPARAM lValue) {
    return px::detail::CallThreadCallback(m_cbLock, m_pCBContext, m_pfnCallback, nCode, nValue,
                                          lValue);
}

BOOL CPxWinThread::InitInstance() {
    return TRUE;
}

int CPxWinThread::ExitInstance() {
    return CWinThread::ExitInstance();
}

void CPxWinThread::OnPxWinThreadStart(WPARAM, LPARAM) {
    OnThreadStart();
}

void CPxWinThread::OnPxWinThreadStop(WPARAM, LPARAM) {
    Stop();
}
