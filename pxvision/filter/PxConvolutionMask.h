// CPxConvolutionMask: the catalogue of convolution kernels the image filter convolves with.
//
// A kernel is a flat array of width x height 32-bit weights stored row by row. Weight (r, c)
// multiplies the source pixel at (x - width/2 + c, y - height/2 + r) for output (x, y) (integer
// halves: a 2 x 2 kernel covers x-1 .. x, y-1 .. y). With a kernel go a divisor (0: no division)
// and an offset added after the division; how the two are applied is the convolution's business
// (CPxImageFilter::Mask).
//
// Thirty-two built-in kernels are constant tables (PXT_DefinedCMask). GetMask picks the kernel of
// a filter operation at a size and variant (a direction, or the second dimension of the line
// kernels); Gaussian sizes other than 3, 5 and 7 are generated from sigma 2.0. Generated kernels
// are normalised, scaled so that the smallest non-zero weight becomes about 1, and rounded half
// away from zero; a kernel whose weights or weight sum do not fit 32 bits is refused, so every
// kernel handed out can be summed exactly in 64 bits by the convolution.
//
// Everything static is pure and may run on any thread. An instance only owns a list of kernels
// (allocated with array new); the list is not locked.
#pragma once

#include <cstdint>

#include "pxvision/platform/PxArray.h"
#include "pxvision/platform/PxExport.h"
#include "pxvision/platform/PxTypes.h"

// The image filter's operations (CPxImageFilter::Filter). 10150 and 10151 are known to the
// dispatcher but run nothing.
enum PXT_ImageProcessor : int32_t {
    PXIP_BRIGHTNESS = 10117,
    PXIP_CONTRAST = 10118,
    PXIP_BRIGHT_CONTRAST = 10119,
    PXIP_MAX = 10143,
    PXIP_MIN = 10144,
    PXIP_MEAN = 10145,
    PXIP_MEDIAN = 10146,
    PXIP_VARIANCE_S = 10148,
    PXIP_VARIANCE = 10149,
    PXIP_DIFF = 10152,
    PXIP_DIFF_MAX = 10153,
    PXIP_GAUSS = 10159,
    PXIP_LAPLACE = 10160,
    PXIP_LOG = 10161,
    PXIP_SMOOTH = 10162,
    PXIP_SHARPEN = 10163,
    PXIP_EMBOSS = 10164,
    PXIP_HIGHPASS = 10165,
    PXIP_HIGHPASS_NEG = 10166,
    PXIP_ROBERTS = 10167,
    PXIP_PREWITT = 10168,
    PXIP_SOBEL = 10169,
    PXIP_KIRSCH = 10170,
    PXIP_COMPASS = 10171,
    PXIP_EDGE_MISC = 10172,
    PXIP_MASK_10173 = 10173,
};

// The built-in kernels, in table order.
enum PXT_DefinedCMask : int32_t {
    PXDM_GAUSS3 = 0,
    PXDM_GAUSS5,
    PXDM_GAUSS7,
    PXDM_LAPLACE3,
    PXDM_LAPLACE5,
    PXDM_LOG7,
    PXDM_LOG13,
    PXDM_SMOOTH3,
    PXDM_SHARPEN3,
    PXDM_EMBOSS3,
    PXDM_HIGHPASS3,
    PXDM_HIGHPASS5,
    PXDM_HIGHPASS3_NEG,
    PXDM_HIGHPASS5_NEG,
    PXDM_ROBERTS_D1,
    PXDM_ROBERTS_D2,
    PXDM_PREWITT_X,
    PXDM_PREWITT_Y,
    PXDM_PREWITT_D1,
    PXDM_PREWITT_D2,
    PXDM_SOBEL_X,
    PXDM_SOBEL_Y,
    PXDM_SOBEL_D1,
    PXDM_SOBEL_D2,
    PXDM_KIRSCH_X,
    PXDM_KIRSCH_Y,
    PXDM_COMPASS_X,
    PXDM_COMPASS_Y,
    PXDM_CHECKER2,
    PXDM_DIAG3,
    PXDM_LINE_3X7,
    PXDM_LINE_7X3,
};

class PX_API CPxConvolutionMask {
public:
    // The largest kernel side GetMask generates: n * n must fit a 32-bit count.
    static constexpr unsigned kMaxGeneratedSize = 46340;

    CPxConvolutionMask();
    // Frees the list and every kernel still in it.
    ~CPxConvolutionMask();
    // One owner per kernel list: not copyable.
    CPxConvolutionMask(const CPxConvolutionMask&) = delete;
    CPxConvolutionMask& operator=(const CPxConvolutionMask&) = delete;

    // The built-in kernel `mask`: kernel points at the constant table (not to be freed), with
    // its divisor, offset, width and height; 1. For a value outside 0 .. 31: 0, outputs untouched.
    static int GetDefinedMask(PXT_DefinedCMask mask, int*& kernel, int& divisor, int& offset,
                              int& width, int& height);
    // The kernel of a mask operation at `size` (0: the default size) and `variant`. owned is set
    // to 0 first and to 1 when the kernel was generated (the caller array-deletes it then).
    // 1 when a kernel was chosen; 0 for a combination without kernel, or a generated kernel that
    // cannot be made (size above kMaxGeneratedSize, weights or sum beyond 32 bits).
    static int GetMask(PXT_ImageProcessor op, int*& kernel, int& divisor, int& offset, int& width,
                       int& height, int& owned, unsigned int size, LONG variant);

    // 1 / (2 pi sigma^2) * exp(-r^2 / (2 sigma^2)), r^2 = (x - cx)^2 + (y - cy)^2.
    static float Gauss(float x, float y, float cx, float cy, float sigma);
    // 1 / (pi sigma^4) * (1 - r^2 / (2 sigma^2)) * exp(-r^2 / (2 sigma^2)): positive at the centre.
    static float LoG(float x, float y, float cx, float cy, float sigma);

    // Integer kernels of width x height sampled from Gauss / LoG around (width/2, height/2),
    // normalised by their sum, scaled by ceil(1 / m) with m the smallest non-zero absolute weight
    // and rounded half away from zero; divisor := the sum of the integer weights. The kernel is
    // allocated with array new for the caller; 1. Refused with 0 (nothing allocated) for sizes
    // below 1, more than 2^31 weights, a sigma that gives no finite weights, a weight sum of 0,
    // or weights or a divisor beyond 32 bits. Weights that are exactly 0 stay 0.
    static int GetGaussKernel(int*& kernel, int& divisor, int width, int height, float sigma);
    static int GetLoGKernel(int*& kernel, int& divisor, int width, int height, float sigma);

    // Array-deletes the kernel at index and removes it; a bad index raises CInvalidArgException.
    void CleanKernel(int index);
    // Array-deletes every kernel and empties the list.
    void CleanAllKernel();
    int GetKernelCount() const { return m_Kernels.GetSize(); }

protected:
    // Appends a kernel allocated with array new of int; the list owns it from now on.
    void AddKernel(void* kernel);
    void Clean() { CleanAllKernel(); }

private:
    CPtrArray m_Kernels;
};
