// The built-in kernel tables, the operation -> kernel selection and the kernel generators.
#include "pxvision/filter/PxConvolutionMask.h"

#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace {

// Rows are listed top to bottom; each kernel is width x height, row by row.
int kGauss3[] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
// The weights add up to 52, the divisor kDefined pairs with this kernel, so a flat area keeps its
// value after the division. Changing a weight means changing that divisor too; the same holds for
// kGauss7 (140), kSmooth3 (8 + 8 = 16) and kSharpen3 (15 - 8 = 7).
int kGauss5[] = {0, 1, 2, 1, 0, 1, 3, 4, 3, 1, 2, 4, 8, 4, 2, 1, 3, 4, 3, 1, 0, 1, 2, 1, 0};
int kGauss7[] = {1, 1, 2, 2, 2, 1, 1, 1, 2, 2, 4, 2, 2, 1, 2, 2, 4, 8, 4, 2, 2, 2, 4,
                 8, 16, 8, 4, 2, 2, 2, 4, 8, 4, 2, 2, 1, 2, 2, 4, 2, 2, 1, 1, 1, 2, 2, 2, 1, 1};
// The weights cancel (4 - 4 = 0), so there is no sum to normalise by, and kDefined gives divisor
// 0.
int kLaplace3[] = {0, -1, 0, -1, 4, -1, 0, -1, 0};
int kLaplace5[] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 24,
                   -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
int kLog7[] = {0,  0,  -1, -1, -1, 0,  0,  0,  -2, -3, -3, -3, -2, 0,  -1, -3, 5,
               5,  5,  -3, -1, -1, -3, 5,  16, 5,  -3, -1, -1, -3, 5,  5,  5,  -3,
               -1, 0,  -2, -3, -3, -3, -2, 0,  0,  0,  -1, -1, -1, 0,  0};
// 13 x 13, symmetric about its centre row: rows 7 .. 12 repeat rows 5 .. 0.
int kLog13[] = {
    0,  0,  0,  0,  0,  -1, -1, -1, 0,  0,  0,  0,  0,   //
    0,  0,  0,  -1, -1, -2, -2, -2, -1, -1, 0,  0,  0,   //
    0,  0,  -2, -2, -3, -3, -4, -3, -3, -2, -2, 0,  0,   //
    0,  -1, -2, -3, -3, -3, -2, -3, -3, -3, -2, -1, 0,   //
    0,  -1, -3, -3, -1, 4,  6,  4,  -1, -3, -3, -1, 0,   //
    -1, -2, -3, -3, 4,  14, 19, 14, 4,  -3, -3, -2, -1,  //
    -1, -2, -4, -2, 6,  19, 24, 19, 6,  -2, -4, -2, -1,  //
    -1, -2, -3, -3, 4,  14, 19, 14, 4,  -3, -3, -2, -1,  //
    0,  -1, -3, -3, -1, 4,  6,  4,  -1, -3, -3, -1, 0,   //
    0,  -1, -2, -3, -3, -3, -2, -3, -3, -3, -2, -1, 0,   //
    0,  0,  -2, -2, -3, -3, -4, -3, -3, -2, -2, 0,  0,   //
    0,  0,  0,  -1, -1, -2, -2, -2, -1, -1, 0,  0,  0,   //
    0,  0,  0,  0,  0,  -1, -1, -1, 0,  0,  0,  0,  0,   //
};
int kSmooth3[] = {1, 1, 1, 1, 8, 1, 1, 1, 1};
int kSharpen3[] = {-1, -1, -1, -1, 15, -1, -1, -1, -1};
// The two weights cancel, so a flat area sums to 0; kDefined pairs this kernel with the table's
// only non-zero offset, 127.
int kEmboss3[] = {0, 0, -1, 0, 0, 0, 1, 0, 0};
int kHighpass3[] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
// Positive and negative weights cancel here as well (16 - 16), so the divisor 2 in kDefined only
// scales the response down; it is not the sum of the weights.
int kHighpass5[] = {0,  -1, -1, -1, 0,  -1, -1, 3,  -1, -1, -1, 3, 4,
                    3,  -1, -1, -1, 3,  -1, -1, 0,  -1, -1, -1, 0};
int kHighpass3Neg[] = {1, 1, 1, 1, -8, 1, 1, 1, 1};
int kHighpass5Neg[] = {0, 1, 1, 1, 0, 1, 1, -3, 1, 1, 1, -3, -4,
                       -3, 1, 1, 1, -3, 1, 1, 0, 1, 1, 1, 0};
