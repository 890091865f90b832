// The library's process-wide objects, in the one order they are built when the library is
// loaded and, reversed, destroyed when it is unloaded:
//
//   1. the progress manager      PXF_GetProgressManager()
//   2. the action manager        PXF_GetActionManager()
//   3. the class-wide lock       CPxThread::m_CS
//
// The two managers are function-local statics (so a use during another object's static
// initialisation still finds them built); the boot object below asks for them in order while
// this library is loaded, and m_CS is defined after it in this same file, so its dynamic
// initialisation (where the platform's lock needs one) follows theirs. Static objects are
// destroyed in the reverse order their construction completed: m_CS first, then the action
// manager, then the progress manager. (With a lock that is constant-initialised, as the
// system's recursive mutex is here, m_CS is usable from before the first and until after the
// last of them.)
#include "pxvision/data/PxActionManager.h"
#include "pxvision/frame/PxProgressManager.h"
#include "pxvision/frame/PxThread.h"

CPxProgressManager& PXF_GetProgressManager() {
    static CPxProgressManager manager;
    return manager;
}

namespace {

struct FrameBoot {
    FrameBoot() {
        PXF_GetProgressManager();
        PXF_GetActionManager();
    }
};

const FrameBoot g_boot;

}  // namespace

CCriticalSection CPxThread::m_CS;
