// CPxImageTransform: a channel-based resizer with bilinear interpolation.
//
// The transform keeps a working copy of its source, so the source itself may be the target.
// Resize resamples every channel of the working copy on its own into the (re-created)
// destination, with the result a split into channel images (CPxImageUtil::SplitChannel), one
// resampling per channel pair and a merge would give; the interleaved rows are resampled in
// place of the channel images, which saves copying the image twice. The resampling time is
// shown to the user through the message box
// (AfxMessageBox, "Resize : %f" with the seconds); install a message sink to capture or silence
// it.
//
// Bilinear sampling for an output of w x h from the rectangle (l, t, r, b): stepX = (r - l) / w
// and stepY = (b - t) / h in single precision; the row position starts at t and grows by stepY
// per output row, the column position starts at l and grows by stepX per output pixel (sums in
// single precision). With x0 = trunc(x), x1 = min(x0 + 1, r - 1), y0 = trunc(y), y1 = min(y0 +
// 1, b - 1), fx = x - floor(x), fy = y - floor(y): upper = (p(x1, y0) - p(x0, y0)) fx + p(x0,
// y0), lower likewise on row y1, result = trunc(upper + fy (lower - upper)) (float samples are
// not truncated). 8- and 16-bit samples are interpolated in single precision, 32-bit integer and
// 64-bit float samples in double precision.
#pragma once

#include "pxvision/image/PxImage.h"
#include "pxvision/platform/PxArray.h"
#include "pxvision/platform/PxExport.h"
#include "pxvision/platform/PxGeometry.h"

class PX_API CPxImageTransform {
public:
    // No images, empty channel lists.
    CPxImageTransform();
    // Frees the channel images.
    ~CPxImageTransform();
    // The channel lists own their images and the pointers refer to the caller's images.
    CPxImageTransform(const CPxImageTransform&) = delete;
    CPxImageTransform& operator=(const CPxImageTransform&) = delete;

    // Source := image, margins := 0, working copy := a copy of the image (empty for null).
    void SetImage(CPxImage* image);
    // Destination := image, or the source when null.
    void SetDstImage(CPxImage* image);

    // Bilinear resize of rect of the working copy to size into target (the source when null),
    // re-created with the working copy's model. A rectangle with top = bottom stands for the
    // whole image (within the margins). 0 (target unchanged) without a source, for a rectangle
    // without height or width or not inside the image, a size that is not positive, or a sample
    // type without interpolation (the packed 24-, 48- and 64-bit integer models); else 1.
    int Resize(CSize size, CRect rect, CPxImage* target = nullptr);
    // Resize of the whole image to (factor x width, factor x height), both truncated.
    int Resize(double factor, CPxImage* target = nullptr);
    // target (the source when null) := the working copy turned by a right angle
    // (CPxImageUtil::Rotate(CPxImage&, int)).
    int Rotate(int degrees, CPxImage* target = nullptr);
    // target (the source when null) := the working copy with its 8-bit grey, or blue, green and
    // red, samples replaced by 255 minus their value, over its area of interest. 0 for other
    // models.
    int Invert(CPxImage* target = nullptr);

    // The i-th channel image of the last split; CInvalidArgException for an index outside the
    // list.
    CPxImage* GetSrcChannel(int i) { return static_cast<CPxImage*>(m_SrcChannels.GetAt(i)); }
    CPxImage* GetDstChannel(int i) { return static_cast<CPxImage*>(m_DstChannels.GetAt(i)); }
    int GetChannelCount() const { return m_nChannel; }

protected:
    // Frees the channel lists; channel count and bytes from the working copy; splits the working
    // copy into the source list and the destination into the destination list.
    void InitChannel();
    // MergeChannel of the list into the image.
    int ChannelToImage(CPxImage* image, CPtrArray* list);
    // Deletes the channel images of both lists and empties them.
    void CleanChannel();
    // Bilinear resampling of one channel: destination rows, source rows, output size, source
    // rectangle. 8-bit, 16-bit, 32-bit unsigned integer and 32-bit float samples. 1.
    int _Resize8(unsigned char** dst, unsigned char** src, CSize size, CRect rect);
    int _Resize16(unsigned char** dst, unsigned char** src, CSize size, CRect rect);
    int _Resize32(unsigned char** dst, unsigned char** src, CSize size, CRect rect);
    int _Resize32f(unsigned char** dst, unsigned char** src, CSize size, CRect rect);

    CPxImage* m_pSrcImage;  // not owned
    CPxImage* m_pDstImage;  // not owned
    CPxImage m_WorkImage;   // copy of the source
    int32_t m_nMarginX;
    int32_t m_nMarginY;
    int32_t m_nChannel;
    int32_t m_nChannelByte;
    CPtrArray m_SrcChannels;  // owned CPxImage*
    CPtrArray m_DstChannels;  // owned CPxImage*
};
