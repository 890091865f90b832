// Message boxes: the library shows a few texts to the user ("Resize : %f" and the like). Here
// they go to a replaceable sink; the default writes the text and a newline to standard error.
// A test or an application installs its own sink to capture or show them.
#pragma once

#include <functional>

#include "pxvision/platform/PxTypes.h"

namespace px {
typedef std::function<void(const char* text, const char* caption)> MessageSink;
}  // namespace px

// Shows the text; returns IDOK.
PX_API int AfxMessageBox(const char* text, UINT type = 0);
// Installs a sink (an empty function restores the default); returns the previous one.
namespace px {
PX_API MessageSink SetMessageSink(MessageSink sink);
}  // namespace px

enum : int { IDOK = 1, IDCANCEL = 2 };
