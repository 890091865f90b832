// Message boxes: the library shows a few texts to the user ("Resize : %f" and the like). Here
// they go to a replaceable sink; the default writes the text and a newline to standard error.
// A test or an application installs its own sink to capture or show them.
#pragma once

#include <functional>

#include "pxvision/platform/PxTypes.h"

typedef std::function<void(const char* text, const char* caption)> PxMessageSink;

// Shows the text; returns IDOK.
PX_API int AfxMessageBox(const char* text, UINT type = 0);
// Installs a sink (an empty function restores the default); returns the previous one.
PX_API PxMessageSink PxSetMessageSink(PxMessageSink sink);

enum : int { IDOK = 1, IDCANCEL = 2 };
