// Threads, events, critical sections and thread messages.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "pxvision/platform/PxThreadSupport.h"

namespace {

// Closes a handle at the end of a test, whatever happens.
struct Handle {
    // Takes over the handle, which may be null when the call that made it failed; the destructor
    // then has nothing to close.
    explicit Handle(HANDLE handle) : h(handle) {}
    ~Handle() {
        if (h) CloseHandle(h);
    }
    // A copy would close the same handle a second time, so copying is ruled out.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // Lets a Handle be passed straight to the API calls. Ownership stays here, so the result must
    // not be closed by the caller.
    operator HANDLE() const { return h; }  // NOLINT
    HANDLE h;
};

// ---- events ---------------------------------------------------------------------------------

struct EventCase {
    const char* name;
    BOOL manualReset;
    BOOL initial;
    bool setBefore;
    // Two waits are needed to tell the reset modes apart. A set auto-reset event gives
    // WAIT_OBJECT_0 and then WAIT_TIMEOUT, because the first wait uses up the signal; a manual one
    // gives WAIT_OBJECT_0 twice.
    DWORD first, second;  // results of two zero-time waits in a row
};

// GoogleTest finds this by argument type and prints the case's name in failures instead of the raw
// bytes of the struct.
void PrintTo(const EventCase& c, std::ostream* os) {
    *os << c.name;
}

class EventWaitTest : public ::testing::TestWithParam<EventCase> {};

TEST_P(EventWaitTest, ZeroTimeWaitsFollowResetMode) {
    const EventCase& c = GetParam();
    Handle ev(CreateEvent(nullptr, c.manualReset, c.initial, nullptr));
    ASSERT_NE(ev.h, nullptr);
    if (c.setBefore) {
        ASSERT_TRUE(SetEvent(ev));
    }
    // A zero timeout only polls, so an unset event answers at once and the order of these two
    // lines is the whole test.
    EXPECT_EQ(WaitForSingleObject(ev, 0), c.first);
    EXPECT_EQ(WaitForSingleObject(ev, 0), c.second);
}

// The last argument turns each case's name into part of the test's name, so names must be unique
// and use only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Modes, EventWaitTest,
    ::testing::Values(EventCase{"ManualUnset", TRUE, FALSE, false, WAIT_TIMEOUT, WAIT_TIMEOUT},
                      EventCase{"ManualInitial", TRUE, TRUE, false, WAIT_OBJECT_0, WAIT_OBJECT_0},
                      EventCase{"ManualSet", TRUE, FALSE, true, WAIT_OBJECT_0, WAIT_OBJECT_0},
                      EventCase{"AutoInitial", FALSE, TRUE, false, WAIT_OBJECT_0, WAIT_TIMEOUT},
                      EventCase{"AutoSet", FALSE, FALSE, true, WAIT_OBJECT_0, WAIT_TIMEOUT},
                      EventCase{"AutoUnset", FALSE, FALSE, false, WAIT_TIMEOUT, WAIT_TIMEOUT}),
    [](const ::testing::TestParamInfo<EventCase>& p) { return std::string(p.param.name); });

TEST(EventTest, ResetClearsAManualEvent) {
    // Manual and initially set: a wait would not clear this event, so the timeout below can come
    // only from ResetEvent.
    Handle ev(CreateEvent(nullptr, TRUE, TRUE, nullptr));
    ASSERT_TRUE(ResetEvent(ev));
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
}

