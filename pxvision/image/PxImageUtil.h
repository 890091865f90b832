// CPxImageUtil: whole-image operations that are not filters - block copies, canvas arrangement,
// border extension, channel split and merge, colour-model change, inversion, rotation by right
// angles and by any angle, nearest-neighbour resizing and per-channel histograms.
//
// The static operations take every image as an argument. The others work on the image bound to
// the utility (SetImage or the constructor; never owned) and write into a destination passed by
// the caller; without a bound image they return 0. Destinations are (re)created through their
// virtual Create overloads, so a typed destination keeps its class. A destination may be the
// bound image itself: the operation then reads from a copy taken first.
//
// Rectangles and points given to the copies are clipped: only pixels whose source and
// destination positions both lie inside their images are read or written.
#pragma once

#include "pxvision/image/PxColorModel.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/platform/PxArray.h"
#include "pxvision/platform/PxExport.h"
#include "pxvision/platform/PxGeometry.h"
#include "pxvision/platform/PxTypes.h"

namespace px {

// The background colour (0x00BBGGRR) a default-constructed CPxImageUtil starts with: black. It is
// what EraseBorder writes, so by default an erased border reads as zero in every model, which is
// what the labelling and measuring operators that follow usually expect of a border.
constexpr DWORD kDefaultBackgroundColor = 0x00000000;

}  // namespace px

class PX_API CPxImageUtil {
public:
    // No bound image; background px::kDefaultBackgroundColor.
    CPxImageUtil();
    // Binds image; background px::kDefaultBackgroundColor.
    explicit CPxImageUtil(CPxImage* image);
    // Copies the binding and the background colour.
    CPxImageUtil(const CPxImageUtil& other) = default;
    CPxImageUtil& operator=(const CPxImageUtil& other) = default;
    virtual ~CPxImageUtil();

    void SetImage(CPxImage* image) { m_pImage = image; }
    CPxImage* GetImage() const { return m_pImage; }
    // Background colour 0x00BBGGRR (red in the low byte).
    void SetBKColor(DWORD color) { m_nBKColor = color; }
    DWORD GetBKColor() const { return m_nBKColor; }

    // --- Static copies and layout

    // 0 when either image is not created or their models differ. Otherwise copies the pixels
    // of rect from origin into target at the same coordinates; 1.
    static int CopyImage(CPxImage& target, const CPxImage& origin, const CRect& rect);
    // Copies rows rect.top .. rect.bottom - 1, columns rect.left .. rect.right - 1 of origin into
    // target with the rectangle's top-left corner at point. 0 when either image is not created
    // or their pixel sizes differ; else 1.
    static int CopyImage(CPxImage& target, const CPxImage& origin, CPoint point, CRect rect);
    // Re-creates target with origin's model and the given size, cleared, then copies the block
    // of origin that starts at originPt into target at targetPt, as large as fits in both. 0
    // (target unchanged) when origin is not created or is target; else 1.
    static int Arrange(CPxImage& target, const CPxImage& origin, CSize size, CPoint targetPt,
                       CPoint originPt);
    // Empties list (without deleting what it held) and appends, for each channel c of image, a
    // new image of model PXF_GetColorModel(channel bits) (8 -> 110, 16 -> 300, 32 -> 140 ...) of
    // the image's size holding channel c's bytes of every pixel. The caller owns the new images
    // (RemoveChannel frees them). 1; 0 with the list empty when the channel size has no model.
    static int SplitChannel(CPtrArray& list, const CPxImage& image);
    // Re-creates target with model PXF_GetColorModel(n x bit count of the first image) and the
    // first image's size; byte k x (channel bytes) .. of each target pixel comes from image k.
    // An empty list raises CInvalidArgException. 0 (target unchanged) when an entry is null or
    // not created, the images differ in size or pixel size, or n channels have no model; else 1.
    // target may be one of the list's images.
    static int MergeChannel(CPxImage& target, CPtrArray& list);
    // Deletes every CPxImage of the list and empties it; 1.
    static int RemoveChannel(CPtrArray& list);
    // Deletes every CPxHistogram of the list (as made by GetHistogram) and empties it; 1.
    static int RemoveHistogram(CPtrArray& list);
    // Converts origin into target of the given model:
    //   origin 110 -> 110 copy, 130 GtoRGB, 140 GtoRGBA (alpha 0), 300 G8toG16;
    //   origin 130 -> 110 RGBtoG, 130 copy, 140 RGBtoRGBA;
    //   origin 140 -> 110 RGBAtoG, 130 RGBA2RGB, 140 copy;
    //   origin 300 -> 110 G16toG8 scaled by the maximum, 300 copy.
    // Every other pair, and an origin that is not created, gives 0 with target unchanged.
    // target and origin may be the same image.
    static int ChangeCM(CPxImage& target, PXT_ColorModel model, const CPxImage& origin);

