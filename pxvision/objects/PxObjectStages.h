// Progress stages of the staged object operations (labelling, segmentation): each stage is
// one child of the progress manager's active unit, AddChild(end, 1) ... EndChild(), opened and
// closed on the calling thread.
#pragma once

#include "pxvision/platform/PxExport.h"

namespace px::detail {

// Opens the stage ending at end on PXF_GetProgressManager(); false when the user cancelled
// (the operation then gives up at once).
bool OpenStage(int end);
// Closes the stage opened last.
void CloseStage();

// Called with the stage's end before every stage is opened (the tests cancel at a chosen
// stage through it). Null removes it. Not for concurrent use.
using StageObserver = void (*)(void* context, int end);
PX_API void SetStageObserver(StageObserver observer, void* context);

}  // namespace px::detail
