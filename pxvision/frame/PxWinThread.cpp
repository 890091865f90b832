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
    std::lock_guard<std::mutex> guard(m_cbLock);
    m_pCBContext = pContext;
    m_pfnCallback = pfnCallback;
}

LRESULT CPxWinThread::CallCB(UINT nCode, UINT nValue, LPARAM lValue) {
    void* context;
    MessageCallback callback;
    {
        std::lock_guard<std::mutex> guard(m_cbLock);
        context = m_pCBContext;
        callback = m_pfnCallback;
    }
    return callback ? callback(context, nCode, nValue, lValue) : 0;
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