int kRobertsD1[] = {0, 1, -1, 0};
int kRobertsD2[] = {1, 0, 0, -1};
int kPrewittX[] = {-1, 0, 1, -1, 0, 1, -1, 0, 1};
int kPrewittY[] = {1, 1, 1, 0, 0, 0, -1, -1, -1};
int kPrewittD1[] = {0, 1, 1, -1, 0, 1, -1, -1, 0};
int kPrewittD2[] = {1, 1, 0, 1, 0, -1, 0, -1, -1};
int kSobelX[] = {-1, 0, 1, -2, 0, 2, -1, 0, 1};
int kSobelY[] = {1, 2, 1, 0, 0, 0, -1, -2, -1};
int kSobelD1[] = {0, 1, 2, -1, 0, 1, -2, -1, 0};
int kSobelD2[] = {2, 1, 0, 1, 0, -1, 0, -1, -2};
int kKirschX[] = {-3, -3, 5, -3, 0, 5, -3, -3, 5};
// The positive weights are in the bottom row, while kPrewittY and kSobelY have theirs at the top,
// so the same horizontal edge gives a response of the opposite sign. kCompassY follows this
// kernel.
int kKirschY[] = {-3, -3, -3, -3, 0, -3, 5, 5, 5};
int kCompassX[] = {-1, 1, 1, -1, -2, 1, -1, 1, 1};
int kCompassY[] = {-1, -1, -1, 1, -2, 1, 1, 1, 1};
int kChecker2[] = {1, -1, -1, 1};
int kDiag3[] = {0, 1, 0, 1, 0, -1, 0, -1, 0};
int kLine3x7[] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 0, 0, -3, -3, -3, -2, -2, -2, -1, -1, -1};
// Seven wide and three high, the transpose of kLine3x7. Both hold 21 values, so exchanged
// dimensions in kDefined would still read within bounds but scramble the rows.
int kLine7x3[] = {1, 2, 3, 0, -3, -2, -1, 1, 2, 3, 0, -3, -2, -1, 1, 2, 3, 0, -3, -2, -1};

// The kernel pointer refers to one of the arrays above and does not own it. The arrays are
// writable and shared, so a write through the pointer changes the kernel for every later user.
struct DefinedMask {
    int* kernel;
    int width, height, divisor, offset;
};

// Indexed by PXT_DefinedCMask.
const DefinedMask kDefined[] = {
    {kGauss3, 3, 3, 16, 0},        {kGauss5, 5, 5, 52, 0},      {kGauss7, 7, 7, 140, 0},
    {kLaplace3, 3, 3, 0, 0},       {kLaplace5, 5, 5, 0, 0},     {kLog7, 7, 7, 0, 0},
    {kLog13, 13, 13, 0, 0},        {kSmooth3, 3, 3, 16, 0},     {kSharpen3, 3, 3, 7, 0},
    {kEmboss3, 3, 3, 0, 127},      {kHighpass3, 3, 3, 0, 0},    {kHighpass5, 5, 5, 2, 0},
    {kHighpass3Neg, 3, 3, 0, 0},   {kHighpass5Neg, 5, 5, 2, 0}, {kRobertsD1, 2, 2, 0, 0},
    {kRobertsD2, 2, 2, 0, 0},      {kPrewittX, 3, 3, 0, 0},     {kPrewittY, 3, 3, 0, 0},
    {kPrewittD1, 3, 3, 0, 0},      {kPrewittD2, 3, 3, 0, 0},    {kSobelX, 3, 3, 0, 0},
    {kSobelY, 3, 3, 0, 0},         {kSobelD1, 3, 3, 0, 0},      {kSobelD2, 3, 3, 0, 0},
    {kKirschX, 3, 3, 0, 0},        {kKirschY, 3, 3, 0, 0},      {kCompassX, 3, 3, 0, 0},
    {kCompassY, 3, 3, 0, 0},       {kChecker2, 2, 2, 0, 0},     {kDiag3, 3, 3, 0, 0},
    {kLine3x7, 3, 7, 0, 0},        {kLine7x3, 7, 3, 0, 0},
};
constexpr int kDefinedCount = static_cast<int>(sizeof(kDefined) / sizeof(kDefined[0]));
// This catches a missing or extra entry but not two exchanged ones; the order must be kept in step
// with PXT_DefinedCMask by hand.
static_assert(kDefinedCount == 32, "thirty-two built-in kernels");

