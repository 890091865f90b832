// Library version and build contents.
#pragma once

#include "pxvision/platform/PxExport.h"

// "major.minor.patch" of the library that is loaded.
PX_API const char* PXF_GetVersionString();
// One line per subsystem compiled into the library, e.g. "platform: strings, arrays, ...".
PX_API const char* PXF_GetBuildContents();
