/*
 * Passes message texts to one shared sink, or to standard error when none is installed, with a
 * mutex guarding the sink slot.
 */
#include "pxvision/platform/PxMessageBox.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex& sinkLock() {
    static std::mutex m;
    return m;
}
PxMessageSink& currentSink() {
    static PxMessageSink sink;
    return sink;
}
}  // namespace

int AfxMessageBox(const char* text, UINT) {
    PxMessageSink sink;
    {
        // The sink is copied under the lock but called after its release, so it may itself call
        // PxSetMessageSink without deadlocking.
        std::lock_guard<std::mutex> guard(sinkLock());
        sink = currentSink();
    }
    if (sink) {
        sink(text ? text : "", "pxvision");
    } else {
        fprintf(stderr, "%s\n", text ? text : "");
    }
    return IDOK;
}

PxMessageSink PxSetMessageSink(PxMessageSink sink) {
    std::lock_guard<std::mutex> guard(sinkLock());
    PxMessageSink old = currentSink();
    currentSink() = std::move(sink);
    return old;
}