// Table indices start at 0, so -1 cannot be mistaken for a kernel.
constexpr int kNone = -1;

// The table kernel of a directional operation: variant 0 and 1 the first direction, then the
// listed ones for 2, 3, 4 (kNone where a direction does not exist).
int directional(LONG variant, int first, int second, int third, int fourth) {
    // A direction passed as kNone and an unlisted variant end the same way: for example,
    // PXIP_KIRSCH with variant 3 gives kNone, and GetMask then returns 0.
    switch (variant) {
        case 0:
        case 1: return first;
        case 2: return second;
        case 3: return third;
        case 4: return fourth;
        default: return kNone;
    }
}

// The table kernel for op at size (0 already mapped to the default) and variant; kNone where
// nothing is tabled. Gaussian sizes other than 3, 5, 7 are generated by the caller.
int tableKernel(PXT_ImageProcessor op, unsigned size, LONG variant) {
    const bool three = size == 3;
    switch (op) {
        case PXIP_GAUSS:
            return size == 3 ? PXDM_GAUSS3 : size == 5 ? PXDM_GAUSS5 : size == 7 ? PXDM_GAUSS7 : kNone;
        case PXIP_LAPLACE:
            // Any size other than 3 and 5 gets the 7 x 7 kernel, so callers must use the width and
            // height handed back, not the size they asked for.
            return size == 3 ? PXDM_LAPLACE3 : size == 5 ? PXDM_LAPLACE5 : PXDM_LOG7;
        case PXIP_LOG: return size == 13 ? PXDM_LOG13 : kNone;
        case PXIP_SMOOTH: return three ? PXDM_SMOOTH3 : kNone;
        case PXIP_SHARPEN: return three ? PXDM_SHARPEN3 : kNone;
        case PXIP_EMBOSS: return three ? PXDM_EMBOSS3 : kNone;
        case PXIP_HIGHPASS: return three ? PXDM_HIGHPASS3 : size == 5 ? PXDM_HIGHPASS5 : kNone;
        case PXIP_HIGHPASS_NEG:
            return three ? PXDM_HIGHPASS3_NEG : size == 5 ? PXDM_HIGHPASS5_NEG : kNone;
        case PXIP_ROBERTS:
            if (size != 2) return kNone;
            // The two kernels are diagonal, so they take variants 3 and 4, as the diagonals do in
            // directional(); 0 selects the first, while 1 and 2 have no kernel.
            return (variant == 0 || variant == 3) ? PXDM_ROBERTS_D1
                                                  : variant == 4 ? PXDM_ROBERTS_D2 : kNone;
        case PXIP_PREWITT:
            return three ? directional(variant, PXDM_PREWITT_X, PXDM_PREWITT_Y, PXDM_PREWITT_D1,
                                       PXDM_PREWITT_D2)
                         : kNone;
        case PXIP_SOBEL:
            return three ? directional(variant, PXDM_SOBEL_X, PXDM_SOBEL_Y, PXDM_SOBEL_D1,
                                       PXDM_SOBEL_D2)
                         : kNone;
        case PXIP_KIRSCH:
            return three ? directional(variant, PXDM_KIRSCH_X, PXDM_KIRSCH_Y, kNone, kNone) : kNone;
        case PXIP_COMPASS:
            return three ? directional(variant, PXDM_COMPASS_X, PXDM_COMPASS_Y, kNone, kNone)
                         : kNone;
        case PXIP_EDGE_MISC:
            if (size == 2) return PXDM_CHECKER2;
            // Here size is the kernel's width: 7 selects the 7 x 3 kernel, while the 3 x 7 one is
            // reached through size 3 with variant 7.
            if (size == 7) return variant == 3 ? PXDM_LINE_7X3 : kNone;
            if (!three) return kNone;
            return (variant == 0 || variant == 3) ? PXDM_DIAG3 : variant == 7 ? PXDM_LINE_3X7 : kNone;
        default: return kNone;
    }
}

// The default size of an operation when size 0 is asked for.
unsigned defaultSize(PXT_ImageProcessor op) {
    switch (op) {
        case PXIP_LOG: return 13;
        case PXIP_ROBERTS: return 2;
        default: return 3;
    }
}

// Half away from zero: v >= 0 -> floor(v + 0.5), v < 0 -> -floor(-v + 0.5).
double roundHalfAway(double v) {
    // Rounding the magnitude treats both signs alike: 2.5 gives 3 and -2.5 gives -3, where floor(v
    // + 0.5) alone would give -2 for the latter.
    return v >= 0 ? std::floor(v + 0.5) : -std::floor(-v + 0.5);
}

