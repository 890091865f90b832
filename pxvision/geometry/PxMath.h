// CPxMath: an empty utility class kept for the interface; it holds nothing and does nothing.
#pragma once

#include "pxvision/platform/PxExport.h"

class PX_API CPxMath {
public:
    CPxMath() {}
    ~CPxMath() {}
    CPxMath(const CPxMath&) {}
    CPxMath& operator=(const CPxMath&) { return *this; }
};
