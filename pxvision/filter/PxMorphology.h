// CPxIPMorphology: grey-level and colour erosion and dilation with a square structuring
// element, opening and closing built from them, and Zhang-Suen thinning of binary 8-bit images.
//
// It reads the processing base's source S and writes its destination D (CPxIPBase). The
// structuring element of size n is the full n x n square with offsets -floor(n/2) .. n-1-floor(n/2)
// in x and y (3: -1 .. 1; 4: -2 .. 1); neighbours outside the image are clamped to the nearest
// edge pixel.
//
// Erode / Dilate
//   The minimum (erosion) or maximum (dilation) of the samples under the element, written into
//   D at every pixel of the area of interest; D's other pixels keep their content.
//     - 8-bit grey (PXCM_GRAY8): of the bytes;
//     - 24- and 32-bit colour (PXCM_RGB24, PXCM_RGBA32): of each of the bytes blue, green and
//       red separately, so the result need not be a colour present in the window (a pure red
//       and a pure blue neighbour dilate to magenta); a four-byte pixel keeps the source
//       pixel's fourth byte, as the image filter's per-channel operations do;
//     - every other colour model (also other models with the same bytes per pixel, such as the
//       HSI models): nothing is processed, the completion mark is written and the result is 1.
//   Refused with 0 before any row: no created source or destination, a destination smaller
//   than the source or with other bytes per pixel, n < 1 or n > 46340 (n * n beyond 32 bits).
//   Progress on S: the row total (the AOI rectangle's height) is published, the row position is
//   set before each row, the stop request (not cleared here) ends the loop between rows, the
//   rows done so far are in D, and at the end, also when stopped or skipped, the row position
//   := the AOI rectangle's height (the completion mark); result 1.
//   Algorithm: separable passes, a column pass by van Herk / Gil-Werman (direct up to six
//   rows) then a row pass by doubling windows (about log2 n vector passes), so the cost hardly
//   grows with n; rows on the worker pool; same bytes with any thread count.
//   In place (SetSingleImage, S and D one image): the rows run in order and later pixels see
//   the results already written, exactly as in a plain pixel-by-pixel loop (computed as the
//   running extremum that loop amounts to, on the calling thread; its column extrema cost one
//   operation per window row and sample, so that case grows with n).
//
// Open / Close
//   Opening is erosion then dilation, closing dilation then erosion, with the same n, through a
//   temporary operator and a temporary image of S's model and size, created cleared:
//     1. the first step reads S inside this operator's area of interest and writes the
//        temporary image (S's progress as for Erode; its result 0 ends the call with 0);
//     2. the second step reads the temporary image, whose area is the whole image, and writes
//        every pixel of D (its progress goes to the temporary image). Outside S's area the
//        temporary image still holds 0 there, so D receives the second step's result on that
//        zeroed surround: this zeroed surround is part of the contract, not an accident.
//   When S's stop request is set as the first step ends, the second step is not run (D is left
//   as it was) and the result is 1. This object's bindings are not changed. S and D may be one
//   image (the steps read the temporary image, never D).
//
// Thining_ZhangSuen / Thining
//   Zhang-Suen thinning of an 8-bit grey source (else 0): D := a copy of S (when they differ),
//   then in place on D: the one-pixel border of the image is set to 0 where the AOI rectangle
//   touches it, and inside the rest of the AOI rectangle foreground (non-zero) pixels are
//   deleted by the two alternating sub-passes until the first sub-pass deletes nothing (it
//   stops then even if the second would delete pixels). The AOI mask is not consulted, the
//   progress fields are not written, surviving pixels keep their byte values; an empty AOI
//   rectangle leaves the copy as it is. Result 1.
//
// Threads: one thread drives an object at a time; Erode and Dilate share rows out over the
// worker pool (px::SetThreadCount), everything else runs on the calling thread.
#pragma once

#include "pxvision/frame/PxIPBase.h"
#include "pxvision/platform/PxExport.h"

class PX_API CPxIPMorphology : public CPxIPBase {
public:
    // As the base constructors: nothing bound; SetImage(image, inPlace); SetImage(dst, src).
    CPxIPMorphology();
    CPxIPMorphology(CPxImage& image, int inPlace);
    CPxIPMorphology(CPxImage& dst, CPxImage& src);
    // The base's copy and assignment (the copy gets its own private images).
    CPxIPMorphology(const CPxIPMorphology& other);
    CPxIPMorphology& operator=(const CPxIPMorphology& other) = default;
    ~CPxIPMorphology() override = default;

    // Minimum over the element (see the header comment). 1 on completion, 0 when refused.
    int Erode(int size);
    // Maximum over the element.
    int Dilate(int size);
    // Erosion then dilation; 0 when the first step returns 0 (or the temporary image cannot
    // be made), else the second step's result.
    int Open(int size);
    // Dilation then erosion; as Open.
    int Close(int size);
    // Zhang-Suen thinning; 0 for a source that is not 8-bit grey (or no destination).
    int Thining_ZhangSuen();
    // The same as Thining_ZhangSuen.
    int Thining();

    // The largest accepted element size: n * n still fits a 32-bit signed integer.
    static constexpr int kMaxSize = 46340;

private:
    // 1 when an erosion or dilation of this size cannot run: no created source or destination,
    // a destination smaller than the source or with other bytes per pixel, a bad size.
    int refuses(int size) const;
    // Erosion (dilate false) or dilation of S into D over the given area with S's progress.
    int morph(int size, bool dilate, const px::AOISpans& spans, int32_t mark);
    // Open (erodeFirst) or Close through a temporary operator and image.
    int openClose(int size, bool erodeFirst);
};
