#include "pxvision/PxVersion.h"

#ifndef PXV_VERSION_STRING
#define PXV_VERSION_STRING "0.0.0"
#endif

const char* PXF_GetVersionString() { return PXV_VERSION_STRING; }

const char* PXF_GetBuildContents() {
    // Each subsystem adds its line here as it lands.
    return "platform: types, geometry, strings, arrays, maps, objects, archives, files, memory files,\n"
           "          message boxes\n";
}
