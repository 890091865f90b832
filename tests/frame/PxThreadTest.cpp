// CPxThread and CPxWinThread: start, stop events, exit codes, the class-wide lock, thread
// messages 2025 and 2026 and the callbacks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "pxvision/frame/PxThread.h"
#include "pxvision/frame/PxWinThread.h"
#include "pxvision/platform/PxWindow.h"
#include "tests/frame/FrameTestSupport.h"

namespace {

using pxtest::waitFor;

// Runs until asked to stop, or returns its parameter at once when told to finish on its own.
class Worker : public CPxThread {
public:
    Worker() = default;
    Worker(const Worker& other) : CPxThread(other) {}
    Worker& operator=(const Worker& other) {
        CPxThread::operator=(other);
        return *this;
    }
    ~Worker() override { StopThread(); }

    std::atomic<bool> finishAtOnce{false};
    std::atomic<int> firstCheck{-1};  // CheckStop(0) on the first round
    std::atomic<bool> sawStop{false};
    std::atomic<int> rounds{0};
    std::atomic<HWND> windowSeen{nullptr};

    using CPxThread::CheckStop;
    using CPxThread::ThreadMain;

protected:
    DWORD ThreadProc() override {
        windowSeen.store(m_hWnd);
        if (finishAtOnce) return m_nParam;
        firstCheck.store(CheckStop(0));
        while (!CheckStop(1)) ++rounds;
        sawStop.store(CheckStop(0) == 1);
        return m_nParam + 1;
    }
};

// Increments a plain counter under the class-wide lock.
class LockedAdder : public CPxThread {
public:
    explicit LockedAdder(long* counter) : m_counter(counter) {}
    ~LockedAdder() override { StopThread(); }

protected:
    DWORD ThreadProc() override {
        for (int i = 0; i < 20000; ++i) {
            Lock();
            Lock();  // the lock is recursive
            ++*m_counter;
            Unlock();
            Unlock();
        }
        return 0;
    }
    long* m_counter;
};

DWORD exitCodeOf(HANDLE h) {
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    return code;
}

}  // namespace

TEST(PxThread, ConstructedIdle) {
    Worker w;
    EXPECT_EQ(w.GetParam(), 33u);
    EXPECT_EQ(w.GetThreadID(), 0u);
    EXPECT_EQ(w.GetThreadHandle(), nullptr);
    EXPECT_EQ(w.GetStopEvent(), nullptr);
    EXPECT_EQ(w.GetWindow(), nullptr);
    EXPECT_FALSE(w.CheckAlive());
    EXPECT_FALSE(w.StopThread());  // nothing to signal
    EXPECT_FALSE(w.WaitForEndThread(0));
    EXPECT_FALSE(w.CheckStop(0));
    EXPECT_EQ(Worker::ThreadMain(nullptr), 0xFFFFFFFFu);
    // ThreadMain runs the body of the object given, here on the calling thread.
    w.finishAtOnce = true;
    EXPECT_EQ(Worker::ThreadMain(&w), 33u);
}

TEST(PxThread, StartedTwiceIsRefusedWhileRunning) {
    Worker w;
    HWND wnd = px::CreateWindowHandle();
    ASSERT_TRUE(w.StartThread(wnd, 7));
    EXPECT_NE(w.GetThreadID(), 0u);
    EXPECT_TRUE(waitFor([&] { return w.rounds.load() > 0; }));
    EXPECT_EQ(w.windowSeen.load(), wnd);
    EXPECT_TRUE(w.CheckAlive());
    EXPECT_EQ(exitCodeOf(w.GetThreadHandle()), STILL_ACTIVE);
    HANDLE first = w.GetThreadHandle();

    EXPECT_FALSE(w.StartThread(nullptr, 8));
    EXPECT_EQ(w.GetThreadHandle(), first);  // the running thread is left alone
    EXPECT_EQ(w.GetParam(), 8u);            // the inputs are stored all the same
    EXPECT_FALSE(w.WaitForEndThread(10));

    EXPECT_TRUE(w.StopThread());
    EXPECT_FALSE(w.CheckAlive());
    EXPECT_EQ(w.GetThreadHandle(), nullptr);
    EXPECT_EQ(w.GetStopEvent(), nullptr);
    // The closed handle is unknown now, not a dangling object.
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_FAILED);

    // Once stopped it starts again.
    ASSERT_TRUE(w.StartThread(nullptr, 9));
    EXPECT_TRUE(w.StopThread());
}

TEST(PxThread, StopEventSeenByTheBody) {
    Worker w;
    ASSERT_TRUE(w.StartThread(nullptr, 1));
    ASSERT_TRUE(waitFor([&] { return w.firstCheck.load() != -1; }));
    EXPECT_EQ(w.firstCheck.load(), 0);  // not signalled before the stop request
    EXPECT_TRUE(w.StopThread());
    EXPECT_TRUE(w.sawStop.load());  // signalled after it
}