TEST(EventTest, TimedWaitExpiresWithoutSignal) {
    Handle ev(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    const DWORD start = GetTickCount();
    EXPECT_EQ(WaitForSingleObject(ev, 30), WAIT_TIMEOUT);
    // The margin of 5 ms allows for a coarse tick clock. The unsigned subtraction stays right even
    // if the tick count wraps between the two readings.
    EXPECT_GE(GetTickCount() - start, 25u);  // it did wait, not just poll
}

TEST(EventTest, SetFromAnotherThreadWakesAnInfiniteWait) {
    Handle ev(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    Handle t(px::StartThread([&] {
        // Gives the main thread time to block first. If it is late, the manual event is still set
        // and the wait succeeds anyway.
        Sleep(20);
        SetEvent(ev);
        return DWORD(0);
    }));
    EXPECT_EQ(WaitForSingleObject(ev, INFINITE), WAIT_OBJECT_0);
    // The thread uses `ev` by reference, so it has to end before `ev` is closed at the end of the
    // scope.
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
}

TEST(EventTest, ManualEventReleasesAllWaitersAutoEventOne) {
    for (const BOOL manual : {TRUE, FALSE}) {
        Handle ev(CreateEvent(nullptr, manual, FALSE, nullptr));
        std::atomic<int> woken{0};
        std::vector<HANDLE> threads;
        for (int i = 0; i < 3; ++i) {
            threads.push_back(px::StartThread([&] {
                // The time limit lets the losers finish: with an auto-reset event one thread takes
                // the signal and the other two give up after 300 ms.
                if (WaitForSingleObject(ev, 300) == WAIT_OBJECT_0) ++woken;
                return DWORD(0);
            }));
        }
        // Lets the three threads reach their wait, so that SetEvent meets waiters and not just an
        // event that is polled later.
        Sleep(30);
        SetEvent(ev);
        for (HANDLE h : threads) {
            // Waiting for every thread comes before reading `woken`, and before `ev` and `woken`,
            // which the threads hold by reference, go out of scope.
            EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
            CloseHandle(h);
        }
        EXPECT_EQ(woken.load(), manual ? 3 : 1) << "manual reset " << manual;
    }
}

TEST(EventTest, ClosedOrUnknownHandlesFail) {
    HANDLE ev = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    // Has to be made while `ev` is still open; afterwards it is a second, independent handle to
    // the same event.
    HANDLE dup = px::DuplicateHandle(ev);
    ASSERT_NE(dup, nullptr);
    EXPECT_TRUE(CloseHandle(ev));
    // No handle is created after the first close, so the old value cannot have come to name
    // another object. Each use of it must report failure.
    EXPECT_FALSE(CloseHandle(ev));
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(ev));
    EXPECT_EQ(WaitForSingleObject(dup, 0), WAIT_OBJECT_0) << "the duplicate keeps the event";
    EXPECT_TRUE(CloseHandle(dup));
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
}

// ---- critical sections ----------------------------------------------------------------------

TEST(CriticalSectionTest, IsRecursiveAndExcludesOtherThreads) {
    CCriticalSection cs;
    ASSERT_TRUE(cs.Lock());
    ASSERT_TRUE(cs.Lock());  // the owner may enter again
    // -1 means the thread never stored a result, which neither FALSE (0) nor TRUE (1) could show.
    std::atomic<int> otherGotIt{-1};
    Handle t(px::StartThread([&] {
        // It has to be a try: the main thread holds the lock while it waits for this thread, so a
        // blocking Lock would never return.
        otherGotIt = cs.TryLock();
        if (otherGotIt) cs.Unlock();
        return DWORD(0);
    }));
    WaitForSingleObject(t, INFINITE);
    EXPECT_EQ(otherGotIt.load(), FALSE);
    // Two locks need two unlocks; after only one, the section would still belong to this thread
    // and the second try would fail.
    cs.Unlock();
    cs.Unlock();
    Handle t2(px::StartThread([&] {
        // The second try goes through the free functions on the same object, so both interfaces
        // must act on one lock.
        otherGotIt = TryEnterCriticalSection(cs);
        if (otherGotIt) LeaveCriticalSection(cs);
        return DWORD(0);
    }));
    WaitForSingleObject(t2, INFINITE);
    EXPECT_EQ(otherGotIt.load(), TRUE) << "left as often as entered, so it is free";
}

TEST(CriticalSectionTest, ProtectsACounterAcrossThreads) {
    CCriticalSection cs;
    long counter = 0;  // deliberately not atomic: the lock is what protects it
    std::vector<HANDLE> threads;
    for (int i = 0; i < 4; ++i) {
        threads.push_back(px::StartThread([&] {
            for (int k = 0; k < 2000; ++k) {
                // std::lock_guard calls lowercase lock() and unlock(), so the class has to offer
                // these beside Lock and Unlock.
                std::lock_guard<CCriticalSection> guard(cs);
                ++counter;
            }
            return DWORD(0);
        }));
    }
    for (HANDLE h : threads) {
        WaitForSingleObject(h, INFINITE);
        CloseHandle(h);
    }
    // 4 threads times 2000 increments; an update lost to a race would leave the total lower.
    EXPECT_EQ(counter, 8000);
}

// ---- threads and exit codes -----------------------------------------------------------------

DWORD WaitThenReturn(LPVOID param) {
    // Keeps the thread alive until the test sets the event passed as `param`, so the checks on a
    // running thread do not depend on timing.
    WaitForSingleObject(static_cast<HANDLE>(param), INFINITE);
    return 42;
}

TEST(ThreadTest, ExitCodeIsStillActiveUntilTheFunctionReturns) {
    Handle go(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    DWORD id = 0;
    // Passes the raw handle, not the address of the wrapper, because WaitThenReturn casts its
    // parameter straight back to a HANDLE.
    Handle t(CreateThread(nullptr, 0, WaitThenReturn, go.h, 0, &id));
    ASSERT_NE(t.h, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(GetThreadId(t), id);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    // Pins the number as well as the name, since 259 is the value code written for Windows may
    // compare with.
    EXPECT_EQ(code, 259u);
    EXPECT_EQ(WaitForSingleObject(t, 20), WAIT_TIMEOUT);
    SetEvent(go);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    // Read again only after the wait has succeeded; before that the code could still be
    // STILL_ACTIVE.
    ASSERT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0) << "an ended thread stays signalled";
}

TEST(ThreadTest, SuspendedThreadStartsOnResume) {
    std::atomic<bool> ran{false};
    Handle t(px::StartThread(
        [&] {
            ran = true;
            return DWORD(7);
        },
        CREATE_SUSPENDED));
    // The body is so short that a thread that was not suspended would be over well within 30 ms.
    EXPECT_EQ(WaitForSingleObject(t, 30), WAIT_TIMEOUT);
    EXPECT_FALSE(ran.load());
    // The result is the suspend count before the call: 1 for a thread suspended once, which now
    // runs. After the thread has ended the same call gives 0, not the failure value.
    EXPECT_EQ(ResumeThread(t), 1u);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(ResumeThread(t), 0u);
}

TEST(ThreadTest, ClosingTheHandleLeavesTheThreadRunning) {
    Handle done(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    Handle go(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    // A plain HANDLE, not the wrapper, because the test closes it itself while the thread is still
    // waiting for `go`.
    HANDLE t = px::StartThread([&] {
        WaitForSingleObject(go, INFINITE);
        SetEvent(done);
        return DWORD(0);
    });
    EXPECT_TRUE(CloseHandle(t));
    DWORD code = 0;
    // The closed handle can no longer tell anything about the thread, so `done` is the only sign
    // that it kept running.
    EXPECT_FALSE(GetExitCodeThread(t, &code));
    SetEvent(go);
    EXPECT_EQ(WaitForSingleObject(done, INFINITE), WAIT_OBJECT_0);
}

TEST(ThreadTest, NonThreadHandlesAndBadArgumentsAreRefused) {
    Handle ev(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    DWORD code = 0;
    // An event is a valid handle of the wrong kind. ResumeThread has to refuse it with -1, since 0
    // is a legitimate suspend count.
    EXPECT_FALSE(GetExitCodeThread(ev, &code));
    EXPECT_EQ(ResumeThread(ev), static_cast<DWORD>(-1));
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_NE(GetCurrentThreadId(), 0u);
}

TEST(ThreadTest, PriorityIsRecorded) {
    // Created suspended so that the thread cannot end while its priority is read and changed.
    Handle t(px::StartThread([] { return DWORD(0); }, CREATE_SUSPENDED));
    EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_IDLE));
    EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_IDLE);
    // Closing the handle would not end a suspended thread, so it is let run to its end first.
    ResumeThread(t);
    WaitForSingleObject(t, INFINITE);
}

// ---- thread messages ------------------------------------------------------------------------

TEST(MessageTest, PostedMessagesArriveInOrderAndQuitEndsTheLoop) {
    // Filled on the loop's thread and read here only after that thread has ended, so it needs no
    // lock.
    std::vector<MSG> seen;
    DWORD id = 0;
    Handle t(px::StartThread(
        [&] {
            // Installed on the loop's own thread and before the loop starts, so the first message
            // taken already finds its handler.
            px::SetThreadMessageHandler([&](const MSG& m) {
                seen.push_back(m);
                return LRESULT(0);
            });
            return static_cast<DWORD>(px::RunMessageLoop());
        },
        0, &id));
    // The queue exists as soon as the thread does: nothing posted now is lost.
    EXPECT_TRUE(PostThreadMessage(id, WM_USER + 1, 10, -1));
    EXPECT_TRUE(PostThreadMessage(id, WM_USER + 2, 20, 2));
    // The 5 travels from wParam through RunMessageLoop's result to the thread's exit code. The
    // quit itself never reaches the handler, so `seen` holds two messages, not three.
    EXPECT_TRUE(PostThreadMessage(id, WM_QUIT, 5, 0));
    ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(t, &code);
    EXPECT_EQ(code, 5u);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].message, WM_USER + 1);
    EXPECT_EQ(seen[0].wParam, 10u);
    // A negative lParam must come through with its sign.
    EXPECT_EQ(seen[0].lParam, -1);
    EXPECT_EQ(seen[0].hwnd, nullptr);
    EXPECT_EQ(seen[1].message, WM_USER + 2);
    EXPECT_FALSE(PostThreadMessage(id, WM_USER, 0, 0)) << "the queue goes with its thread";
}

