// Progress on the terminal and Ctrl-C as the Cancel button, for pxv commands that run long
// operations.
//
//     int runLabel(const std::vector<std::string>& args) {
//         ...
//         {
//             pxv::ProgressSession progress;          // bar on stderr, Ctrl-C cancels
//             PXF_GetProgressManager().Initialize(1000);
//             ok = label.Run(...);                    // stages report, StepIt answers 0 on cancel
//             PXF_GetProgressManager().Release();
//             progress.ThrowIfInterrupted();          // exit 130, nothing written
//         }
//         ...
//     }
//
// Row-by-row operators report on their source image instead: ProgressSession progress(&image,
// "Rotating") draws that image's row position and stops it through its stop request.
//
// The bar is drawn only when standard error is a terminal. The SIGINT handler only sets a flag;
// a watcher thread turns it into a press of the progress window's Cancel button and the image's
// stop request, so the operation stops at its next row, stage or step and the command ends
// cleanly. A second Ctrl-C ends the program at once.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "pxvision/platform/PxDialog.h"

class CPxImage;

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

// Installs pxv's SIGINT handler (main does, once): the first Ctrl-C only sets a flag that
// Interrupted() (Command.h) answers and a ProgressSession turns into a stop; a second one ends
// the program at once.
void InstallInterruptHandler();

// For the lifetime of the object: the progress manager created, the terminal view installed
// (when standard error is a terminal and -q is not given) and Ctrl-C stopping the work: it
// presses the progress window's Cancel button (stages and steps of the progress manager answer
// 0) and, when an image is given, sets that image's stop request (row-by-row operators end at
// their next row). With an image, its row progress is drawn as the bar, captioned `caption`.
// The previous view comes back afterwards. One session at a time.
class ProgressSession {
public:
    explicit ProgressSession(CPxImage* rows = nullptr, const char* caption = "Processing");
    ~ProgressSession();
    ProgressSession(const ProgressSession&) = delete;
    ProgressSession& operator=(const ProgressSession&) = delete;

    // Ctrl-C was pressed before or during the session.
    bool Interrupted() const;
    // Throws Failure{"interrupted; nothing written", 130} when Interrupted().
    void ThrowIfInterrupted() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace pxv
