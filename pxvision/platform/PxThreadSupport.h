// Threads, events, critical sections, sleeping and per-thread message queues.
//
// Handles. CreateEvent and CreateThread return a HANDLE: an opaque number that names a
// reference-counted object in a process-wide table. Numbers are never reused, so a handle that
// was closed is simply unknown afterwards: waiting on it fails (WAIT_FAILED) instead of touching
// freed memory. CloseHandle drops the caller's reference; a thread keeps running when its handle
// is closed, and a wait in progress keeps its object alive.
//
// Waits. WaitForSingleObject(handle, milliseconds) returns WAIT_OBJECT_0 when the object is
// signalled within the time, WAIT_TIMEOUT when not, WAIT_FAILED for an unknown handle.
// INFINITE waits without limit; 0 only tests. A manual-reset event stays signalled until
// ResetEvent; an auto-reset event releases one waiter and resets itself. A thread handle
// becomes signalled when the thread has ended, and then stays so.
//
// Exit codes. GetExitCodeThread reports STILL_ACTIVE (259) while the thread runs, then the
// value its function returned. (A thread that itself returns 259 reads as still running; test
// the handle with a zero-time wait where that matters.)
//
// Messages. Every thread started here has a message queue from the moment CreateThread returns,
// so a message posted right after the start is never lost. Other threads (the main thread, say)
// get their queue when they first call GetCurrentThreadId or a message function. The queue goes
// away when its thread ends; posting to a thread without a queue fails with FALSE.
//
// Dispatching. DispatchMessage hands a message to the calling thread's handler: the thread's
// CWinThread (its message map) when the thread runs one, otherwise the function installed with
// px::SetThreadMessageHandler, otherwise nobody. px::RunMessageLoop is the plain dispatching loop;
// px::DispatchPendingMessage dispatches at most one waiting message, for long loops that must keep
// a user interface responsive. Neither ever consumes WM_QUIT except the loop that ends with it.
#pragma once

#include <functional>
#include <mutex>

#include "pxvision/platform/PxTypes.h"

// ---- constants ------------------------------------------------------------------------------

inline constexpr DWORD INFINITE = 0xFFFFFFFFu;
inline constexpr DWORD WAIT_OBJECT_0 = 0x00000000u;
inline constexpr DWORD WAIT_TIMEOUT = 0x00000102u;  // 258
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
inline constexpr DWORD STILL_ACTIVE = 259u;
inline constexpr DWORD CREATE_SUSPENDED = 0x00000004u;

enum : int {
    THREAD_PRIORITY_IDLE = -15,
    THREAD_PRIORITY_LOWEST = -2,
    THREAD_PRIORITY_BELOW_NORMAL = -1,
    THREAD_PRIORITY_NORMAL = 0,
    THREAD_PRIORITY_ABOVE_NORMAL = 1,
    THREAD_PRIORITY_HIGHEST = 2,
    THREAD_PRIORITY_TIME_CRITICAL = 15,
};

enum : UINT { WM_NULL = 0x0000, WM_QUIT = 0x0012, WM_USER = 0x0400, WM_APP = 0x8000 };
enum : UINT { PM_NOREMOVE = 0x0000, PM_REMOVE = 0x0001 };

// A queued message. Thread messages carry a null hwnd.
struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;  // milliseconds of GetTickCount when posted
    tagPOINT pt;
};
typedef tagMSG MSG;
typedef tagMSG* LPMSG;

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID param);

// ---- handles, events, waits -----------------------------------------------------------------

// Drops the caller's reference; FALSE for an unknown handle.
PX_API BOOL CloseHandle(HANDLE handle);
// A second handle to the same object (its own reference, closed separately); null if unknown.
namespace px {
PX_API HANDLE DuplicateHandle(HANDLE handle);
}  // namespace px

// A new event, signalled or not; the security and name arguments are accepted and ignored
// (events are never shared by name). Null only when out of resources.
PX_API HANDLE CreateEvent(void* security, BOOL manualReset, BOOL initialState, LPCTSTR name);
PX_API BOOL SetEvent(HANDLE event);
PX_API BOOL ResetEvent(HANDLE event);
PX_API DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

// Suspends the calling thread for the given time (0 yields).
PX_API void Sleep(DWORD milliseconds);
// Milliseconds since an arbitrary start, wrapping at 2^32.
PX_API DWORD GetTickCount();

