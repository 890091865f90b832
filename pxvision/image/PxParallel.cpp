// The shared worker pool behind px::ParallelRows.
//
// One mutex guards everything: the queue of calls in progress, each call's chunk counters and
// the list of workers. Chunks are few (at most four per thread) and each holds at least
// kParallelMinChunkWork units, so taking the lock once per chunk costs nothing measurable and
// keeps the hand-over simple to reason about. A call puts its job (which lives on the caller's
// stack) into the queue, wakes the workers, and then claims chunks itself like a worker; it
// returns when every chunk has finished. Workers join a job only up to its helper limit (the
// thread count at the start of the call, minus the caller), so a lowered thread count is
// honoured even by a pool that grew larger before.
//
// Lifetime: the pool is made on the first call that splits and lives until the library's
// static objects are destroyed (process exit or unloading the library), when a reaper object
// stops and joins the workers; from then on every call runs serially. The mutex is constant-
// initialised and has no destructor work, so it is usable in every static destructor. After
// fork() the child holds none of the parent's workers, and the pool's condition variables may
// still count waiters that no longer exist: the child forgets the old pool (its memory is left
// alone, never used again) and makes a new one when needed.
#include "pxvision/image/PxParallel.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace px {
namespace {

constexpr int kMaxThreads = 64;
constexpr int kDefaultMaxThreads = 8;
constexpr int kChunksPerThread = 4;

// 0: the default.
std::atomic<int> g_threadSetting{0};
// The default, probed on first use and again by SetThreadCount(0); 0: not probed yet.
std::atomic<int> g_defaultThreads{0};
std::atomic<int64_t> g_minChunkWork{kParallelMinChunkWork};

// The processors this process may run on (its affinity mask: a process pinned to one core by
// taskset or a container's CPU set gets one thread), capped at kDefaultMaxThreads.
int probeDefaultThreads() {
    int cpus = 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) cpus = CPU_COUNT(&set);
    if (cpus <= 0) cpus = static_cast<int>(std::thread::hardware_concurrency());
    return std::max(1, std::min(cpus, kDefaultMaxThreads));
}

int defaultThreads() {
    int n = g_defaultThreads.load(std::memory_order_relaxed);
    if (n == 0) {
        n = probeDefaultThreads();
        g_defaultThreads.store(n, std::memory_order_relaxed);
    }
    return n;
}

// Depth of chunks being run by this thread (plain int: no destructor at thread exit).
thread_local int t_chunkDepth = 0;

struct Job {
    int begin = 0, end = 0, chunks = 0;
    void (*fn)(void*, int, int) = nullptr;
    void* ctx = nullptr;
    int helperLimit = 0;  // workers allowed besides the caller
    int helpers = 0;      // workers that joined
    int next = 0;         // next chunk to claim
    int finished = 0;     // chunks finished or skipped
    std::exception_ptr error;
};

struct Pool {
    std::condition_variable work;  // a job was queued, or stop
    std::condition_variable done;  // a job's last chunk finished
    std::deque<Job*> queue;        // jobs with chunks left to claim
    std::vector<std::thread> workers;
    int activeCalls = 0;  // callers between queueing their job and leaving
    bool stop = false;
};

std::mutex g_mutex;       // guards everything below and every Pool and Job field
Pool* g_pool = nullptr;   // made on first use
bool g_shutDown = false;  // set by the reaper: every later call runs serially
bool g_atForkSet = false;

void runChunk(Job& j, int c, std::unique_lock<std::mutex>& lk) {
    const bool skip = static_cast<bool>(j.error);
    lk.unlock();
    std::exception_ptr error;
    if (!skip) {
        const int64_t rows = int64_t(j.end) - j.begin;
        const int b = j.begin + static_cast<int>(rows * c / j.chunks);
        const int e = j.begin + static_cast<int>(rows * (c + 1) / j.chunks);
        ++t_chunkDepth;
        try {
            j.fn(j.ctx, b, e);
        } catch (...) {
            error = std::current_exception();
        }
        --t_chunkDepth;
    }
    lk.lock();
    if (error && !j.error) j.error = error;
}

// Claims the next chunk of j (there is one); takes j out of the queue when it was the last.
int claim(Pool& p, Job& j) {
    const int c = j.next++;
    if (j.next == j.chunks) p.queue.erase(std::find(p.queue.begin(), p.queue.end(), &j));
    return c;
}

// Marks a chunk of j finished; true when it was the last (j may then be gone once the lock is
// released: the caller returns).
bool finish(Pool& p, Job& j) {
    if (++j.finished < j.chunks) return false;
    p.done.notify_all();
    return true;
}

Job* eligible(Pool& p) {
    for (Job* j : p.queue) {
        if (j->helpers < j->helperLimit) return j;
    }
    return nullptr;
}

