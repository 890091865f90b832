// CWinThread: start, message handlers, quit and exit codes; AfxBeginThread by run-time class.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "pxvision/platform/PxWinThreadBase.h"

namespace {

// Distinct numbers let the log show which handler ran. WM_USER + 99, posted by a test below, is
// kept out of this list because it must have no handler.
enum : UINT { MSG_ADD = WM_USER + 10, MSG_BASE_ONLY = WM_USER + 11, MSG_FILTERED = WM_USER + 12 };

// Records what happens on the thread; the test reads it after the thread has ended.
struct Log {
    std::mutex m;
    std::vector<UINT> messages;
    long sum = 0;
    bool initRan = false, exitRan = false;
    DWORD threadIdSeen = 0;
    CWinThread* currentSeen = nullptr;
};

// Handles MSG_BASE_ONLY; MSG_ADD is handled by both, and the subclass's entry must win.
class CBaseTestThread : public CWinThread {
    DECLARE_DYNAMIC(CBaseTestThread)

public:
    // Static because AfxBeginThread creates the object from its run-time class and leaves no way
    // to hand in a log. A test must set it before its thread runs.
    static Log* s_log;

protected:
    void OnBaseOnly(WPARAM w, LPARAM) {
        std::lock_guard<std::mutex> g(s_log->m);
        s_log->messages.push_back(MSG_BASE_ONLY);
        s_log->sum += static_cast<long>(w);
    }
    void OnAddInBase(WPARAM, LPARAM) {
        std::lock_guard<std::mutex> g(s_log->m);
        // The value is so far off that the final check for 15 fails even if other handlers add to
        // the sum afterwards.
        s_log->sum = -1000000;  // must never run
    }
    DECLARE_MESSAGE_MAP()
};
Log* CBaseTestThread::s_log = nullptr;
IMPLEMENT_DYNAMIC(CBaseTestThread, CWinThread)

BEGIN_MESSAGE_MAP(CBaseTestThread, CWinThread)
ON_THREAD_MESSAGE(MSG_BASE_ONLY, OnBaseOnly)
ON_THREAD_MESSAGE(MSG_ADD, OnAddInBase)
END_MESSAGE_MAP()

class CUiTestThread : public CBaseTestThread {
    DECLARE_DYNCREATE(CUiTestThread)

public:
    BOOL InitInstance() override {
        std::lock_guard<std::mutex> g(s_log->m);
        s_log->initRan = true;
        s_log->threadIdSeen = m_nThreadID;
        // Called on the new thread, where it has to give this very object; the test compares the
        // two pointers.
        s_log->currentSeen = AfxGetThread();
        return TRUE;
    }
    int ExitInstance() override {
        {
            // The inner scope frees the lock before the base class is called.
            std::lock_guard<std::mutex> g(s_log->m);
            s_log->exitRan = true;
        }
        // The base class gives the quit message's wParam, so a quit with 7 ends the thread with
        // 107. The added 100 shows that this override ran.
        return CWinThread::ExitInstance() + 100;  // the quit code, marked as ours
    }
    BOOL PreTranslateMessage(MSG* msg) override {
        // TRUE tells the loop that the message is dealt with, so it is not looked up in the
        // message map.
        return msg->message == MSG_FILTERED ? TRUE : FALSE;  // swallowed before the map
    }

protected:
    void OnAdd(WPARAM w, LPARAM l) {
        std::lock_guard<std::mutex> g(s_log->m);
        s_log->messages.push_back(MSG_ADD);
        s_log->sum += static_cast<long>(w) + static_cast<long>(l);
    }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CUiTestThread, CBaseTestThread)

BEGIN_MESSAGE_MAP(CUiTestThread, CBaseTestThread)
ON_THREAD_MESSAGE(MSG_ADD, OnAdd)
END_MESSAGE_MAP()

// InitInstance refuses: the loop never runs, ExitInstance still gives the exit code.
class CRefusingThread : public CWinThread {
    DECLARE_DYNCREATE(CRefusingThread)

public:
    static std::atomic<int> s_loopRuns;
    BOOL InitInstance() override { return FALSE; }
    int Run() override {
        // Counts before calling the base class, so even a loop that ends at once would be noticed.
        ++s_loopRuns;
        return CWinThread::Run();
    }
    // Does not ask the base class, so an exit code of 3 can only have come from here.
    int ExitInstance() override { return 3; }
};
std::atomic<int> CRefusingThread::s_loopRuns{0};
IMPLEMENT_DYNCREATE(CRefusingThread, CWinThread)

// Counts destructions, to see auto-delete at work.
class CCountedThread : public CWinThread {
    DECLARE_DYNCREATE(CCountedThread)

public:
    // Static, since the object is gone by the time the test looks, and atomic, since the
    // destructor may run on the ending thread.
    static std::atomic<int> s_destroyed;
    ~CCountedThread() override { ++s_destroyed; }
    BOOL InitInstance() override { return TRUE; }
};
std::atomic<int> CCountedThread::s_destroyed{0};
IMPLEMENT_DYNCREATE(CCountedThread, CWinThread)

class CNotAThread : public CObject {
    // Creatable by run-time class yet not derived from CWinThread, which singles out
    // AfxBeginThread's check of the base class.
    DECLARE_DYNCREATE(CNotAThread)
};
IMPLEMENT_DYNCREATE(CNotAThread, CObject)

DWORD exitCodeOf(HANDLE h) {
    DWORD code = 0;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    return code;
}

TEST(WinThreadTest, RunsInitLoopHandlersAndExitWithTheQuitCode) {
    Log log;
    CBaseTestThread::s_log = &log;
    // Starting suspended gives the test time to clear m_bAutoDelete and fill the queue. A running
    // thread could end and delete the object first.
    CWinThread* t =
        AfxBeginThread(RUNTIME_CLASS(CUiTestThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->IsKindOf(RUNTIME_CLASS(CUiTestThread)));
    t->m_bAutoDelete = FALSE;  // we wait on its handle after it ends
    ASSERT_NE(t->m_hThread, nullptr);
    ASSERT_NE(t->m_nThreadID, 0u);
    EXPECT_EQ(exitCodeOf(t->m_hThread), STILL_ACTIVE);
    // Posted before the thread runs: queued, not lost.
    EXPECT_TRUE(t->PostThreadMessage(MSG_ADD, 2, 3));
    EXPECT_TRUE(t->PostThreadMessage(MSG_FILTERED, 1000, 0));
    // CUiTestThread has no entry for this message, so it must be found through the chain to the
    // base class's map.
    EXPECT_TRUE(t->PostThreadMessage(MSG_BASE_ONLY, 10, 0));
    EXPECT_TRUE(t->PostThreadMessage(WM_USER + 99, 0, 0));  // no handler: ignored
    EXPECT_TRUE(t->PostThreadMessage(WM_QUIT, 7, 0));
    t->ResumeThread();
    ASSERT_EQ(WaitForSingleObject(t->m_hThread, INFINITE), WAIT_OBJECT_0);
    // The quit code 7 plus the 100 added by ExitInstance.
    EXPECT_EQ(exitCodeOf(t->m_hThread), 107u);
    EXPECT_TRUE(log.initRan);
    EXPECT_TRUE(log.exitRan);
    EXPECT_EQ(log.threadIdSeen, t->m_nThreadID);
    EXPECT_EQ(log.currentSeen, t);
    EXPECT_EQ(log.messages, std::vector<UINT>({MSG_ADD, MSG_BASE_ONLY}));
    // 2 + 3 from MSG_ADD and 10 from MSG_BASE_ONLY.
    EXPECT_EQ(log.sum, 15);
    EXPECT_EQ(t->m_msgCur.message, WM_QUIT);
    EXPECT_FALSE(t->PostThreadMessage(MSG_ADD, 0, 0)) << "ended thread has no queue";
    // With auto-delete off the test owns the object, and may free it only now that the thread has
    // ended.
    delete t;
}

TEST(WinThreadTest, RefusedInitInstanceSkipsTheLoop) {
    CWinThread* t =
        AfxBeginThread(RUNTIME_CLASS(CRefusingThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(t, nullptr);
    t->m_bAutoDelete = FALSE;
    t->ResumeThread();
    ASSERT_EQ(WaitForSingleObject(t->m_hThread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(exitCodeOf(t->m_hThread), 3u);
    EXPECT_EQ(CRefusingThread::s_loopRuns.load(), 0);
    delete t;
}

TEST(WinThreadTest, AutoDeleteFreesTheObjectWhenTheThreadEnds) {
    // The counter is static and other tests could add to it, so only the difference counts.
    const int before = CCountedThread::s_destroyed.load();
    CWinThread* t =
        AfxBeginThread(RUNTIME_CLASS(CCountedThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(t, nullptr);
    // Keep a handle of our own: the object's is closed when it deletes itself.
    HANDLE h = px::DuplicateHandle(t->m_hThread);
    t->PostThreadMessage(WM_QUIT, 0, 0);
    // From here on `t` must not be used: the thread finds the quit already queued and deletes the
    // object when it ends.
    t->ResumeThread();
    ASSERT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    // Read right after the wait, so the object must be destroyed before the thread's handle is
    // signalled.
    EXPECT_EQ(CCountedThread::s_destroyed.load(), before + 1);
    CloseHandle(h);
}

TEST(WinThreadTest, CreationByClassNameAndUnsuitableClasses) {
    CObject* obj = CRuntimeClass::CreateObject("CUiTestThread");
    ASSERT_NE(obj, nullptr);
    EXPECT_TRUE(obj->IsKindOf(RUNTIME_CLASS(CWinThread)));
    // No thread was ever started for this object, so it can be deleted directly.
    delete obj;
    EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CNotAThread)), nullptr);
    EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CWinThread)), nullptr) << "not creatable";
    // The cast picks the overload that takes a run-time class; a bare nullptr would fit the worker
    // function too.
    EXPECT_EQ(AfxBeginThread(static_cast<CRuntimeClass*>(nullptr)), nullptr);
}

TEST(WinThreadTest, CreateThreadTwiceIsRefused) {
    CRefusingThread t;
    // The object lives on the stack, so it must not delete itself, and the wait below keeps it
    // alive until its thread has ended.
    t.m_bAutoDelete = FALSE;
    ASSERT_TRUE(t.CreateThread());
    EXPECT_FALSE(t.CreateThread());
    EXPECT_EQ(WaitForSingleObject(t.m_hThread, INFINITE), WAIT_OBJECT_0);
}

UINT Worker(LPVOID param) {
    static_cast<std::atomic<int>*>(param)->fetch_add(1);
    // A worker has no message loop; its return value becomes the exit code directly.
    return 77;
}

TEST(WinThreadTest, WorkerThreadRunsItsFunction) {
    std::atomic<int> calls{0};
    CWinThread* t = AfxBeginThread(Worker, &calls, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(t, nullptr);
    t->m_bAutoDelete = FALSE;
    t->ResumeThread();
    ASSERT_EQ(WaitForSingleObject(t->m_hThread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(exitCodeOf(t->m_hThread), 77u);
    EXPECT_EQ(calls.load(), 1);
    delete t;
}

TEST(WinThreadTest, DispatchPendingOnAThreadReachesItsMessageMap) {
    // A long operation running inside a handler keeps the thread responsive by dispatching one
    // message at a time; those messages reach the same message map.
    class CPumpingThread : public CWinThread {
    public:
        // A trace of what ran: 0 when InitInstance starts dispatching, a message's number when it
        // is filtered and 1 after each successful dispatch.
        std::vector<UINT> order;
        BOOL InitInstance() override {
            // All three are queued before any dispatching, so the trace does not depend on timing.
            PostThreadMessage(WM_USER + 1, 0, 0);
            PostThreadMessage(WM_USER + 2, 0, 0);
            PostThreadMessage(WM_QUIT, 4, 0);
            order.push_back(0);
            while (px::DispatchPendingMessage()) order.push_back(1);
            return TRUE;
        }
        BOOL PreTranslateMessage(MSG* msg) override {
            order.push_back(msg->message);
            return TRUE;
        }
    };
    CPumpingThread t;
    t.m_bAutoDelete = FALSE;
    ASSERT_TRUE(t.CreateThread());
    ASSERT_EQ(WaitForSingleObject(t.m_hThread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(exitCodeOf(t.m_hThread), 4u) << "the quit was left for the loop";
    // Each message number stands before its 1 because the handler runs inside the dispatch call.
    // The third call meets the quit and returns false, so no further 1 follows.
    EXPECT_EQ(t.order, std::vector<UINT>({0, WM_USER + 1, 1, WM_USER + 2, 1}));
}

}  // namespace