TEST(PxThread, ExitCodeOfBodyThatEndsOnItsOwn) {
    Worker w;
    w.finishAtOnce = true;
    ASSERT_TRUE(w.StartThread(nullptr, 42));
    ASSERT_TRUE(w.WaitForEndThread(5000));
    EXPECT_FALSE(w.CheckAlive());
    EXPECT_EQ(exitCodeOf(w.GetThreadHandle()), 42u);
    // A new start after the body returned by itself is accepted.
    w.finishAtOnce = false;
    ASSERT_TRUE(w.StartThread(nullptr, 50));
    EXPECT_TRUE(w.CheckAlive());
    HANDLE h = px::DuplicateHandle(w.GetThreadHandle());
    EXPECT_TRUE(w.StopThread());
    EXPECT_EQ(exitCodeOf(h), 51u);
    CloseHandle(h);
}

TEST(PxThread, CopiesNeverTouchTheOriginalsThread) {
    Worker a;
    ASSERT_TRUE(a.StartThread(px::CreateWindowHandle(), 5));
    HANDLE thread = a.GetThreadHandle();
    HANDLE stop = a.GetStopEvent();
    {
        Worker copy(a);
        EXPECT_EQ(copy.GetThreadHandle(), nullptr);
        EXPECT_EQ(copy.GetStopEvent(), nullptr);
        EXPECT_EQ(copy.GetParam(), 5u);
        EXPECT_EQ(copy.GetWindow(), a.GetWindow());
        Worker assigned;
        assigned = a;
        EXPECT_EQ(assigned.GetThreadHandle(), nullptr);
        EXPECT_FALSE(assigned.StopThread());
    }  // both destroyed here
    EXPECT_TRUE(a.CheckAlive());
    EXPECT_EQ(a.GetThreadHandle(), thread);
    EXPECT_EQ(WaitForSingleObject(stop, 0), WAIT_TIMEOUT);  // still open, not signalled
    EXPECT_TRUE(a.StopThread());
}

TEST(PxThread, ClassWideLockIsSharedByAllThreads) {
    long counter = 0;
    LockedAdder a(&counter), b(&counter), c(&counter);
    ASSERT_TRUE(a.StartThread(nullptr, 0));
    ASSERT_TRUE(b.StartThread(nullptr, 0));
    ASSERT_TRUE(c.StartThread(nullptr, 0));
    ASSERT_TRUE(a.WaitForEndThread(INFINITE));
    ASSERT_TRUE(b.WaitForEndThread(INFINITE));
    ASSERT_TRUE(c.WaitForEndThread(INFINITE));
    a.Lock();
    EXPECT_EQ(counter, 60000);
    a.Unlock();
    // One lock for every object: held through one, another thread cannot take it.
    EXPECT_TRUE(a.Lock());
    std::atomic<bool> got{false};
    std::thread other([&] {
        got = CPxThread::m_CS.TryLock();
        if (got) CPxThread::m_CS.Unlock();
    });
    other.join();
    EXPECT_FALSE(got.load());
    EXPECT_TRUE(b.Unlock());
}

namespace {

// Records the callbacks it receives: code, the two values and the calling thread.
struct CallbackLog {
    struct Entry {
        UINT code;
        UINT value;
        LPARAM lvalue;
        DWORD thread;
    };
    std::mutex lock;
    std::vector<Entry> entries;
    LRESULT answer = 17;

    static LRESULT Callback(void* context, UINT code, UINT value, LPARAM lvalue) {
        auto* log = static_cast<CallbackLog*>(context);
        std::lock_guard<std::mutex> g(log->lock);
        log->entries.push_back({code, value, lvalue, GetCurrentThreadId()});
        return log->answer;
    }
    size_t size() {
        std::lock_guard<std::mutex> g(lock);
        return entries.size();
    }
    Entry at(size_t i) {
        std::lock_guard<std::mutex> g(lock);
        return entries.at(i);
    }
};

// Reports through the callback when messages 2025 and 2026 arrive, with what CheckStop says
// right after.
class ReportingWinThread : public CPxWinThread {
public:
    ReportingWinThread() { m_bAutoDelete = FALSE; }
    using CPxWinThread::CheckStop;

protected:
    BOOL OnThreadStart() override {
        const BOOL r = CPxWinThread::OnThreadStart();
        CallCB(MSG_START, CheckInitialized(), CheckStop(0));
        return r;
    }
    BOOL Stop() override {
        const BOOL r = CPxWinThread::Stop();
        CallCB(MSG_STOP, 0, CheckStop(0));
        return r;
    }
};

// Message 2025 starts a work loop on the thread that runs until the stop event is signalled.
class LoopingWinThread : public CPxWinThread {
public:
    LoopingWinThread() { m_bAutoDelete = FALSE; }
    std::atomic<int> rounds{0};

protected:
    BOOL OnThreadStart() override {
        CPxWinThread::OnThreadStart();
        SetBusy(TRUE);
        while (!CheckStop(1)) ++rounds;
        SetBusy(FALSE);
        CallCB(1, rounds.load(), 0);
        return TRUE;
    }
};

void quitAndJoin(CWinThread& t, int code = 0) {
    ASSERT_TRUE(t.PostThreadMessage(WM_QUIT, static_cast<WPARAM>(code), 0));
    ASSERT_EQ(WaitForSingleObject(t.m_hThread, 5000), WAIT_OBJECT_0);
}

}  // namespace