TEST(MessageTest, ConcurrentPostersKeepEachSendersOrder) {
    constexpr int kPosters = 4, kEach = 500;
    // wParam carries the sender and lParam its running number. All the inner vectors exist
    // beforehand, and only the loop's thread appends to them.
    std::vector<std::vector<LPARAM>> bySender(kPosters);
    DWORD id = 0;
    Handle loop(px::StartThread(
        [&] {
            px::SetThreadMessageHandler([&](const MSG& m) {
                bySender[m.wParam].push_back(m.lParam);
                return LRESULT(0);
            });
            return static_cast<DWORD>(px::RunMessageLoop());
        },
        0, &id));
    std::vector<HANDLE> posters;
    for (int p = 0; p < kPosters; ++p) {
        // `p` is captured by value because the outer loop changes it while the posters are already
        // running.
        posters.push_back(px::StartThread([id, p] {
            for (int k = 0; k < kEach; ++k) PostThreadMessage(id, WM_USER, p, k);
            return DWORD(0);
        }));
    }
    for (HANDLE h : posters) {
        WaitForSingleObject(h, INFINITE);
        CloseHandle(h);
    }
    // Posted only after all posters have ended, so the quit lies behind their 4 * 500 = 2000
    // messages and none is left unhandled.
    PostThreadMessage(id, WM_QUIT, 0, 0);
    ASSERT_EQ(WaitForSingleObject(loop, INFINITE), WAIT_OBJECT_0);
    for (int p = 0; p < kPosters; ++p) {
        // The size is asserted first so that the indexing below stays in range. How the senders
        // interleave is left open.
        ASSERT_EQ(bySender[p].size(), static_cast<size_t>(kEach)) << "sender " << p;
        for (int k = 0; k < kEach; ++k) ASSERT_EQ(bySender[p][k], k) << "sender " << p;
    }
}