    // --- Operations on the bound image

    int ChangeCM(CPxImage& target, PXT_ColorModel model);
    int SplitChannel(CPtrArray& list);
    int MergeChannel(CPtrArray& list);
    // Rotation by a right angle, clockwise as seen on screen. target := a copy of the bound
    // image, then 90: target (x, y) := bound (y, H - 1 - x); 180: (W - 1 - x, H - 1 - y); 270:
    // (W - 1 - y, x); 1. Any other value: 0 with target holding the plain copy. A square image
    // keeps its area of interest unrotated (the copy's); a W x H image that is not square gives
    // an H x W target with the whole image as its area for 90 and 270.
    int Rotate(CPxImage& target, int degrees);
    // Rotation by any angle, clockwise as seen on screen, about the image centre, nearest
    // neighbour. target becomes large enough for the turned picture (cleared outside it) and
    // its area of interest is exactly the turned picture. 0 exactly gives a plain copy. 0 for a
    // non-finite angle; else 1.
    int Rotate(CPxImage& target, float degrees);
    // Nearest-neighbour resampling of rect of the bound image to size; a rectangle with top =
    // bottom stands for the whole image. Source columns and rows come from px::NearestIndexMap,
    // as in CPxImage::SetImage (shrinking rounds a stepped float position, enlarging maps pixel
    // centres onto pixel centres). 0 (target unchanged) when the rectangle is empty or does not
    // lie inside the image, or the size is not positive; else 1.
    int Resize(CPxImage& target, CSize size, CRect rect);
    // Resize to (f x width, f x height), both truncated, f = PXF_GetZoomFactor(level).
    int Resize(CPxImage& target, PXT_ZoomLevel level);
    // target := the bound W x H image extended by bx columns left and right and by rows top and
    // bottom, carrying the bound image's area of interest: top margin rows 0 .. by - 1 repeat
    // bound rows 0 .. by - 1, the bottom margin repeats rows H - by .. H - 1, the left and right
    // margins columns 0 .. bx - 1 and W - bx .. W - 1, each corner block the corner pixel on its
    // side. 0 (target unchanged) for a negative margin or one larger than the image; else 1.
    int GetDeltaImage(CPxImage& target, int bx, int by);
    // Over the bound image's area of interest: model 110 writes 255 - pixel into target, which
    // must be a created 8-bit image at least as large; models 130 and 140 replace the blue,
    // green and red bytes of the bound image itself by 255 minus their value (target not
    // used). Publishes row progress on the bound image and honours its stop request. 1; 0 for
    // other models or an unusable target, and when stopped (the rows done stay inverted).
    int Invert(CPxImage& target);
    // Overwrites the n outermost rows and columns on every side of the bound image with the
    // background colour: 110 its luma (306 R + 601 G + 117 B) >> 10, 300 that luma x 257, 130
    // and 140 blue, green, red (alpha 255); zero bytes in other models. n <= 0 changes nothing.
    // 1.
    int EraseBorder(int n);
    // Empties list and appends one new CPxHistogram per channel of the bound image, counted
    // over the bound image's area of interest. With withGrey set, one more histogram of the
    // image changed to model 110 is inserted at position 0 (0 with the list empty when that
    // change is refused). The caller owns the histograms (RemoveHistogram). 1.
    int GetHistogram(CPtrArray& list, int withGrey);

protected:
    CPxImage* m_pImage;  // bound image, not owned
    DWORD m_nBKColor;    // 0x00BBGGRR
};
