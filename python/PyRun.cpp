// How a long call runs from Python: without the GIL, with progress and with Ctrl-C.
//
// Python runs its signal handlers only on the main thread and only between bytecodes, so a
// call that holds the main thread inside the library would not see Ctrl-C until it ends. A
// watched call therefore runs the library on a worker thread while the calling thread waits in
// 50 ms steps: between steps it asks the interpreter for pending signals and calls the
// progress callback. A KeyboardInterrupt (or an exception of the callback) sets the stop
// request of the image the operator reads and presses the progress manager's Cancel; the
// operator ends at its next row or stage, and the exception is raised once it has. Short calls
// (small images, no callback, or a thread other than the main one without a callback) run on
// the calling thread: starting a thread would cost more than they take.
//
// The progress manager is one per process and its stages belong to one thread at a time. A
// watched staged call takes it alone when no other staged call runs (and can then be
// cancelled); staged calls that run without it (short ones, or several at once from several
// threads) share it unstarted, where its stages answer "go on" without touching anything, and
// wait while a call holds it alone.

#include <pybind11/pybind11.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <pthread.h>
#include <thread>
#include <vector>

#include "PyCommon.h"
#include "pxvision/frame/PxProgressManager.h"
#include "pxvision/image/PxParallel.h"
#include "pxvision/platform/PxDialog.h"

