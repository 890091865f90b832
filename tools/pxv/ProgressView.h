// Progress on the terminal and Ctrl-C as the Cancel button, for pxv commands that run long
// operations.
//
//     int runLabel(const std::vector<std::string>& args) {
//         pxv::ProgressSession progress;              // bar on stderr, Ctrl-C cancels
//         PXF_GetProgressManager().Initialize(1000);
//         const int ok = label.Run(...);              // stages report, StepIt answers 0 on cancel
//         PXF_GetProgressManager().Release();
//         if (progress.Interrupted()) return pxv::Fail("interrupted");
//         ...
//     }
//
// The bar is drawn only when standard error is a terminal. The SIGINT handler only sets a flag;
// a watcher thread turns it into a press of the progress window's Cancel button, so the
// operation stops at its next stage or step and the command ends cleanly. A second Ctrl-C ends
// the program at once.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "pxvision/platform/PxDialog.h"

namespace pxv {

// Draws the progress window as one line on a terminal: "Processing [#####-----]  50%". The line
// is rewritten in place when the shown cell count or percentage changes and cleared when the
// window is hidden.
class TerminalProgressView : public px::ProgressView {
public:
    explicit TerminalProgressView(FILE* out = stderr, int width = 40);
    void Draw(const px::ProgressViewState& state) override;

    // The text of one line for a state, without carriage return.
    static std::string Render(const px::ProgressViewState& state, int width);

private:
    std::mutex m_lock;
    FILE* m_out;
    int m_width;
    bool m_shown = false;
    std::string m_last;
};

// For the lifetime of the object: the progress manager created, the terminal view installed
// (when standard error is a terminal) and Ctrl-C pressing Cancel. The previous view and SIGINT
// disposition come back afterwards. One session at a time.
class ProgressSession {
public:
    ProgressSession();
    ~ProgressSession();
    ProgressSession(const ProgressSession&) = delete;
    ProgressSession& operator=(const ProgressSession&) = delete;

    // Ctrl-C was pressed during the session.
    bool Interrupted() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace pxv
