// CPxThread: the base of an application's plain worker threads.
//
// Derive, implement ThreadProc (the body, run on the new thread), and call CheckStop between
// pieces of work; StartThread runs it, StopThread asks it to stop and waits for it:
//
//     class CCounter : public CPxThread {
//         DWORD ThreadProc() override {
//             while (!CheckStop(10)) { ... }
//             return 0;                       // the thread's exit code
//         }
//     public:
//         ~CCounter() override { StopThread(); }
//     };
//
// A derived class must stop its thread in its own destructor: the base destructor stops it too,
// but by then the derived part, which the body runs in, is already gone.
//
// Lock/Unlock enter and leave m_CS, one recursive lock shared by every CPxThread of the process;
// they must be paired on the same thread.
//
// Copies take the window and the parameter but no thread: a copy is idle and never signals,
// waits on or closes the handles of the thread it was copied from.
#pragma once

#include "pxvision/platform/PxThreadSupport.h"
#include "pxvision/platform/PxTypes.h"

class PX_API CPxThread {
public:
    // No thread, no event, no window; parameter 33.
    CPxThread();
    // Signals the stop event; when that succeeds, waits for the thread and closes both handles.
    virtual ~CPxThread();
    CPxThread(const CPxThread& other);
    CPxThread& operator=(const CPxThread& other);

protected:
    // The thread body, run on the new thread; returns the thread's exit code.
    virtual DWORD ThreadProc() = 0;
    // Waits up to dwMilliseconds for the stop event: 1 when it is signalled, else 0.
    virtual BOOL CheckStop(DWORD dwMilliseconds);

public:
    // Stores the window and the parameter for the body. Returns 0 while the previous thread is
    // still running, or when the stop event or the thread cannot be created; else starts the
    // thread (which runs ThreadProc) and returns 1.
    BOOL StartThread(HWND hWnd, DWORD dwParam);
    // Signals the stop event (0 when that fails, e.g. never started), waits without limit for
    // the thread to end, closes the thread and event handles; 1.
    BOOL StopThread();
    // Waits up to dwMilliseconds for the thread; 1 when it has ended.
    BOOL WaitForEndThread(DWORD dwMilliseconds);
    // 1 while the thread runs (its exit code reads as the still-active code 259).
    BOOL CheckAlive();
    // Enter and leave the class-wide lock; Lock answers the lock's result, Unlock 1.
    BOOL Lock();
    BOOL Unlock();

    DWORD GetThreadID() const { return m_nThreadID; }
    HANDLE GetThreadHandle() const { return m_hThread; }
    HANDLE GetStopEvent() const { return m_hStopEvent; }
    HWND GetWindow() const { return m_hWnd; }
    DWORD GetParam() const { return m_nParam; }

    // The lock shared by all CPxThread objects.
    static CCriticalSection m_CS;

protected:
    // Runs the body of the object given; 0xFFFFFFFF for null.
    static DWORD ThreadMain(void* pThread);
    // Closes whatever handles are held (after the thread has ended).
    void closeHandles();

    DWORD m_nThreadID;
    HANDLE m_hThread;
    HANDLE m_hStopEvent;
    HWND m_hWnd;
    DWORD m_nParam;
};