TEST(MessageTest, PostingToAnUnknownThreadFails) {
    EXPECT_FALSE(PostThreadMessage(0, WM_USER, 0, 0));
    EXPECT_FALSE(PostThreadMessage(0xFFFFFFF0u, WM_USER, 0, 0));
}

// Runs a body on a fresh thread whose queue starts empty, so that tests do not share the main
// thread's queue.
template <class F>
void onFreshThread(F body) {
    Handle t(px::StartThread([&] {
        body();
        return DWORD(0);
    }));
    // The thread uses `body` by reference, so this function must not return before it has
    // finished.
    WaitForSingleObject(t, INFINITE);
}

TEST(MessageTest, DispatchPendingHandlesAtMostOneAndLeavesQuit) {
    onFreshThread([] {
        std::vector<UINT> seen;
        px::SetThreadMessageHandler([&](const MSG& m) {
            seen.push_back(m.message);
            return LRESULT(0);
        });
        EXPECT_FALSE(px::DispatchPendingMessage()) << "nothing pending";
        const DWORD self = GetCurrentThreadId();
        // The thread posts to itself, so the order in the queue is fixed without any timing.
        PostThreadMessage(self, WM_USER + 1, 0, 0);
        PostThreadMessage(self, WM_USER + 2, 0, 0);
        // The quit is expected to keep its place in the queue: dispatching stops at it although
        // WM_USER + 3 already waits behind it.
        PostQuitMessage(9);
        PostThreadMessage(self, WM_USER + 3, 0, 0);
        EXPECT_TRUE(px::DispatchPendingMessage());
        EXPECT_EQ(seen, std::vector<UINT>({WM_USER + 1}));
        EXPECT_TRUE(px::DispatchPendingMessage());
        EXPECT_FALSE(px::DispatchPendingMessage()) << "WM_QUIT is the loop's to take";
        EXPECT_FALSE(px::DispatchPendingMessage());
        EXPECT_EQ(seen, std::vector<UINT>({WM_USER + 1, WM_USER + 2}));
        // The two refused dispatches did not use up the quit, so the loop finds it first and
        // returns its 9 without handling anything more.
        EXPECT_EQ(px::RunMessageLoop(), 9);
        MSG m{};
        EXPECT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.message, WM_USER + 3u) << "messages after the quit stay queued";
    });
}

