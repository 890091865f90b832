// Colour-space conversions between whole images (grey, RGB, RGBA, palette index, HSI, 8 and 16
// bits), their row-level kernels, MakeRGBA and the RGBA overlay.
//
// Image-level conversions take (destination, source). Each accepts a fixed set of source
// models (the table below); for any other source, or a source that is not created, it returns
// 0 and leaves the destination untouched. Otherwise it (re)creates the destination through the
// destination's virtual Create(model, source width, source height, source image info) - so the
// destination keeps its class, needs no creation beforehand, is not cleared, and takes the
// source's area of interest - converts every pixel and returns 1. Destination and source may
// be the same image (the source is then copied first).
//
//   function      sources     destination  per pixel
//   RGBtoRGBA     130, 400    140          blue, green, red copied; alpha 0
//   RGBA2RGB      140, 500    130          blue, green, red copied
//   RGBtoG        130, 400    110          (117 B + 601 G + 306 R) >> 10
//   RGBAtoG       140, 500    110          as RGBtoG on the first three bytes
//   GtoRGB        110         130          B = G = R = grey
//   GtoRGBA       110         140          B = G = R = grey; the fourth byte is not written
//   Index2RGBA    101, 110    140          the palette entry (blue, green, red, reserved)
//   RGBtoHSI      130, 400    111          intensity, saturation, hue (see below)
//   RGBA2HSIA     140, 500    151          HSI of the first three bytes; fourth not written
//   HSItoRGB      111         130          RGB of the pixel (see below)
//   HSIA2RGBA     151         140          RGB of the first three bytes; fourth not written
//
// The 8/16-bit pair does not re-create the destination: it must already be a created image of
// the target model at least as large as the source (0 otherwise, nothing written).
//   G8toG16       110 -> 300   value zero-extended
//   G16toG8       300 -> 110   scale 0: min(v, 255); scale non-zero: v x 255 / M (integer
//                               division, limited to 255), M the source's maximum over its area
//                               of interest (CPxWImage::GetMax); with M = 0 every non-zero value
//                               gives 255 and 0 gives 0.
//
// HSI arithmetic (bytes B, G, R; I, S, H):
//   RGB -> HSI: sum = R + G + B, min = the smallest. I = (int)(sum x 0.33333334f + 0.5f).
//     R = G = B: S = 0, H = 0. Otherwise, in 32-bit floats, S = (int)((1 - (3 / sum) x min) x
//     255 + 0.5); in doubles, x = (R - 0.5 G - 0.5 B) / sqrt((R - G)^2 + (R - B)(G - B)),
//     limited to -1 .. 1, theta = acos x, theta := 2 pi - theta when B > G, and
//     H = (int)(theta x f) with f = 255 / (2 pi) rounded to a 32-bit float.
//   HSI -> RGB, in 32-bit floats: s = S x 0.003921569f, theta = H x float(2 pi / 255). s = 0:
//     R = G = B = I. Otherwise k = (1 - s) x 1/3 and f(phi) = (s x cos phi / cos(pi/3 - phi) +
//     1) x 1/3 (1/3 = 0.33333334f, cos of the float angle rounded to float, the angles
//     2pi/3, 4pi/3, pi/3 as floats): theta <= 2pi/3: b = k, r = f(theta), g = 1 - (r + b);
//     theta <= 4pi/3: r = k, g = f(theta - 2pi/3), b = 1 - (r + g); else g = k,
//     b = f(theta - 4pi/3), r = 1 - (g + b). Each channel = (int)(c x I x 3 + 0.5), 255 when
//     that reaches 255 (0 below 0).
// The kernels compute these exactly through tables built once (hue by the differences R - G
// and R - B, the three HSI -> RGB factors by (S, H)).
#pragma once

#include "pxvision/image/PxImage.h"
#include "pxvision/platform/PxExport.h"
#include "pxvision/platform/PxGeometry.h"

// --- Image-level conversions (destination, source); see the table above.
PX_API int RGBtoRGBA(CPxImage& dst, const CPxImage& src);
PX_API int RGBA2RGB(CPxImage& dst, const CPxImage& src);
PX_API int RGBtoG(CPxImage& dst, const CPxImage& src);
PX_API int RGBAtoG(CPxImage& dst, const CPxImage& src);
PX_API int GtoRGB(CPxImage& dst, const CPxImage& src);
PX_API int GtoRGBA(CPxImage& dst, const CPxImage& src);
PX_API int Index2RGBA(CPxImage& dst, const CPxImage& src);
PX_API int G8toG16(CPxImage& dst, const CPxImage& src);
PX_API int G16toG8(CPxImage& dst, const CPxImage& src, int scale);
PX_API int RGBtoHSI(CPxImage& dst, const CPxImage& src);
PX_API int RGBA2HSIA(CPxImage& dst, const CPxImage& src);
PX_API int HSItoRGB(CPxImage& dst, const CPxImage& src);
PX_API int HSIA2RGBA(CPxImage& dst, const CPxImage& src);

// An RGBA version of any image that has one: 101 -> Index2RGBA, 110 -> GtoRGBA, 130 ->
// RGBtoRGBA, 140 and 500 -> a copy of the source (dst = src), 151 -> HSIA2RGBA. Returns 0 for
// every other model (destination untouched) and 1 otherwise.
PX_API int MakeRGBA(CPxImage& dst, const CPxImage& src);

// --- Row-level kernels over row pointer tables (destination rows, source rows, width, height,
// bytes per pixel). They trust the tables: every row must hold width pixels of the given step.
// All return 1, except for a step below 3, which cannot hold the three bytes each pixel reads or
// writes: 0 and nothing written.
//
// One grey byte per destination pixel; bytesPerPixel is the source's step (3 or 4, or more).
PX_API int RGBtoG(unsigned char** dst, const unsigned char* const* src, int width, int height,
                  int bytesPerPixel);
// Three bytes written per destination pixel; bytesPerPixel is the destination's step, so a
// 4-byte destination keeps its fourth byte.
PX_API int GtoRGB(unsigned char** dst, const unsigned char* const* src, int width, int height,
                  int bytesPerPixel);
// Three bytes read and written per pixel; bytesPerPixel is the step of both.
PX_API int RGBtoHSI(unsigned char** dst, const unsigned char* const* src, int width, int height,
                    int bytesPerPixel);
PX_API int HSItoRGB(unsigned char** dst, const unsigned char* const* src, int width, int height,
                    int bytesPerPixel);

// Copies the source rectangle of src (both images model 140, else 0) into dst, row after row,
// starting at the destination rectangle's top-left corner (its other corner is not used). With
// factor exactly 0.5 each of blue, green, red becomes src / 2 + dst / 2 (each halved by integer
// division) and the destination alpha stays; with any other factor the 4-byte pixels are
// copied. Only pixels whose source and destination positions both lie inside their images are
// touched. Returns 1.
PX_API int PXF_Overlay(CPxImage& dst, CRect& dstRect, const CPxImage& src, CRect& srcRect,
                       float factor);
