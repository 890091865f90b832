/*
 * Shows progress on one terminal line and carries Ctrl-C from a signal handler to the running
 * operation. The handler only counts presses; a session's watcher thread polls that count, asks
 * the image to stop and clicks Cancel. The same thread redraws the row bar, while the progress
 * manager draws through the view installed for the session. The session's destructor stops the
 * thread before it puts the previous view back.
 */
#include "ProgressView.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "Command.h"
#include "pxvision/frame/PxProgressManager.h"
#include "pxvision/image/PxImage.h"

namespace pxv {

// ---- the terminal bar -----------------------------------------------------------------------

TerminalProgressView::TerminalProgressView(FILE* out, int width)
    : m_out(out), m_width(width < 1 ? 1 : width) {}

std::string TerminalProgressView::Render(const px::ProgressViewState& s, int width) {
    // Widened before subtracting, since the difference of two far-apart limits may not fit an int.
    const long long span = static_cast<long long>(s.upper) - s.lower;
    long long done = static_cast<long long>(s.position) - s.lower;
    if (span <= 0 || done < 0) done = 0;
    // With done held in 0..span, cells stays in 0..width and the count of dashes cannot go
    // negative. For limits 0 and 200, position 50 and width 40, the line shows 10 cells and 25%.
    // Division rounds down, so 100% appears only at the upper limit.
    if (done > span) done = span;
    const long long percent = span > 0 ? done * 100 / span : 0;
    const long long cells = span > 0 ? done * width / span : 0;
    std::string line = s.caption.str();
    line += " [";
    line.append(static_cast<size_t>(cells), '#');
    line.append(static_cast<size_t>(width - cells), '-');
    char tail[32];
    snprintf(tail, sizeof tail, "] %3lld%%", percent);
    line += tail;
    return line;
}

void TerminalProgressView::Draw(const px::ProgressViewState& state) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!state.visible) {
        if (m_shown) {
            // Clears the line so the command's own output starts on a clean one.
            fprintf(m_out, "\r%*s\r", static_cast<int>(m_last.size()), "");
            fflush(m_out);
        }
        m_shown = false;
        m_last.clear();
        return;
    }
    std::string line = Render(state, m_width);
    if (m_shown && line == m_last) return;
    fprintf(m_out, "\r%s", line.c_str());
    fflush(m_out);
    m_shown = true;
    m_last = std::move(line);
}

// ---- Ctrl-C as Cancel -----------------------------------------------------------------------

namespace {

// A handler may interrupt any instruction, and an atomic built on a lock could then wait for the
// very thread it interrupted.
static_assert(std::atomic<int>::is_always_lock_free, "the signal flag must be lock-free");
std::atomic<int> g_interrupts{0};

extern "C" void onInterrupt(int) {
    // Only async-signal-safe work here: count, and on the second press end as Ctrl-C would.
    if (g_interrupts.fetch_add(1, std::memory_order_relaxed) >= 1) {
        signal(SIGINT, SIG_DFL);
        // SIGINT is blocked while its handler runs, so the raised signal takes effect on return,
        // now with the default action.
        raise(SIGINT);
    }
}

}  // namespace

void InstallInterruptHandler() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // Lets system calls such as read resume after the first press instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

bool Interrupted() {
    return g_interrupts.load(std::memory_order_relaxed) > 0;
}

struct ProgressSession::Impl {
    std::shared_ptr<px::ProgressView> previousView;
    std::shared_ptr<TerminalProgressView> rowView;  // draws the image's rows, when watched
    // Not owned: the image must outlive the session, because the watcher uses it until it is
    // joined.
    CPxImage* rows = nullptr;
    std::string caption;
    bool cancelled = false;
    std::mutex lock;
    std::condition_variable wake;
    bool stop = false;
    std::thread watcher;

    void drawRows(bool visible) {
        // rowView is set only when an image was given, so rows is not null past this test.
        if (!rowView) return;
        const CPxImageInfo& info = rows->GetImageInfo();
        px::ProgressViewState state;
        state.caption = caption.c_str();
        // Without a row total there is no bar to scale, so the line stays hidden.
        state.visible = visible && info.GetRowTotal() > 0;
        state.lower = 0;
        state.upper = info.GetRowTotal();
        state.position = info.GetRowPos();
        rowView->Draw(state);
    }

    void watch() {
        std::unique_lock<std::mutex> guard(lock);
        while (!stop) {
            // Waiting releases the lock, so the destructor can set stop. A turn comes about every
            // 40 ms, or at once when notified.
            wake.wait_for(guard, std::chrono::milliseconds(40));
            if (stop) break;
            drawRows(true);
            if (!pxv::Interrupted()) continue;
            // Again at every turn: an operator resets the stop request when it starts.
            if (rows) rows->GetImageInfo().SetStopRequest(1);
            // The button is clicked once per session, unlike the stop request above.
            if (cancelled) continue;
            cancelled = true;
            CButton* cancel = PXF_GetProgressManager().GetCancelButton();
            if (cancel) cancel->Click();
        }
        drawRows(false);
    }
};

ProgressSession::ProgressSession(CPxImage* rows, const char* caption) : m_impl(new Impl) {
    CPxProgressManager& mgr = PXF_GetProgressManager();
    if (!mgr.CheckCreated()) mgr.Create(nullptr, nullptr, nullptr);
    m_impl->previousView = px::GetProgressView();
    if (isatty(STDERR_FILENO) && !Globals().quiet) {
        m_impl->previousView = px::SetProgressView(std::make_shared<TerminalProgressView>());
        if (rows) m_impl->rowView = std::make_shared<TerminalProgressView>();
    }
    m_impl->rows = rows;
    m_impl->caption = caption ? caption : "Processing";
    // Started last, since the thread reads the fields set above without further synchronisation.
    m_impl->watcher = std::thread([impl = m_impl.get()] { impl->watch(); });
}

ProgressSession::~ProgressSession() {
    {
        std::lock_guard<std::mutex> guard(m_impl->lock);
        m_impl->stop = true;
    }
    m_impl->wake.notify_all();
    // Joined before m_impl is freed, and after the watcher has cleared its row line.
    m_impl->watcher.join();
    px::SetProgressView(m_impl->previousView);
}

bool ProgressSession::Interrupted() const {
    return pxv::Interrupted();
}

void ProgressSession::ThrowIfInterrupted() const {
    if (pxv::Interrupted()) throw Failure{"interrupted; nothing written", 130};
}

}  // namespace pxv
