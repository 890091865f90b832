// The image summary printed by `pxv info` and `pxv demo`.
#pragma once

#include <cstdio>

#include "pxvision/image/PxImage.h"

namespace pxv {

// Prints model name and number, size, bit depth, stride, palette, resolution and area of
// interest of img, each line starting with indent.
void PrintImageInfo(FILE* out, const CPxImage& img, const char* indent = "");

}  // namespace pxv
