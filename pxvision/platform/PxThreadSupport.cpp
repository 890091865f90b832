/*
 * Builds Windows-style handles, events, threads and message queues from the C++ standard library.
 * A handle number leads through a locked process-wide table to a shared object; a call copies that
 * reference, lets go of the table and then works on the object, so closing a handle cannot free an
 * object in use. A second table maps thread ids to message queues for posting, while the owning
 * thread reaches its queue through thread-local state. A started thread gets its queue from its
 * creator, another thread gets one on its first pass through self(). Message loops take from that
 * queue and hand messages to the thread's CWinThread or, without one, to the installed handler.
 */
#include "pxvision/platform/PxThreadSupport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <thread>
#include <unordered_map>

class CWinThread;

namespace px::detail {
// Provided by PxWinThreadBase.cpp: the CWinThread side of dispatching.
BOOL WinThreadPreTranslate(CWinThread* thread, MSG* msg);
LRESULT WinThreadDispatch(CWinThread* thread, const MSG& msg);
CWinThread* CurrentWinThread();
}  // namespace px::detail

namespace {

using Clock = std::chrono::steady_clock;

// ---- kernel objects -------------------------------------------------------------------------

// Anything a handle can name: a signalled state that waits observe.
struct Waitable {
    virtual ~Waitable() = default;

    std::mutex m;
    std::condition_variable cv;
    bool signalled = false;
    // Thread objects keep this default, so a finished thread satisfies all later waits;
    // CreateEvent overwrites it for events.
    bool manualReset = true;

    // Waits until signalled or the time is up; consumes the signal of an auto-reset object.
    DWORD wait(DWORD ms) {
        std::unique_lock<std::mutex> lock(m);
        auto ready = [this] { return signalled; };
        if (ms == INFINITE) {
            // The deadline below is a fixed point on a steady clock, so spurious wakeups do not
            // lengthen the wait. With ms 0 the predicate is still tested, which makes it a pure
            // poll.
            cv.wait(lock, ready);
        } else if (!cv.wait_until(lock, Clock::now() + std::chrono::milliseconds(ms), ready)) {
            return WAIT_TIMEOUT;
        }
        // Still under the lock, so one signal of an auto-reset object satisfies exactly one wait.
        // Signals do not add up: two set() calls before a wait release one waiter, and the next
        // one blocks.
        if (!manualReset) signalled = false;
        return WAIT_OBJECT_0;
    }
    void set() {
        {
            std::lock_guard<std::mutex> lock(m);
            signalled = true;
        }
        if (manualReset) {
            cv.notify_all();
        } else {
            cv.notify_one();
        }
    }
    void reset() {
        std::lock_guard<std::mutex> lock(m);
        signalled = false;
    }
};

// Adds no state, only a distinct type: SetEvent and ResetEvent cast to it, so a thread handle is
// refused and a thread's end signal cannot be set or cleared from outside.
struct Event : Waitable {};

struct MessageQueue {
    std::mutex m;
    std::condition_variable cv;
    std::deque<MSG> messages;

    static bool matches(const MSG& msg, UINT first, UINT last) {
        if (first == 0 && last == 0) return true;
        return msg.message >= first && msg.message <= last;
    }
    void post(const MSG& msg) {
        {
            std::lock_guard<std::mutex> lock(m);
            messages.push_back(msg);
        }
        cv.notify_all();
    }
    // Finds the first matching message; removes it when asked. Caller holds the lock.
    bool take(MSG* out, UINT first, UINT last, bool remove) {
        // Non-matching messages stay where they are, in order. With WM_USER (0x0400) then WM_APP
        // (0x8000) queued, the range 0x8000 to 0xFFFF takes the second and leaves the first at the
        // front.
        for (auto it = messages.begin(); it != messages.end(); ++it) {
            if (!matches(*it, first, last)) continue;
            if (out) *out = *it;
            if (remove) messages.erase(it);
            return true;
        }
        return false;
    }
};

struct ThreadObject : Waitable {
    DWORD id = 0;
    DWORD exitCode = STILL_ACTIVE;  // guarded by m
    int priority = THREAD_PRIORITY_NORMAL;
    int suspendCount = 0;  // guarded by m; the body starts when it reaches 0
    std::shared_ptr<MessageQueue> queue;
    std::thread thread;