TEST(MessageTest, PeekAndGetRespectRangeAndRemoveFlag) {
    onFreshThread([] {
        const DWORD self = GetCurrentThreadId();
        PostThreadMessage(self, 100, 1, 0);
        PostThreadMessage(self, 200, 2, 0);
        MSG m{};
        // The range 150 to 250 skips message 100 at the front and finds 200 behind it.
        EXPECT_TRUE(PeekMessage(&m, nullptr, 150, 250, PM_NOREMOVE));
        EXPECT_EQ(m.message, 200u);
        // A range of 0 to 0 means no filter, so the oldest message comes back.
        EXPECT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
        EXPECT_EQ(m.message, 100u) << "no-remove leaves the queue as it was";
        // Unlike the peeks, GetMessage removes what it returns: 200 goes first, then 100, and the
        // queue is empty for the last two checks.
        EXPECT_TRUE(GetMessage(&m, nullptr, 150, 250));
        EXPECT_EQ(m.wParam, 2u);
        EXPECT_TRUE(GetMessage(&m, nullptr, 0, 0));
        EXPECT_EQ(m.wParam, 1u);
        EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
        EXPECT_FALSE(px::WaitMessage(10));
    });
}

TEST(MessageTest, GetMessageWaitsForAPostFromAnotherThread) {
    onFreshThread([] {
        const DWORD self = GetCurrentThreadId();
        Handle poster(px::StartThread([self] {
            // Gives GetMessage time to find the queue empty and block. A post that came earlier
            // would simply be found waiting.
            Sleep(20);
            PostThreadMessage(self, WM_USER + 7, 70, 0);
            return DWORD(0);
        }));
        MSG m{};
        EXPECT_TRUE(GetMessage(&m, nullptr, 0, 0));
        EXPECT_EQ(m.message, WM_USER + 7u);
        EXPECT_EQ(m.wParam, 70u);
        WaitForSingleObject(poster, INFINITE);
    });
}

}  // namespace
