// Progress stages of the staged object operations (see PxObjectStages.h).
#include "pxvision/objects/PxObjectStages.h"

#include <atomic>

#include "pxvision/frame/PxProgressManager.h"

namespace px::detail {

namespace {
std::atomic<StageObserver> g_observer{nullptr};
std::atomic<void*> g_context{nullptr};
}  // namespace

void SetStageObserver(StageObserver observer, void* context) {
    // The context is stored before the observer, so an OpenStage that loads the new observer also
    // finds its context.
    g_context.store(context);
    g_observer.store(observer);
}

bool OpenStage(int end) {
    // The observer runs before AddChild, so a cancel it makes can already refuse this stage.
    if (StageObserver observer = g_observer.load()) observer(g_context.load(), end);
    return PXF_GetProgressManager().AddChild(end, 1) != 0;
}

void CloseStage() {
    PXF_GetProgressManager().EndChild();
}

}  // namespace px::detail