    ~ThreadObject() override {
        // The last reference goes either on the thread itself (its own reference, dropped as the
        // very last step) or elsewhere after the thread has finished with this object.
        if (thread.joinable()) {
            // A thread cannot join itself, yet destroying a std::thread that is still joinable
            // calls std::terminate, so one of the two branches has to run.
            if (thread.get_id() == std::this_thread::get_id()) {
                thread.detach();
            } else {
                thread.join();
            }
        }
    }
};

// Process-wide tables: handles and thread queues. Never destroyed, so that threads and static
// objects that outlive main's return can still close handles safely.
struct Tables {
    // Held just for the map operation, never together with the mutex of an object or a queue. Keep
    // it that way, so that no lock order between them has to be respected.
    std::mutex m;
    // Starts at 1 so that no object gets the null handle, which callers read as failure.
    uintptr_t nextHandle = 1;
    std::unordered_map<uintptr_t, std::shared_ptr<Waitable>> handles;
    std::unordered_map<DWORD, std::shared_ptr<MessageQueue>> queues;
};
Tables& tables() {
    static Tables* t = new Tables;
    return *t;
}

std::atomic<DWORD> g_nextThreadId{1};

// Zero is skipped because self() reads id 0 as "no identity yet" and GetThreadId returns it for an
// unknown handle.
DWORD newThreadId() {
    DWORD id = g_nextThreadId.fetch_add(1, std::memory_order_relaxed);
    if (id == 0) id = g_nextThreadId.fetch_add(1, std::memory_order_relaxed);  // after wrap
    return id;
}

HANDLE addHandle(std::shared_ptr<Waitable> obj) {
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.m);
    const uintptr_t h = t.nextHandle++;
    t.handles.emplace(h, std::move(obj));
    return reinterpret_cast<HANDLE>(h);
}

// Returns a counted reference, so the object outlives the table lock even if another thread closes
// the handle straight afterwards.
std::shared_ptr<Waitable> lookup(HANDLE handle) {
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.m);
    const auto it = t.handles.find(reinterpret_cast<uintptr_t>(handle));
    return it == t.handles.end() ? nullptr : it->second;
}

std::shared_ptr<ThreadObject> lookupThread(HANDLE handle) {
    // The cast gives null both for an unknown handle and for an event's handle, so callers need a
    // single check.
    return std::dynamic_pointer_cast<ThreadObject>(lookup(handle));
}

// The returned reference keeps the queue valid for a poster even when its thread unregisters it in
// the meantime.
std::shared_ptr<MessageQueue> queueOf(DWORD threadId) {
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.m);
    const auto it = t.queues.find(threadId);
    return it == t.queues.end() ? nullptr : it->second;
}

void registerQueue(DWORD id, std::shared_ptr<MessageQueue> q) {
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.m);
    t.queues[id] = std::move(q);
}

void unregisterQueue(DWORD id) {
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.m);
    t.queues.erase(id);
}

// ---- per-thread state -----------------------------------------------------------------------

struct ThreadState {
    DWORD id = 0;
    bool foreign = false;  // not started by CreateThread: the queue is removed at thread exit
    std::shared_ptr<MessageQueue> queue;
    px::ThreadMessageHandler handler;

    ~ThreadState() {
        // Threads from StartThread have already removed their queue before signalling their end,
        // so only adopted threads need this.
        if (foreign && id) unregisterQueue(id);
    }
};
thread_local ThreadState t_state;

// The calling thread's state, giving a thread that was not started here its id and queue.
ThreadState& self() {
    ThreadState& s = t_state;
    if (s.id == 0) {
        s.id = newThreadId();
        s.foreign = true;
        s.queue = std::make_shared<MessageQueue>();
        registerQueue(s.id, s.queue);
    }
    return s;
}

MSG makeMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Zeroing leaves hwnd null, as thread messages require, and the point at the origin.
    MSG msg{};
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    return msg;
}

}  // namespace

// ---- handles, events, waits -----------------------------------------------------------------

BOOL CloseHandle(HANDLE handle) {
    // Declared before the lock guard and therefore destroyed after it. Dropping the last reference
    // to a ThreadObject may join its thread, and the table must not stay locked for that long.
    std::shared_ptr<Waitable> obj;  // released after the table lock is dropped
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.m);
    const auto it = t.handles.find(reinterpret_cast<uintptr_t>(handle));
    if (it == t.handles.end()) return FALSE;
    obj = std::move(it->second);
    t.handles.erase(it);
    return TRUE;
}

HANDLE px::DuplicateHandle(HANDLE handle) {
    std::shared_ptr<Waitable> obj = lookup(handle);
    return obj ? addHandle(std::move(obj)) : nullptr;
}

HANDLE CreateEvent(void*, BOOL manualReset, BOOL initialState, LPCTSTR) {
    auto ev = std::make_shared<Event>();
    // Plain writes are enough here, since no other thread can reach the event until addHandle
    // publishes it.
    ev->manualReset = manualReset != 0;
    ev->signalled = initialState != 0;
    return addHandle(std::move(ev));
}

