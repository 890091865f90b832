// Row kernels of the colour conversions (internal to the image subsystem).
//
// Each kernel converts one row of `width` pixels with a fixed step, chosen once per image (no
// per-pixel branch on the model). The grey kernels are plain integer loops that the compiler
// vectorises; the 24-bit grey kernels and both HSI directions also have AVX2 versions on x86-64,
// used when the processor switch allows (px::UseAvx2, PxCpu.h). Both versions give identical bytes.
#pragma once

#include <cstdint>

#include "pxvision/platform/PxExport.h"

namespace px {
namespace detail {

// grey = (117 B + 601 G + 306 R) >> 10 from pixels of `step` bytes (blue, green, red first).
void RgbToGrayRow(uint8_t* dst, const uint8_t* src, int width, int step);
// B = G = R = grey into pixels of `step` bytes; bytes 3.. of each pixel are left alone.
void GrayToRgbRow(uint8_t* dst, const uint8_t* src, int width, int step);
// HSI <-> RGB, three bytes read and written per pixel, both rows with `step` bytes per pixel.
void RgbToHsiRow(uint8_t* dst, const uint8_t* src, int width, int step);
void HsiToRgbRow(uint8_t* dst, const uint8_t* src, int width, int step);

// One pixel each way, the reference arithmetic the tables are built from (see PxColorConvert.h).
void RgbToHsiPixel(int b, int g, int r, uint8_t hsi[3]);
void HsiToRgbPixel(int i, int s, int h, uint8_t bgr[3]);

}  // namespace detail
}  // namespace px
