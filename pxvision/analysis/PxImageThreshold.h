// CPxImageThreshold: turns an image of any colour model into an 8-bit binary image (255
// object, 0 background) or into a masked copy of itself, from an 8-bit grey version of it.
//
// Thresholds are a grey band [low, high] or found automatically from the histogram's best bin
// (the valley between the two main peaks), globally or per tile of a parts x parts grid so
// that uneven lighting is followed: each tile's own best bin, limited to the global search's
// two peaks. The band operations honour the source's area of interest (rectangle and mask);
// the tiled threshold cuts the area's rectangle and writes every pixel of each tile.
//
// The grey image is the source itself when it is 8-bit grey (model 110): InvertImage and
// EraseBorder then change the caller's image. Otherwise it is a converted copy owned by this
// object, carrying the source's area of interest. A copy of a thresholder owns a copy of an
// owned grey image, so each object frees only its own.
//
// Threads: the band threshold shares its rows out over the worker pool (px::ParallelRows; the
// same bytes and count on any number of threads); the rest runs on the calling thread. One
// thread drives an object at a time.
//
// Destinations: an uncreated destination is created at the grey image's size; a created one
// must be an 8-bit image at least that large, or the call is refused with 0 and nothing is
// written. Operations without a bound source answer 0.
#pragma once

#include <cstdint>

#include "pxvision/image/PxAOISpans.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/platform/PxExport.h"
#include "pxvision/platform/PxGeometry.h"

class PX_API CPxImageThreshold {
public:
    // Nothing bound.
    CPxImageThreshold();
    explicit CPxImageThreshold(CPxImage* image);
    CPxImageThreshold(const CPxImageThreshold& other);
    CPxImageThreshold& operator=(const CPxImageThreshold& other);
    virtual ~CPxImageThreshold();

    // Binds the image (null unbinds): grey image (the image itself for model 110, else an
    // owned conversion), its area of interest as rectangle and mask, white count 0. Returns 1,
    // or 0 when the image cannot be converted to grey (then nothing is bound).
    int SetImage(CPxImage* image);

    // Band threshold over the area of interest: low <= v <= high -> 255 (counted), other
    // pixels 0 with clearOutside, else left as they were; pixels outside the area untouched.
    // 1; 0 when refused (see above).
    int GetBinaryImage(CPxBImage& dst, int low, int high, int clearOutside);
    int GetBinaryImage(CPxBImage& dst, int low, int clearOutside) {
        return GetBinaryImage(dst, low, 255, clearOutside);
    }
    // The automatic threshold of the whole area: GetPartialBinaryImage(dst, 1).
    int GetBinaryImage(CPxBImage& dst) { return GetPartialBinaryImage(dst, 1); }
    // Tiled automatic threshold: every pixel of each of the parts x parts tiles of the area's
    // rectangle becomes 255 (counted) when its grey value is at least the tile's best bin,
    // else 0. 1; 0 when the area's histogram has no best bin, parts < 1, or refused.
    int GetPartialBinaryImage(CPxBImage& dst, int parts);
    // dst := a copy of the source; then every pixel of the area's rectangle outside the mask or
    // outside the band [low, high] has all its bytes set to 0. 1; 0 without a source.
    int GetThresholdImage(CPxImage& dst, int low, int high);
    int GetThresholdImage(CPxImage& dst, int low) { return GetThresholdImage(dst, low, 255); }

    int GetWhitePixelCount() const { return m_nWhiteCount; }
    // White count / (grey width x height); 0 for a grey image without rows.
    double GetWhitePercent() const;
    // Every grey pixel v := 255 - v (in place). 1; 0 without a source.
    int InvertImage();
    // Sets to 0 the k outermost columns at both sides and rows at top and bottom of the grey
    // image (at most the whole image; nothing for k <= 0). 1; 0 without a source.
    int EraseBorder(int k);

    CPxImage* GetImage() const { return m_pSource; }
    CPxImage* GetGrayImage() const { return m_pGray; }
    const CRect& GetAOIRect() const { return m_AOIRect; }

protected:
    // Pointers null, not owning, count 0.
    void OnConstructed();
    // Deletes an owned grey image; pointer null, not owning.
    void Clean();
    // Builds the owned grey copy of the source (model 110, the source's area of interest).
    // 1, or 0 when the source's model cannot be converted.
    int CreateGrayImage();

private:
    // Creates an uncreated dst at the grey image's size (cleared; withArea: with the grey
    // image's area of interest); 0 for a created dst that is not 8-bit or smaller than the grey
    // image.
    int prepareBinary(CPxBImage& dst, bool withArea) const;

    CPxImage* m_pSource;
    CPxImage* m_pGray;
    CRect m_AOIRect;
    CPxBImage m_AOIMask;
    px::AOISpans m_spans;  // the area's spans, taken with the mask
    int32_t m_bOwnGray;
    int32_t m_nWhiteCount;
};
