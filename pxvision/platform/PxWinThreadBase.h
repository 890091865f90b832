// CWinThread: a thread object with its own message loop, and AfxBeginThread.
//
// A user-interface thread runs, on its own thread:
//   InitInstance()    TRUE: go on to Run(); FALSE: skip the loop (ExitInstance still runs)
//   Run()             the message loop: GetMessage, PreTranslateMessage, then the message map,
//                     until WM_QUIT; returns ExitInstance()
//   ExitInstance()    clean-up; its result becomes the thread's exit code (the base returns the
//                     WM_QUIT exit code)
// and then, when m_bAutoDelete is set (the default), deletes the object. An object that is a
// member of another, or that others wait on through m_hThread after the thread ends, must have
// m_bAutoDelete cleared; it then closes its thread handle in its destructor, which must not run
// while the thread does.
//
// Thread messages reach a subclass through its message map (or by overriding
// PreTranslateMessage, which sees every message first and returns TRUE when it handled one):
//
//   class CMyThread : public CWinThread {
//       DECLARE_DYNCREATE(CMyThread)
//   protected:
//       void OnWork(WPARAM wParam, LPARAM lParam);
//       DECLARE_MESSAGE_MAP()
//   };
//   IMPLEMENT_DYNCREATE(CMyThread, CWinThread)
//   BEGIN_MESSAGE_MAP(CMyThread, CWinThread)
//       ON_THREAD_MESSAGE(WM_USER + 1, OnWork)
//   END_MESSAGE_MAP()
//
//   CWinThread* t = AfxBeginThread(RUNTIME_CLASS(CMyThread));
//   t->PostThreadMessage(WM_USER + 1, 0, 0);
//
// The first entry for a message number wins, the class's own map before its base's.
#pragma once

#include <mutex>

#include "pxvision/platform/PxObject.h"
#include "pxvision/platform/PxThreadSupport.h"
#include "pxvision/platform/PxTypes.h"

class CWinThread;

typedef void (CWinThread::*PxThreadMessageFn)(WPARAM wParam, LPARAM lParam);
struct PxMessageMapEntry {
    UINT message;
    PxThreadMessageFn handler;  // null ends the table
};
struct PxMessageMap {
    const PxMessageMap* base;  // null for CWinThread's own
    const PxMessageMapEntry* entries;
};

// clang-format off
#define DECLARE_MESSAGE_MAP()                                   \
protected:                                                      \
    static const PxMessageMap* GetThisMessageMap();             \
    const PxMessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                             \
    const PxMessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); }    \
    const PxMessageMap* theClass::GetThisMessageMap() {                                    \
        using ThisClass [[maybe_unused]] = theClass;                                       \
        using TheBaseClass = baseClass;                                                    \
        static const PxMessageMapEntry entries[] = {
#define ON_THREAD_MESSAGE(message, memberFn) \
    {static_cast<UINT>(message), static_cast<PxThreadMessageFn>(&ThisClass::memberFn)},
#define END_MESSAGE_MAP()                                                                \
    {0, nullptr}};                                                                       \
    static const PxMessageMap map = {TheBaseClass::GetThisMessageMap(), entries};       \
    return &map;                                                                         \
    }
// clang-format on

// A worker thread's function (AfxBeginThread with a function): its result is the exit code.
typedef UINT (*AFX_THREADPROC)(LPVOID param);

class PX_API CWinThread : public CObject {
    DECLARE_DYNAMIC(CWinThread)

public:
    CWinThread();
    // A worker: the thread runs proc(param) instead of InitInstance / Run / ExitInstance.
    CWinThread(AFX_THREADPROC proc, LPVOID param);
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;
    // Closes the thread handle. Must not run while the thread is running.
    ~CWinThread() override;

    // Starts the thread (CREATE_SUSPENDED: ResumeThread starts it). m_hThread and m_nThreadID are
    // set before the thread runs. FALSE when it was started already or no thread could be
    // made. Stack size and security are accepted and ignored.
    BOOL CreateThread(DWORD createFlags = 0, UINT stackSize = 0, void* security = nullptr);
    DWORD ResumeThread();
    BOOL SetThreadPriority(int priority);
    int GetThreadPriority();
    // Queues a message for this thread; FALSE when the thread has no queue (not started or ended).
    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);
    operator HANDLE() const { return m_hThread; }  // NOLINT: like the framework's

    virtual BOOL InitInstance();
    virtual int Run();
    virtual int ExitInstance();
    // Sees every message first; TRUE means handled (the message map is then skipped).
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Called on the thread after ExitInstance: deletes the object when m_bAutoDelete is set.
    virtual void Delete();

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    BOOL m_bAutoDelete = TRUE;
    // The message being handled; after Run, the WM_QUIT that ended it (wParam: the exit code).
    MSG m_msgCur{};

protected:
    static const PxMessageMap* GetThisMessageMap();
    virtual const PxMessageMap* GetMessageMap() const;

private:
    friend struct CWinThreadAccess;
    LRESULT dispatchThreadMessage(const MSG& msg);
    DWORD threadMain();

    AFX_THREADPROC m_pfnThreadProc = nullptr;
    LPVOID m_pThreadParams = nullptr;
};

// Creates an object of the given class (which must derive from CWinThread and be creatable) and
// starts it. Null when the class is unsuitable or no thread could be made.
PX_API CWinThread* AfxBeginThread(CRuntimeClass* threadClass, int priority = THREAD_PRIORITY_NORMAL,
                                  UINT stackSize = 0, DWORD createFlags = 0,
                                  void* security = nullptr);
// Starts a worker thread running proc(param); the object deletes itself when it ends.
PX_API CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param,
                                  int priority = THREAD_PRIORITY_NORMAL, UINT stackSize = 0,
                                  DWORD createFlags = 0, void* security = nullptr);
// The CWinThread running on the calling thread, or null.
PX_API CWinThread* AfxGetThread();

namespace px {
namespace detail {

// The application callback of a thread object: its context and function are set together and
// read together under one lock, and the call itself runs outside the lock, so a callback may set
// a new callback (or call back into the thread object) without deadlocking.
inline void SetThreadCallback(std::mutex& lock, void*& context, MessageCallback& callback,
                              void* newContext, MessageCallback newCallback) {
    std::lock_guard<std::mutex> guard(lock);
    context = newContext;
    callback = newCallback;
}

// Calls the callback with the context it was set with; 0 when none is set.
inline LRESULT CallThreadCallback(std::mutex& lock, void* const& context,
                                  const MessageCallback& callback, UINT code, UINT value,
                                  LPARAM lValue) {
    void* c;
    MessageCallback fn;
    {
        std::lock_guard<std::mutex> guard(lock);
        c = context;
        fn = callback;
    }
    return fn ? fn(c, code, value, lValue) : 0;
}

}  // namespace detail
}  // namespace px