namespace pxpy {

namespace {

// Work (pixel operations) above which a call from the main thread is watched.
constexpr int64_t kWatchedWork = int64_t(1) << 22;
constexpr auto kPollInterval = std::chrono::milliseconds(50);
constexpr int kStageRange = 1000;

std::shared_mutex g_managerLock;
unsigned long g_mainThread = 0;
// Set on a thread while it runs the progress callback of a call that holds the manager alone:
// a staged call made from that callback would wait for the manager forever.
thread_local bool t_inManagedCallback = false;

// The progress manager for one staged call: held alone (started, cancellable) when `alone` is
// asked for and no other staged call runs, else shared unstarted. Taken without the GIL: it
// may wait for another thread's call.
class StagedRun {
public:
    StagedRun(bool staged, bool alone) {
        if (!staged) return;
        if (t_inManagedCallback)
            throw std::runtime_error(
                "labelling, segmentation and the Hough transform cannot run inside the progress "
                "callback of another one");
        if (alone && g_managerLock.try_lock()) {
            CPxProgressManager& mgr = PXF_GetProgressManager();
            if (!mgr.CheckCreated()) mgr.Create(nullptr, nullptr, nullptr);
            m_held = mgr.Initialize(kStageRange) != nullptr;
            if (m_held) return;
            g_managerLock.unlock();
        }
        g_managerLock.lock_shared();
        m_shared = true;
    }
    ~StagedRun() {
        if (m_shared) g_managerLock.unlock_shared();
        if (!m_held) return;
        PXF_GetProgressManager().Release();
        g_managerLock.unlock();
    }
    StagedRun(const StagedRun&) = delete;
    StagedRun& operator=(const StagedRun&) = delete;
    bool held() const { return m_held; }
    void cancel() const {
        CButton* button = m_held ? PXF_GetProgressManager().GetCancelButton() : nullptr;
        if (button) button->Click();
    }
    double fraction() const {
        CProgressCtrl* bar = m_held ? PXF_GetProgressManager().GetProgressCtrl() : nullptr;
        return bar ? double(bar->GetPos()) / kStageRange : 0.0;
    }

private:
    bool m_held = false, m_shared = false;
};

// Calls the progress callback, marking the thread while the call holds the manager.
void report(const py::object& progress, double fraction, const StagedRun& staged) {
    struct Mark {
        explicit Mark(bool on) : on(on) { t_inManagedCallback = on; }
        ~Mark() { if (on) t_inManagedCallback = false; }
        bool on;
    } mark(staged.held());
    progress(fraction);
}

double rowFraction(const CPxImage& image) {
    const CPxImageInfo& info = image.GetImageInfo();
    const int total = info.GetRowTotal();
    return total > 0 ? std::min(1.0, double(info.GetRowPos()) / total) : 0.0;
}

// A thread kept for watched calls: started once, then handed one body after another, so a
// watched call costs a hand-over (microseconds) instead of a thread start.
class Runner {
public:
    Runner() { std::thread([this] { loop(); }).detach(); }
    void start(const std::function<void()>* body) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_body = body;
        m_done = false;
        m_error = nullptr;
        m_wake.notify_all();
    }
    // Waits up to one poll interval, or without limit; true once the body has ended.
    bool wait(bool forever) {
        std::unique_lock<std::mutex> guard(m_lock);
        if (forever) {
            m_wake.wait(guard, [this] { return m_done; });
            return true;
        }
        return m_wake.wait_for(guard, kPollInterval, [this] { return m_done; });
    }
    std::exception_ptr error() const { return m_error; }

private:
    void loop() {
        std::unique_lock<std::mutex> guard(m_lock);
        for (;;) {
            m_wake.wait(guard, [this] { return m_body != nullptr; });
            const std::function<void()>* body = m_body;
            guard.unlock();
            std::exception_ptr error;
            try {
                (*body)();
            } catch (...) {
                error = std::current_exception();
            }
            guard.lock();
            m_error = error;
            m_body = nullptr;
            m_done = true;
            m_wake.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    const std::function<void()>* m_body = nullptr;
    bool m_done = true;
    std::exception_ptr m_error;
};

// Idle runners for later calls. They are never freed: they wait for work until the process
// ends. A child made by fork() has none of its parent's threads, so it forgets them.
std::mutex g_idleLock;
std::vector<Runner*> g_idle;

void forgetRunnersInChild() {
    pthread_atfork([] { g_idleLock.lock(); }, [] { g_idleLock.unlock(); },
                   [] {
                       g_idleLock.unlock();
                       g_idle.clear();
                   });
}

// The body of a watched call on a runner; waited for (without the GIL) whatever happens.
class Worker {
public:
    explicit Worker(const std::function<void()>& body) {
        {
            std::lock_guard<std::mutex> guard(g_idleLock);
            if (!g_idle.empty()) {
                m_runner = g_idle.back();
                g_idle.pop_back();
            }
        }
        if (!m_runner) m_runner = new Runner;
        m_runner->start(&body);
    }
    ~Worker() {
        join();
        std::lock_guard<std::mutex> guard(g_idleLock);
        g_idle.push_back(m_runner);
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    bool waitStep() {
        py::gil_scoped_release nogil;
        return m_runner->wait(false);
    }
    void join() {
        py::gil_scoped_release nogil;
        m_runner->wait(true);
    }
    std::exception_ptr error() const { return m_runner->error(); }

private:
    Runner* m_runner = nullptr;
};

}  // namespace

void Run(const Watch& watch, const py::object& progress, const std::function<void()>& body) {
    const bool callback = !progress.is_none();
    const bool watched =
        callback || (watch.work >= kWatchedWork && PyThread_get_thread_ident() == g_mainThread);
    if (!watched) {
        py::gil_scoped_release nogil;
        StagedRun staged(watch.staged, false);
        body();
        return;
    }
    std::optional<StagedRun> held;
    {
        py::gil_scoped_release nogil;
        held.emplace(watch.staged, true);
    }
    StagedRun& staged = *held;
    std::optional<py::error_already_set> raised;
    auto stop = [&] {
        if (watch.rows) watch.rows->GetImageInfo().SetStopRequest(1);
        staged.cancel();
    };
    {
        Worker worker(body);
        while (!worker.waitStep()) {
            if (raised) {  // again at every step: an operator clears the request when it starts
                stop();
                continue;
            }
            try {
                if (PyErr_CheckSignals() != 0) throw py::error_already_set();
                if (callback)
                    report(progress, watch.rows ? rowFraction(*watch.rows) : staged.fraction(), staged);
            } catch (py::error_already_set& e) {
                raised.emplace(std::move(e));
                stop();
            }
        }
        worker.join();
        if (!raised && worker.error()) std::rethrow_exception(worker.error());
    }
    held.reset();  // the manager is free before the last report
    if (raised) throw *raised;
    if (callback) progress(1.0);
}

void BindRun(py::module_& m) {
    forgetRunnersInChild();
    g_mainThread = py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
    m.def("set_threads", [](int n) { px::SetThreadCount(n); }, py::arg("n"),
          "set_threads(n)\n\n"
          "Number of threads the library's parallel loops may use, the calling thread included.\n"
          "1 runs everything on the calling thread; 0 or less restores the default (the\n"
          "processors this process may run on, at most 8); values above 64 count as 64. Results\n"
          "are the same bytes for every setting.");
    m.def("get_threads", &px::GetThreadCount, "get_threads() -> int\n\nThe current thread setting (at least 1).");
}

}  // namespace pxpy