// ---- threads --------------------------------------------------------------------------------

// Starts a thread running start(param). With CREATE_SUSPENDED it waits for ResumeThread. The
// new thread's id goes to *threadId when given. Security and stack size are accepted and
// ignored. Null when the system cannot start a thread.
PX_API HANDLE CreateThread(void* security, size_t stackSize, LPTHREAD_START_ROUTINE start,
                           LPVOID param, DWORD flags, DWORD* threadId);
// The same with any callable; the library's own code uses this form.
namespace px {
PX_API HANDLE StartThread(std::function<DWORD()> body, DWORD flags = 0, DWORD* threadId = nullptr);
}
// Lets a suspended thread run. Returns the previous suspend count (1, or 0 when it was already
// running); (DWORD)-1 for an unknown handle.
PX_API DWORD ResumeThread(HANDLE thread);
// STILL_ACTIVE while the thread runs, then its result. FALSE for an unknown or non-thread handle.
PX_API BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
PX_API DWORD GetThreadId(HANDLE thread);
// Priorities are recorded but not applied (all threads run at the system's normal priority).
PX_API BOOL SetThreadPriority(HANDLE thread, int priority);
PX_API int GetThreadPriority(HANDLE thread);
// The calling thread's id (never 0); also gives the thread its message queue.
PX_API DWORD GetCurrentThreadId();

// ---- critical sections ----------------------------------------------------------------------

// A recursive lock: the owning thread may enter again and must leave as often as it entered.
struct PX_API CRITICAL_SECTION {
    std::recursive_mutex mutex;
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;
PX_API void InitializeCriticalSection(CRITICAL_SECTION* cs);
PX_API void DeleteCriticalSection(CRITICAL_SECTION* cs);
PX_API void EnterCriticalSection(CRITICAL_SECTION* cs);
PX_API BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs);
PX_API void LeaveCriticalSection(CRITICAL_SECTION* cs);

// The same lock as an object; also usable with std::lock_guard / std::unique_lock.
class PX_API CCriticalSection {
public:
    CCriticalSection() = default;
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    BOOL Lock() {
        m_sect.mutex.lock();
        return TRUE;
    }
    BOOL Unlock() {
        m_sect.mutex.unlock();
        return TRUE;
    }
    BOOL TryLock() { return m_sect.mutex.try_lock() ? TRUE : FALSE; }
    operator CRITICAL_SECTION*() { return &m_sect; }  // NOLINT: like the framework's

    void lock() { m_sect.mutex.lock(); }
    void unlock() { m_sect.mutex.unlock(); }
    bool try_lock() { return m_sect.mutex.try_lock(); }

    CRITICAL_SECTION m_sect;
};

// ---- thread messages ------------------------------------------------------------------------

// Queues a message for the thread; FALSE when no thread with that id has a queue.
PX_API BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Queues WM_QUIT with the exit code for the calling thread.
PX_API void PostQuitMessage(int exitCode);
// Waits for the next message of the calling thread whose number lies in first … last (both 0:
// any). Returns 0 for WM_QUIT (its wParam is the exit code), else non-zero. hwnd is ignored:
// only thread messages exist here.
PX_API BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last);
// Like GetMessage without waiting: FALSE when no message is there; PM_REMOVE takes it out.
PX_API BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT removeFlags);
// Waits up to the given time until the calling thread has a message; TRUE when one is there.
namespace px {
PX_API BOOL WaitMessage(DWORD milliseconds);
}  // namespace px
// Accepted for the framework's loop shape; there is no keyboard translation here.
inline BOOL TranslateMessage(const MSG*) {
    return FALSE;
}
// Hands the message to the calling thread's handler (see above); returns its result.
PX_API LRESULT DispatchMessage(const MSG* msg);

// The dispatching loop: GetMessage and dispatch until WM_QUIT; returns the quit exit code.
namespace px {
PX_API int RunMessageLoop();
// Dispatches at most one pending message of the calling thread, without waiting. WM_QUIT is
// left in the queue for the loop. TRUE when a message was dispatched.
PX_API BOOL DispatchPendingMessage();

// The calling thread's handler for messages that no CWinThread takes; returns the previous one.
typedef std::function<LRESULT(const MSG&)> ThreadMessageHandler;
PX_API ThreadMessageHandler SetThreadMessageHandler(ThreadMessageHandler handler);
}  // namespace px
