// CPxWinThread: a user-interface thread that is started and stopped by thread messages and
// talks back to the application through a MessageCallback.
//
//     2025  enable work: a fresh, unsignalled stop event (OnThreadStart -> InitializeThread)
//     2026  ask the work to stop: the stop event is signalled (Stop)
//
// The application derives from it, does its work in handlers of its own messages (or in
// OnThreadStart), calls CheckStop between pieces and reports with CallCB, which runs the
// callback on the calling thread (normally this thread). The thread ends through the platform's
// quit handling (WM_QUIT); with m_bAutoDelete set (the default) the object then deletes itself.
//
//     auto* t = new CMyWinThread;                 // derived from CPxWinThread
//     t->Create(this, &CMyApp::OnWorker);         // thread and message loop running
//     t->PostThreadMessage(CPxWinThread::MSG_START, 0, 0);
//     ...
//     t->PostThreadMessage(CPxWinThread::MSG_STOP, 0, 0);
//     t->PostThreadMessage(WM_QUIT, 0, 0);
#pragma once

#include <atomic>
#include <mutex>

#include "pxvision/platform/PxThreadSupport.h"
#include "pxvision/platform/PxTypes.h"
#include "pxvision/platform/PxWinThreadBase.h"

class PX_API CPxWinThread : public CWinThread {
    DECLARE_DYNCREATE(CPxWinThread)

public:
    enum : UINT { MSG_START = 2025, MSG_STOP = 2026 };

    // No context, no callback, not initialised, not busy; an unsignalled stop event.
    CPxWinThread();
    // Closes the stop event. Must not run while the thread does (see CWinThread).
    ~CPxWinThread() override;

protected:
    // Waits up to dwMilliseconds for the stop event: 1 unless the wait timed out.
    virtual BOOL CheckStop(DWORD dwMilliseconds);
    // Message 2025: InitializeThread().
    virtual BOOL OnThreadStart();

public:
    // Stores the context and the callback and starts the thread; the platform's result.
    virtual BOOL Create(void* pContext, MessageCallback pfnCallback);
    // Replaces the stop event by a fresh unsignalled one and sets initialised; 1.
    virtual BOOL InitializeThread();
    // Signals the stop event; 1.
    virtual BOOL Stop();

    void SetCallBack(void* pContext, MessageCallback pfnCallback);
    // Calls the callback with (context, code, value, value) on the calling thread and returns
    // its result; 0 without a callback.
    LRESULT CallCB(UINT nCode, UINT nValue, LPARAM lValue);

    BOOL CheckInitialized() const { return m_bInitialized.load(std::memory_order_acquire); }
    void SetBusy(BOOL bBusy) { m_bBusy.store(bBusy, std::memory_order_relaxed); }
    BOOL GetBusy() const { return m_bBusy.load(std::memory_order_relaxed); }
    HANDLE GetStopEvent() const { return m_hStopEvent.load(std::memory_order_acquire); }

    // The message loop runs.
    BOOL InitInstance() override;
    // The platform's exit handling.
    int ExitInstance() override;

protected:
    void OnPxWinThreadStart(WPARAM wParam, LPARAM lParam);
    void OnPxWinThreadStop(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    std::atomic<HANDLE> m_hStopEvent;
    std::mutex m_cbLock;  // the context and the callback are set together and read together
    void* m_pCBContext;
    MessageCallback m_pfnCallback;
    std::atomic<BOOL> m_bInitialized;
    std::atomic<BOOL> m_bBusy;
};