using Sampler = float (*)(float, float, float, float, float);

// The shared generator: sample, normalise, scale by ceil(1 / smallest non-zero |weight|), round.
int generateKernel(Sampler sample, int*& kernel, int& divisor, int width, int height, float sigma) {
    if (width < 1 || height < 1) return 0;
    // The product is formed in 64 bits because it can exceed 32: 65536 x 65536 would wrap to 0 and
    // pass the limit below.
    const int64_t count = int64_t(width) * height;
    if (count > std::numeric_limits<int32_t>::max()) return 0;
    // Integer halving puts the centre of an even size right of and below the middle (width 4:
    // column 2 of 0 .. 3). Element (0, 0) is therefore always a farthest corner, which is why q
    // can be computed from cx and cy alone.
    const float cx = static_cast<float>(width / 2), cy = static_cast<float>(height / 2);
    // With q = r^2 / (2 sigma^2) at the farthest corner, the largest weight (the centre) is at
    // least e^q / (1 + q) times the smallest non-zero one, for the Gaussian and the LoG alike.
    // When that passes 2^32 the scaled centre cannot fit 32 bits: refuse before sampling.
    const double s2 = double(sigma) * sigma;
    // The negated comparison also rejects a NaN. Only the square of sigma is used, so a negative
    // sigma acts like its magnitude.
    if (!(s2 > 0) || !std::isfinite(s2)) return 0;
    const double q = (double(cx) * cx + double(cy) * cy) / (2 * s2);
    if (q - std::log1p(q) > 32 * std::log(2.0)) return 0;
    const double centre = std::fabs(double(sample(cx, cy, cx, cy, sigma)));
    if (!std::isfinite(centre) || centre == 0) return 0;

    std::vector<float> w;
    try {
        w.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    double sum = 0;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const float v = sample(static_cast<float>(c), static_cast<float>(r), cx, cy, sigma);
            w[static_cast<size_t>(r) * width + c] = v;
            sum += v;
        }
    // LoG weights have both signs and could cancel, which would leave nothing to normalise by. The
    // outputs are still untouched here, as on every failing return.
    if (!std::isfinite(sum) || sum == 0) return 0;
    double smallest = std::numeric_limits<double>::infinity();
    for (float& v : w) {
        v = static_cast<float>(double(v) / sum);
        const double a = std::fabs(double(v));
        // Zero weights are skipped because they would make the scale infinite. A 3 x 3 LoG with
        // sigma 1 has them: its corners lie at q = 1, where the factor 1 - q vanishes.
        if (a != 0 && a < smallest) smallest = a;
    }
    if (!std::isfinite(smallest)) return 0;  // every weight is 0
    // Scaling by at least 1 / smallest keeps the smallest weight from rounding to 0. A 3 x 3
    // Gaussian with sigma 1 has normalised weights of about 0.204, 0.124 and 0.075; 1 / 0.075 is
    // about 13.3, so the scale is 14 and the rows become 1 2 1, 2 3 2, 1 2 1 with divisor 15.
    const double scaleD = std::ceil(1.0 / smallest);
    // This can refuse what the corner test let through: an 18 x 18 Gaussian with sigma 2 has q =
    // 20.25 but needs a scale of about 1.6e10, while 17 x 17 needs only about 2.2e8.
    if (!(scaleD < 4294967296.0)) return 0;
    const float scale = static_cast<float>(scaleD);
    std::unique_ptr<int[]> k(new (std::nothrow) int[static_cast<size_t>(count)]);
    if (!k) return 0;
    int64_t total = 0;
    constexpr double kIntMax = std::numeric_limits<int32_t>::max();
    for (int64_t i = 0; i < count; ++i) {
        const double r = roundHalfAway(double(w[static_cast<size_t>(i)] * scale));
        // The range is checked before the cast, since converting an out-of-range double to int is
        // undefined.
        if (!(std::fabs(r) <= kIntMax)) return 0;
        k[i] = static_cast<int>(r);
        total += k[i];
    }
    // Each weight can fit an int while their sum does not, hence the 64-bit total and this
    // separate check.
    if (total > std::numeric_limits<int32_t>::max() || total < std::numeric_limits<int32_t>::min())
        return 0;
    // Ownership passes to the caller only here; until then the unique_ptr frees the array on an
    // early return. It must be released with delete[].
    kernel = k.release();
    // The divisor is the sum of the rounded weights, not the scale, so rounding does not shift the
    // level of a flat area (15 rather than 14 in the example above).
    divisor = static_cast<int>(total);
    return 1;
}

}  // namespace