BOOL SetEvent(HANDLE event) {
    const auto obj = std::dynamic_pointer_cast<Event>(lookup(event));
    if (!obj) return FALSE;
    obj->set();
    return TRUE;
}

BOOL ResetEvent(HANDLE event) {
    const auto obj = std::dynamic_pointer_cast<Event>(lookup(event));
    if (!obj) return FALSE;
    obj->reset();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    const std::shared_ptr<Waitable> obj = lookup(handle);
    return obj ? obj->wait(milliseconds) : WAIT_FAILED;
}

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

DWORD GetTickCount() {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch());
    // The cast keeps the low 32 bits. Unsigned subtraction of two readings stays right across the
    // wrap: 0x00000010 minus 0xFFFFFFF0 is 0x20, or 32 ms.
    return static_cast<DWORD>(ms.count());
}

// ---- threads --------------------------------------------------------------------------------

HANDLE px::StartThread(std::function<DWORD()> body, DWORD flags, DWORD* threadId) {
    auto obj = std::make_shared<ThreadObject>();
    obj->id = newThreadId();
    obj->suspendCount = (flags & CREATE_SUSPENDED) ? 1 : 0;
    obj->queue = std::make_shared<MessageQueue>();
    // The queue exists before the thread runs, so the creator can post to it at once.
    registerQueue(obj->id, obj->queue);
    try {
        // The thread captures its own reference to obj, so it survives an early CloseHandle. The
        // creator's reference lasts until this assignment is complete, so even a body that ends at
        // once cannot destroy the object during it.
        obj->thread = std::thread([obj, fn = std::move(body)]() mutable {
            {
                std::unique_lock<std::mutex> lock(obj->m);
                // The start gate shares cv with threads waiting for this one to end. Without
                // CREATE_SUSPENDED the count is already 0 and the body starts at once.
                obj->cv.wait(lock, [&] { return obj->suspendCount == 0; });
            }
            // Must precede the body: with id still 0, self() would treat this thread as foreign
            // and give it a second id and queue.
            t_state.id = obj->id;
            t_state.queue = obj->queue;
            const DWORD code = fn();
            fn = nullptr;  // the body's captures die on this thread, before the end is signalled
            // Done before the end is signalled, so whoever has waited on the handle finds that
            // PostThreadMessage to this id returns FALSE.
            unregisterQueue(obj->id);
            t_state.queue.reset();
            // Like the body's captures, those of the handler are released before waiters are told
            // that the thread has ended.
            t_state.handler = nullptr;
            {
                // The code and the signal change under one lock, so a caller whose wait succeeded
                // reads the final exit code, not STILL_ACTIVE.
                std::lock_guard<std::mutex> lock(obj->m);
                obj->exitCode = code;
                obj->signalled = true;
            }
            obj->cv.notify_all();
        });
    } catch (...) {
        // Reached when the thread could not be created. The queue was registered beforehand, so it
        // has to be withdrawn here.
        unregisterQueue(obj->id);
        return nullptr;
    }
    // The body may already be running at this point, so it should get its id from
    // GetCurrentThreadId rather than from *threadId. A suspended thread is different: resuming it
    // takes the handle returned below.
    if (threadId) *threadId = obj->id;
    return addHandle(std::move(obj));
}

HANDLE CreateThread(void*, size_t, LPTHREAD_START_ROUTINE start, LPVOID param, DWORD flags,
                    DWORD* threadId) {
    if (!start) return nullptr;
    return px::StartThread([start, param] { return start(param); }, flags, threadId);
}

DWORD ResumeThread(HANDLE thread) {
    const auto obj = lookupThread(thread);
    if (!obj) return static_cast<DWORD>(-1);
    DWORD previous;
    {
        std::lock_guard<std::mutex> lock(obj->m);
        previous = static_cast<DWORD>(obj->suspendCount);
        if (obj->suspendCount > 0) --obj->suspendCount;
    }
    // Wakes all, because waiters for the thread's end use the same cv; notify_one might pick one
    // of them and leave the start gate asleep.
    obj->cv.notify_all();
    return previous;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
    const auto obj = lookupThread(thread);
    if (!obj || !exitCode) return FALSE;
    std::lock_guard<std::mutex> lock(obj->m);
    *exitCode = obj->exitCode;
    return TRUE;
}

DWORD GetThreadId(HANDLE thread) {
    const auto obj = lookupThread(thread);
    return obj ? obj->id : 0;
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
    const auto obj = lookupThread(thread);
    if (!obj) return FALSE;
    std::lock_guard<std::mutex> lock(obj->m);
    obj->priority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE thread) {
    const auto obj = lookupThread(thread);
    if (!obj) return 0x7FFFFFFF;  // the framework's "error" priority
    std::lock_guard<std::mutex> lock(obj->m);
    return obj->priority;
}