void workerLoop(Pool* p) {
    std::unique_lock<std::mutex> lk(g_mutex);
    for (;;) {
        Job* j = nullptr;
        p->work.wait(lk, [&] { return p->stop || (j = eligible(*p)) != nullptr; });
        if (p->stop) return;
        ++j->helpers;
        // j stays alive while it has unfinished chunks, and ours is one of them until finish.
        while (j->next < j->chunks) {
            const int c = claim(*p, *j);
            runChunk(*j, c, lk);
            if (finish(*p, *j)) break;
        }
    }
}

void forkPrepare() {
    g_mutex.lock();
}
void forkParent() {
    g_mutex.unlock();
}
void forkChild() {
    // The workers and any other caller are gone; the old pool is abandoned as it is.
    g_pool = nullptr;
    g_mutex.unlock();
}

// Stops and joins the workers when the library's statics are destroyed.
struct Reaper {
    ~Reaper() {
        Pool* p;
        {
            std::lock_guard<std::mutex> lk(g_mutex);
            g_shutDown = true;
            p = g_pool;
            if (!p) return;
            p->stop = true;
            p->work.notify_all();
        }
        for (std::thread& t : p->workers) {
            if (t.joinable()) t.join();
        }
        std::unique_lock<std::mutex> lk(g_mutex);
        // A caller still in a call (from another thread) finishes its chunks on its own.
        p->done.wait(lk, [&] { return p->activeCalls == 0; });
        g_pool = nullptr;
        lk.unlock();
        delete p;
    }
};
Reaper g_reaper;

// With g_mutex held: the pool with up to `workers` threads (fewer when the system refuses
// more), or null after shutdown.
Pool* poolWith(int workers) {
    if (g_shutDown) return nullptr;
    if (!g_pool) {
        g_pool = new Pool;
        if (!g_atForkSet) {
            g_atForkSet = pthread_atfork(forkPrepare, forkParent, forkChild) == 0;
        }
    }
    Pool* p = g_pool;
    while (static_cast<int>(p->workers.size()) < workers) {
        try {
            p->workers.emplace_back(workerLoop, p);
        } catch (const std::system_error&) {
            break;  // no more threads: the ones there share the work
        }
    }
    return p;
}

}  // namespace

void SetThreadCount(int threads) {
    if (threads <= 0) g_defaultThreads.store(probeDefaultThreads(), std::memory_order_relaxed);
    g_threadSetting.store(threads <= 0 ? 0 : std::min(threads, kMaxThreads),
                          std::memory_order_relaxed);
}

int GetThreadCount() {
    const int n = g_threadSetting.load(std::memory_order_relaxed);
    return n > 0 ? n : defaultThreads();
}

namespace detail {

bool InParallelChunk() {
    return t_chunkDepth > 0;
}

void SetMinChunkWork(int64_t work) {
    g_minChunkWork.store(work <= 0 ? kParallelMinChunkWork : work, std::memory_order_relaxed);
}

int64_t GetMinChunkWork() {
    return g_minChunkWork.load(std::memory_order_relaxed);
}

int ParallelChunkCount(int rows, int64_t workPerRow) {
    if (rows <= 1 || t_chunkDepth > 0) return 1;
    const int64_t perRow = std::max<int64_t>(workPerRow, 1);
    const int64_t total = perRow > std::numeric_limits<int64_t>::max() / rows
                              ? std::numeric_limits<int64_t>::max()
                              : perRow * rows;
    const int64_t byWork = total / GetMinChunkWork();
    if (byWork < 2) return 1;  // before GetThreadCount: small calls stay cheap
    const int threads = GetThreadCount();
    if (threads <= 1) return 1;
    const int64_t chunks =
        std::min<int64_t>({int64_t(rows), int64_t(threads) * kChunksPerThread, byWork});
    return chunks >= 2 ? static_cast<int>(chunks) : 1;
}

void RunParallelChunks(int begin, int end, int chunks, void (*fn)(void*, int, int), void* ctx) {
    Job j;
    j.begin = begin;
    j.end = end;
    j.chunks = chunks;
    j.fn = fn;
    j.ctx = ctx;
    j.helperLimit = std::min(GetThreadCount() - 1, chunks - 1);

    std::unique_lock<std::mutex> lk(g_mutex);
    Pool* p = poolWith(j.helperLimit);
    if (!p) {
        // After shutdown: everything here, in order.
        lk.unlock();
        fn(ctx, begin, end);
        return;
    }
    ++p->activeCalls;
    p->queue.push_back(&j);
    // Wake only as many workers as may join: the others would wake, find nothing and contend
    // for the lock the caller needs for its own claims.
    if (j.helperLimit >= static_cast<int>(p->workers.size())) {
        p->work.notify_all();
    } else {
        for (int k = 0; k < j.helperLimit; ++k) p->work.notify_one();
    }
    while (j.next < j.chunks) {
        const int c = claim(*p, j);
        runChunk(j, c, lk);
        if (finish(*p, j)) break;
    }
    p->done.wait(lk, [&] { return j.finished == j.chunks; });
    --p->activeCalls;
    if (p->activeCalls == 0) p->done.notify_all();
    lk.unlock();
    if (j.error) std::rethrow_exception(j.error);
}

}  // namespace detail
}  // namespace px