CPxConvolutionMask::CPxConvolutionMask() = default;

CPxConvolutionMask::~CPxConvolutionMask() {
    CleanAllKernel();
}

// Hands out the shared table array itself, so the caller must neither free it nor pass it to
// AddKernel. An index outside the table returns 0 with the outputs untouched.
int CPxConvolutionMask::GetDefinedMask(PXT_DefinedCMask mask, int*& kernel, int& divisor,
                                       int& offset, int& width, int& height) {
    const int i = static_cast<int>(mask);
    if (i < 0 || i >= kDefinedCount) return 0;
    const DefinedMask& d = kDefined[i];
    kernel = d.kernel;
    divisor = d.divisor;
    offset = d.offset;
    width = d.width;
    height = d.height;
    return 1;
}

// Looks in the table first and generates only Gaussians of untabled sizes. With owned set to 1 the
// caller has to free the kernel with delete[] or give it to AddKernel; with 0 there is nothing to
// free.
int CPxConvolutionMask::GetMask(PXT_ImageProcessor op, int*& kernel, int& divisor, int& offset,
                                int& width, int& height, int& owned, unsigned int size,
                                LONG variant) {
    owned = 0;
    if (size == 0) size = defaultSize(op);
    const int table = tableKernel(op, size, variant);
    if (table != kNone)
        return GetDefinedMask(static_cast<PXT_DefinedCMask>(table), kernel, divisor, offset, width,
                              height);
    // The size is limited while still unsigned, before it is narrowed to int.
    if (op != PXIP_GAUSS || size > kMaxGeneratedSize) return 0;
    const int n = static_cast<int>(size);
    if (!GetGaussKernel(kernel, divisor, n, n, 2.0f)) return 0;
    offset = 0;
    width = height = n;
    owned = 1;
    return 1;
}

// Computed in double and narrowed at the end. The constant factor cancels when generateKernel
// divides by the sum; a sigma of 0 would divide by zero here, and the generator refuses it
// beforehand.
float CPxConvolutionMask::Gauss(float x, float y, float cx, float cy, float sigma) {
    const double dx = double(x) - cx, dy = double(y) - cy, s2 = double(sigma) * sigma;
    const double pi = 3.14159265358979323846;
    return static_cast<float>(std::exp(-(dx * dx + dy * dy) / (2 * s2)) / (2 * pi * s2));
}

// Positive at the centre, 0 where the squared distance is 2 sigma^2 and negative beyond, the same
// sign convention as kLog7 and kLog13.
float CPxConvolutionMask::LoG(float x, float y, float cx, float cy, float sigma) {
    const double dx = double(x) - cx, dy = double(y) - cy, s2 = double(sigma) * sigma;
    const double pi = 3.14159265358979323846;
    const double q = (dx * dx + dy * dy) / (2 * s2);
    return static_cast<float>((1 - q) * std::exp(-q) / (pi * s2 * s2));
}

int CPxConvolutionMask::GetGaussKernel(int*& kernel, int& divisor, int width, int height,
                                       float sigma) {
    return generateKernel(&CPxConvolutionMask::Gauss, kernel, divisor, width, height, sigma);
}

int CPxConvolutionMask::GetLoGKernel(int*& kernel, int& divisor, int width, int height,
                                     float sigma) {
    return generateKernel(&CPxConvolutionMask::LoG, kernel, divisor, width, height, sigma);
}

// The list takes ownership and later releases the pointer as an int array, so it must come from
// new int[] and be added only once.
void CPxConvolutionMask::AddKernel(void* kernel) {
    m_Kernels.Add(kernel);
}

void CPxConvolutionMask::CleanKernel(int index) {
    int* kernel = static_cast<int*>(m_Kernels.GetAt(index));  // throws for a bad index
    m_Kernels.RemoveAt(index);
    // Deleted after its removal, so the list never holds a freed pointer. The cast back to int*
    // above is needed because delete[] on a void* is undefined.
    delete[] kernel;
}

void CPxConvolutionMask::CleanAllKernel() {
    for (int i = 0; i < m_Kernels.GetSize(); ++i) delete[] static_cast<int*>(m_Kernels.GetAt(i));
    // Emptying the list drops the pointers just freed, so a later call, such as the destructor's,
    // does not free them again.
    m_Kernels.RemoveAll();
}
