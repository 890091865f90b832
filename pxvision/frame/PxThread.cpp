#include "pxvision/frame/PxThread.h"

// CPxThread::m_CS is defined with the other process-wide objects of the frame, in the order
// they are built (PxFrameGlobals.cpp).

CPxThread::CPxThread()
    : m_nThreadID(0), m_hThread(nullptr), m_hStopEvent(nullptr), m_hWnd(nullptr), m_nParam(33) {}

CPxThread::~CPxThread() {
    if (m_hStopEvent && SetEvent(m_hStopEvent)) {
        if (m_hThread) WaitForSingleObject(m_hThread, INFINITE);
        closeHandles();
    }
}

CPxThread::CPxThread(const CPxThread& other)
    : m_nThreadID(0),
      m_hThread(nullptr),
      m_hStopEvent(nullptr),
      m_hWnd(other.m_hWnd),
      m_nParam(other.m_nParam) {}

CPxThread& CPxThread::operator=(const CPxThread& other) {
    // The thread and event stay this object's own; only the body's inputs are copied.
    m_hWnd = other.m_hWnd;
    m_nParam = other.m_nParam;
    return *this;
}

void CPxThread::closeHandles() {
    if (m_hThread) CloseHandle(m_hThread);
    if (m_hStopEvent) CloseHandle(m_hStopEvent);
    m_hThread = nullptr;
    m_hStopEvent = nullptr;
    m_nThreadID = 0;
}

DWORD CPxThread::ThreadMain(void* pThread) {
    if (!pThread) return 0xFFFFFFFFu;
    return static_cast<CPxThread*>(pThread)->ThreadProc();
}

BOOL CPxThread::CheckStop(DWORD dwMilliseconds) {
    if (!m_hStopEvent) return FALSE;
    return WaitForSingleObject(m_hStopEvent, dwMilliseconds) == WAIT_OBJECT_0 ? TRUE : FALSE;
}

BOOL CPxThread::StartThread(HWND hWnd, DWORD dwParam) {
    m_hWnd = hWnd;
    m_nParam = dwParam;
    if (CheckAlive()) return FALSE;
    // A previous thread has ended on its own: its handles are released before new ones are made.
    closeHandles();
    m_hStopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    if (!m_hStopEvent) return FALSE;
    // Started suspended and resumed once the handle and id are stored, so the body never sees
    // them half-written.
    DWORD id = 0;
    m_hThread = CreateThread(nullptr, 0, &CPxThread::ThreadMain, this, CREATE_SUSPENDED, &id);
    if (!m_hThread) {
        closeHandles();
        return FALSE;
    }
    m_nThreadID = id;
    ResumeThread(m_hThread);
    return TRUE;
}

BOOL CPxThread::StopThread() {
    if (!m_hStopEvent || !SetEvent(m_hStopEvent)) return FALSE;
    if (m_hThread) WaitForSingleObject(m_hThread, INFINITE);
    closeHandles();
    return TRUE;
}

BOOL CPxThread::WaitForEndThread(DWORD dwMilliseconds) {
    if (!m_hThread) return FALSE;
    return WaitForSingleObject(m_hThread, dwMilliseconds) == WAIT_OBJECT_0 ? TRUE : FALSE;
}

BOOL CPxThread::CheckAlive() {
    DWORD code = 0;
    if (!m_hThread || !GetExitCodeThread(m_hThread, &code)) return FALSE;
    return code == STILL_ACTIVE ? TRUE : FALSE;
}

BOOL CPxThread::Lock() {
    return m_CS.Lock();
}

BOOL CPxThread::Unlock() {
    m_CS.Unlock();
    return TRUE;
}
