/*
 * Keeps one shared sink behind a mutex: showing a message copies it, installing one swaps it.
 */
#include "pxvision/platform/PxMessageBox.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex& sinkLock() {
    static std::mutex m;
    return m;
}
px::MessageSink& currentSink() {
    // Built on first use, so static initialisers elsewhere can already call in.
    static px::MessageSink sink;
    return sink;
}
}  // namespace

int AfxMessageBox(const char* text, UINT) {
    px::MessageSink sink;
    {
        std::lock_guard<std::mutex> guard(sinkLock());
        sink = currentSink();
    }
    // The lock is released by now, so the sink may itself call SetMessageSink without deadlock.
    if (sink) {
        sink(text ? text : "", "pxvision");
    } else {
        fprintf(stderr, "%s\n", text ? text : "");
    }
    return IDOK;
}

px::MessageSink px::SetMessageSink(px::MessageSink sink) {
    std::lock_guard<std::mutex> guard(sinkLock());
    px::MessageSink old = currentSink();
    currentSink() = std::move(sink);
    return old;
}