DWORD GetCurrentThreadId() {
    return self().id;
}

// ---- critical sections ----------------------------------------------------------------------

void InitializeCriticalSection(CRITICAL_SECTION*) {}
// Setup and teardown have nothing to do, as the recursive_mutex member is constructed and
// destroyed with the CRITICAL_SECTION itself.
void DeleteCriticalSection(CRITICAL_SECTION*) {}
void EnterCriticalSection(CRITICAL_SECTION* cs) {
    cs->mutex.lock();
}
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs) {
    return cs->mutex.try_lock() ? TRUE : FALSE;
}
// Must be called by the owning thread, once for each successful enter; unlocking a recursive_mutex
// the caller does not own is undefined.
void LeaveCriticalSection(CRITICAL_SECTION* cs) {
    cs->mutex.unlock();
}

// ---- thread messages ------------------------------------------------------------------------

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto q = queueOf(threadId);
    if (!q) return FALSE;
    q->post(makeMessage(message, wParam, lParam));
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    // Goes to the end of the queue, so messages posted earlier are still handled before an
    // unfiltered loop sees the quit.
    self().queue->post(makeMessage(WM_QUIT, static_cast<WPARAM>(exitCode), 0));
}

BOOL GetMessage(MSG* msg, HWND, UINT first, UINT last) {
    if (!msg) return -1;
    MessageQueue& q = *self().queue;
    std::unique_lock<std::mutex> lock(q.m);
    // The predicate does the work: when it returns true, take() has already copied the message to
    // *msg and removed it, all under the lock.
    q.cv.wait(lock, [&] { return q.take(msg, first, last, true); });
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(MSG* msg, HWND, UINT first, UINT last, UINT removeFlags) {
    MessageQueue& q = *self().queue;
    std::lock_guard<std::mutex> lock(q.m);
    // A null msg is accepted; with PM_REMOVE the matching message is then simply discarded.
    return q.take(msg, first, last, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL px::WaitMessage(DWORD milliseconds) {
    MessageQueue& q = *self().queue;
    std::unique_lock<std::mutex> lock(q.m);
    // Leaves the message queued and counts WM_QUIT too. DispatchPendingMessage returns FALSE when
    // WM_QUIT is in front, so a loop alternating the two must take that pair as its cue to stop,
    // or it spins.
    auto any = [&] { return !q.messages.empty(); };
    if (milliseconds == INFINITE) {
        q.cv.wait(lock, any);
        return TRUE;
    }
    return q.cv.wait_until(lock, Clock::now() + std::chrono::milliseconds(milliseconds), any)
               ? TRUE
               : FALSE;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    if (CWinThread* wt = px::detail::CurrentWinThread()) {
        return px::detail::WinThreadDispatch(wt, *msg);
    }
    // Copy the handler so that it may replace itself while it runs.
    const px::ThreadMessageHandler handler = self().handler;
    return handler ? handler(*msg) : 0;
}

namespace {
// What a loop does with one message it took: the thread's own filter first, then dispatch.
void process(MSG& msg) {
    CWinThread* wt = px::detail::CurrentWinThread();
    // A non-zero result means the filter has consumed the message, so it is not dispatched.
    if (wt && px::detail::WinThreadPreTranslate(wt, &msg)) return;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
}
}  // namespace

int px::RunMessageLoop() {
    MSG msg{};
    while (GetMessage(&msg, nullptr, 0, 0)) process(msg);
    // GetMessage stored the WM_QUIT itself in msg before returning FALSE, so wParam holds the code
    // given to PostQuitMessage.
    return static_cast<int>(msg.wParam);
}

BOOL px::DispatchPendingMessage() {
    MSG msg{};
    {
        MessageQueue& q = *self().queue;
        std::lock_guard<std::mutex> lock(q.m);
        // Only the front is examined: messages ahead of a WM_QUIT are still dispatched one per
        // call, and those behind it stay put.
        if (q.messages.empty() || q.messages.front().message == WM_QUIT) return FALSE;
        msg = q.messages.front();
        q.messages.pop_front();
    }
    // Runs after the queue lock is released, because a handler may post to its own thread, and
    // post() would deadlock on the non-recursive mutex.
    process(msg);
    return TRUE;
}

px::ThreadMessageHandler px::SetThreadMessageHandler(px::ThreadMessageHandler handler) {
    // Safe to call from inside the running handler, since DispatchMessage runs a copy; the new
    // handler takes effect with the next dispatch.
    px::ThreadMessageHandler old = std::move(self().handler);
    self().handler = std::move(handler);
    return old;
}
