// CPxBKCorrection: shading (flat-field) correction of uneven illumination.
//
// Every source pixel is multiplied by the ratio between the mean level of a background image
// (an empty, evenly lit scene taken through the same optics) and the background pixel at the
// same place: D = level / B(x, y) x S(x, y), in single precision, 255 above 255, else truncated.
// Colour pixels use the one level for each of their bytes and their own background byte.
//
// Formats: 8-bit grey (PXDF_8U) and three-byte colour (PXDF_8U_C3) sources, with a background
// of the source's format. Area of interest: the base's spans; pixels of the AOI rectangle
// outside the area, or outside the background, are copied from the source; pixels outside the
// rectangle are not written. Source and destination may be one image (each pixel is read
// before it is written, and only by itself). Threads: rows are shared out with px::ParallelRows
// (no progress is reported); every pixel depends on its own inputs only, so the bytes do not
// depend on the thread count.
#pragma once

#include <cstdint>

#include "pxvision/frame/PxIPBase.h"
#include "pxvision/platform/PxExport.h"

class PX_API CPxBKCorrection : public CPxIPBase {
public:
    CPxBKCorrection() = default;
    // The base's bindings (PxIPBase.h).
    CPxBKCorrection(CPxImage& image, int inPlace) : CPxIPBase(image, inPlace) {}
    CPxBKCorrection(CPxImage& dst, CPxImage& src) : CPxIPBase(dst, src) {}
    // The base and the levels are copied; the background pointer is shared, not copied.
    CPxBKCorrection(const CPxBKCorrection& other) = default;
    CPxBKCorrection& operator=(const CPxBKCorrection& other) = default;
    ~CPxBKCorrection() override = default;

    // Stores the background (not owned; it must outlive the corrections that use it) and takes
    // its mean level by GetMean.
    void SetBKImage(CPxImage* background) {
        m_pBKImage = background;
        GetMean(background);
    }
    CPxImage* GetBKImage() const { return m_pBKImage; }
    // The level the corrections multiply by (the background's mean).
    float GetTargetLevel() const { return m_fTarget; }

    // Corrects the base's area of interest of the source into the destination. 0, with nothing
    // written, when no source or destination is bound, they differ in bit count, the source is
    // neither PXDF_8U nor PXDF_8U_C3, or the background is missing or not of the source's
    // format. A background byte of 0 gives 255 for a positive source byte and 0 for 0.
    // Returns 1.
    int ShadingCorrect();

protected:
    // The level of a background: for PXDF_8U the mean of all its bytes (summed exactly in 64
    // bits, divided in double precision, stored as float); for PXDF_8U_C3 the mean of its red
    // bytes (byte 2 of each pixel), stored in all three levels. The whole image counts, not an
    // area of interest. 0 with the levels unchanged for null, an image without pixels or any
    // other format; else 1.
    int GetMean(CPxImage* image);

private:
    float m_fTarget = 0.0f;
    float m_fSecond = 0.0f;
    float m_fThird = 0.0f;
    int32_t m_nReserved = 0;
    CPxImage* m_pBKImage = nullptr;
};