TEST(PxWinThread, MessagesStartAndStopReachCallbacks) {
    CallbackLog log;
    ReportingWinThread t;
    EXPECT_FALSE(t.CheckInitialized());
    EXPECT_FALSE(t.GetBusy());
    EXPECT_EQ(t.CheckStop(0), FALSE);  // the constructor's event is not signalled
    ASSERT_TRUE(t.Create(&log, &CallbackLog::Callback));
    EXPECT_FALSE(t.Create(&log, &CallbackLog::Callback));  // already started

    ASSERT_TRUE(t.PostThreadMessage(CPxWinThread::MSG_START, 0, 0));
    ASSERT_TRUE(waitFor([&] { return log.size() == 1; }));
    CallbackLog::Entry e = log.at(0);
    EXPECT_EQ(e.code, 2025u);
    EXPECT_EQ(e.value, 1u);              // initialised
    EXPECT_EQ(e.lvalue, 0);              // fresh event, not signalled
    EXPECT_EQ(e.thread, t.m_nThreadID);  // the callback runs on the thread itself
    EXPECT_TRUE(t.CheckInitialized());

    ASSERT_TRUE(t.PostThreadMessage(CPxWinThread::MSG_STOP, 0, 0));
    ASSERT_TRUE(waitFor([&] { return log.size() == 2; }));
    e = log.at(1);
    EXPECT_EQ(e.code, 2026u);
    EXPECT_EQ(e.lvalue, 1);  // signalled
    EXPECT_EQ(t.CheckStop(0), TRUE);

    // 2025 again: work enabled again with a fresh event.
    ASSERT_TRUE(t.PostThreadMessage(CPxWinThread::MSG_START, 0, 0));
    ASSERT_TRUE(waitFor([&] { return log.size() == 3; }));
    EXPECT_EQ(log.at(2).lvalue, 0);
    EXPECT_EQ(t.CheckStop(0), FALSE);

    quitAndJoin(t, 12);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(t.m_hThread, &code));
    EXPECT_EQ(code, 12u);  // the platform's exit handling: the quit code
}

TEST(PxWinThread, StopFromAnotherThreadEndsRunningWork) {
    CallbackLog log;
    LoopingWinThread t;
    ASSERT_TRUE(t.Create(&log, &CallbackLog::Callback));
    ASSERT_TRUE(t.PostThreadMessage(CPxWinThread::MSG_START, 0, 0));
    ASSERT_TRUE(waitFor([&] { return t.rounds.load() > 3; }));
    EXPECT_TRUE(t.GetBusy());
    EXPECT_TRUE(t.Stop());
    ASSERT_TRUE(waitFor([&] { return log.size() == 1; }));
    EXPECT_EQ(log.at(0).code, 1u);
    EXPECT_GT(log.at(0).value, 3u);
    EXPECT_FALSE(t.GetBusy());
    quitAndJoin(t);
}

TEST(PxWinThread, CallbackWithoutAndWithFunction) {
    CPxWinThread t;  // never started: nothing runs, nothing is deleted
    EXPECT_EQ(t.CallCB(5, 6, 7), 0);
    CallbackLog log;
    t.SetCallBack(&log, &CallbackLog::Callback);
    EXPECT_EQ(t.CallCB(5, 6, 7), 17);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log.at(0).code, 5u);
    EXPECT_EQ(log.at(0).value, 6u);
    EXPECT_EQ(log.at(0).lvalue, 7);
    EXPECT_EQ(log.at(0).thread, GetCurrentThreadId());
    EXPECT_TRUE(t.InitializeThread());
    EXPECT_TRUE(t.CheckInitialized());
    t.SetBusy(TRUE);
    EXPECT_TRUE(t.GetBusy());
}

TEST(PxWinThread, CreatableByNameAndDeletesItselfOnQuit) {
    CRuntimeClass* cls = CRuntimeClass::FromName("CPxWinThread");
    ASSERT_NE(cls, nullptr);
    EXPECT_TRUE(cls->IsDerivedFrom(RUNTIME_CLASS(CWinThread)));
    CWinThread* t = AfxBeginThread(cls);
    ASSERT_NE(t, nullptr);
    HANDLE h = px::DuplicateHandle(t->m_hThread);
    ASSERT_TRUE(t->PostThreadMessage(CPxWinThread::MSG_START, 0, 0));
    ASSERT_TRUE(t->PostThreadMessage(WM_QUIT, 3, 0));
    // The object is gone after this (auto-delete); only the duplicated handle is used.
    ASSERT_EQ(WaitForSingleObject(h, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(exitCodeOf(h), 3u);
    CloseHandle(h);
}
