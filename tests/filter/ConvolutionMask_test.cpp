// The kernel catalogue: the built-in tables, the operation -> kernel selection, the generators
// and the owned kernel list.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <sstream>
#include <vector>

#include "pxvision/filter/PxConvolutionMask.h"
#include "pxvision/platform/PxException.h"

namespace {

// One expected kernel. The weights are text because the sizes differ from row to row; their number
// must be width x height, as the comparison also covers the length. A divisor of 0 means that the
// sum is not divided.
struct Table {
    PXT_DefinedCMask mask;
    int width, height, divisor, offset;
    const char* rows;  // weights row by row
};

// The kernels as published, written independently of the library's tables.
const Table kTables[] = {
    {PXDM_GAUSS3, 3, 3, 16, 0, "1 2 1 2 4 2 1 2 1"},
    {PXDM_GAUSS5, 5, 5, 52, 0, "0 1 2 1 0 1 3 4 3 1 2 4 8 4 2 1 3 4 3 1 0 1 2 1 0"},
    {PXDM_GAUSS7, 7, 7, 140, 0,
     "1 1 2 2 2 1 1 1 2 2 4 2 2 1 2 2 4 8 4 2 2 2 4 8 16 8 4 2 2 2 4 8 4 2 2 1 2 2 4 2 2 1 "
     "1 1 2 2 2 1 1"},
    {PXDM_LAPLACE3, 3, 3, 0, 0, "0 -1 0 -1 4 -1 0 -1 0"},
    {PXDM_LAPLACE5, 5, 5, 0, 0,
     "-1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 24 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1"},
    {PXDM_LOG7, 7, 7, 0, 0,
     "0 0 -1 -1 -1 0 0 0 -2 -3 -3 -3 -2 0 -1 -3 5 5 5 -3 -1 -1 -3 5 16 5 -3 -1 "
     "-1 -3 5 5 5 -3 -1 0 -2 -3 -3 -3 -2 0 0 0 -1 -1 -1 0 0"},
    {PXDM_SMOOTH3, 3, 3, 16, 0, "1 1 1 1 8 1 1 1 1"},
    {PXDM_SHARPEN3, 3, 3, 7, 0, "-1 -1 -1 -1 15 -1 -1 -1 -1"},
    {PXDM_EMBOSS3, 3, 3, 0, 127, "0 0 -1 0 0 0 1 0 0"},
    {PXDM_HIGHPASS3, 3, 3, 0, 0, "-1 -1 -1 -1 8 -1 -1 -1 -1"},
    {PXDM_HIGHPASS5, 5, 5, 2, 0,
     "0 -1 -1 -1 0 -1 -1 3 -1 -1 -1 3 4 3 -1 -1 -1 3 -1 -1 0 -1 -1 -1 0"},
    {PXDM_HIGHPASS3_NEG, 3, 3, 0, 0, "1 1 1 1 -8 1 1 1 1"},
    {PXDM_HIGHPASS5_NEG, 5, 5, 2, 0, "0 1 1 1 0 1 1 -3 1 1 1 -3 -4 -3 1 1 1 -3 1 1 0 1 1 1 0"},
    {PXDM_ROBERTS_D1, 2, 2, 0, 0, "0 1 -1 0"},
    {PXDM_ROBERTS_D2, 2, 2, 0, 0, "1 0 0 -1"},
    {PXDM_PREWITT_X, 3, 3, 0, 0, "-1 0 1 -1 0 1 -1 0 1"},
    {PXDM_PREWITT_Y, 3, 3, 0, 0, "1 1 1 0 0 0 -1 -1 -1"},
    {PXDM_PREWITT_D1, 3, 3, 0, 0, "0 1 1 -1 0 1 -1 -1 0"},
    {PXDM_PREWITT_D2, 3, 3, 0, 0, "1 1 0 1 0 -1 0 -1 -1"},
    {PXDM_SOBEL_X, 3, 3, 0, 0, "-1 0 1 -2 0 2 -1 0 1"},
    {PXDM_SOBEL_Y, 3, 3, 0, 0, "1 2 1 0 0 0 -1 -2 -1"},
    {PXDM_SOBEL_D1, 3, 3, 0, 0, "0 1 2 -1 0 1 -2 -1 0"},
    {PXDM_SOBEL_D2, 3, 3, 0, 0, "2 1 0 1 0 -1 0 -1 -2"},
    {PXDM_KIRSCH_X, 3, 3, 0, 0, "-3 -3 5 -3 0 5 -3 -3 5"},
    {PXDM_KIRSCH_Y, 3, 3, 0, 0, "-3 -3 -3 -3 0 -3 5 5 5"},
    {PXDM_COMPASS_X, 3, 3, 0, 0, "-1 1 1 -1 -2 1 -1 1 1"},
    {PXDM_COMPASS_Y, 3, 3, 0, 0, "-1 -1 -1 1 -2 1 1 1 1"},
    {PXDM_CHECKER2, 2, 2, 0, 0, "1 -1 -1 1"},
    {PXDM_DIAG3, 3, 3, 0, 0, "0 1 0 1 0 -1 0 -1 0"},
    {PXDM_LINE_3X7, 3, 7, 0, 0, "1 1 1 2 2 2 3 3 3 0 0 0 -3 -3 -3 -2 -2 -2 -1 -1 -1"},
    {PXDM_LINE_7X3, 7, 3, 0, 0, "1 2 3 0 -3 -2 -1 1 2 3 0 -3 -2 -1 1 2 3 0 -3 -2 -1"},
};

// Rows 0 .. 6 of the 13 x 13 Laplacian of Gaussian; rows 7 .. 12 mirror them.
const char* kLog13Rows[7] = {
    "0 0 0 0 0 -1 -1 -1 0 0 0 0 0",          "0 0 0 -1 -1 -2 -2 -2 -1 -1 0 0 0",
    "0 0 -2 -2 -3 -3 -4 -3 -3 -2 -2 0 0",    "0 -1 -2 -3 -3 -3 -2 -3 -3 -3 -2 -1 0",
    "0 -1 -3 -3 -1 4 6 4 -1 -3 -3 -1 0",     "-1 -2 -3 -3 4 14 19 14 4 -3 -3 -2 -1",
    "-1 -2 -4 -2 6 19 24 19 6 -2 -4 -2 -1",
};

// Reads integers until the text ends or a token is not a number. A typing error in a table thus
// gives a shorter vector, and the comparison fails on its size.
std::vector<int> Parse(const char* text) {
    std::istringstream in(text);
    std::vector<int> v;
    for (int x; in >> x;) v.push_back(x);
    return v;
}

TEST(ConvolutionMask, BuiltInTablesAsPublished) {
    for (const Table& t : kTables) {
        SCOPED_TRACE(int(t.mask));
        int* k = nullptr;
        int d, o, w, h;
        // The pointer handed out belongs to the library's tables, so it is not deleted here,
        // unlike the generated kernels further down.
        ASSERT_EQ(CPxConvolutionMask::GetDefinedMask(t.mask, k, d, o, w, h), 1);
        EXPECT_EQ(w, t.width);
        EXPECT_EQ(h, t.height);
        EXPECT_EQ(d, t.divisor);
        EXPECT_EQ(o, t.offset);
        EXPECT_EQ(std::vector<int>(k, k + w * h), Parse(t.rows));
        const int sum = std::accumulate(k, k + w * h, 0);
        // Relies on the three Gaussians having the lowest enum values; a new kernel placed among
        // them would be expected to sum to its divisor.
        const bool gauss = t.mask <= PXDM_GAUSS7;
        // A sum equal to the divisor keeps a flat area at its value: smoothing has 8 x 1 + 8 = 16,
        // sharpening 15 - 8 = 7. The other kernels sum to 0, so a flat area ends at the offset,
        // 127 for the emboss kernel.
        EXPECT_EQ(sum, gauss ? t.divisor
                             : t.mask == PXDM_SMOOTH3 ? 16 : t.mask == PXDM_SHARPEN3 ? 7 : 0);
    }
    // The 13 x 13 kernel: the published rows, mirrored, symmetric about both axes, sum 0.
    int* k = nullptr;
    int d, o, w, h;
    ASSERT_EQ(CPxConvolutionMask::GetDefinedMask(PXDM_LOG13, k, d, o, w, h), 1);
    ASSERT_EQ(w * h, 169);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(o, 0);
    for (int r = 0; r < 13; ++r) {
        // Row 6 is the middle, so rows 7 to 12 read entry 12 - r: row 7 equals row 5 and row 12
        // equals row 0.
        EXPECT_EQ(std::vector<int>(k + r * 13, k + r * 13 + 13), Parse(kLog13Rows[r < 7 ? r : 12 - r]));
        // This is symmetry about the diagonal. Together with the mirrored rows it gives mirrored
        // columns too, which the row check alone would not show.
        for (int c = 0; c < 13; ++c) EXPECT_EQ(k[r * 13 + c], k[c * 13 + r]);
    }
    EXPECT_EQ(std::accumulate(k, k + 169, 0), 0);
}

TEST(ConvolutionMask, UnknownDefinedMaskLeavesOutputs) {
    // A marker address that is only compared, never dereferenced; a null pointer could not show
    // whether the call had reset it.
    int* k = reinterpret_cast<int*>(0x10);
    int d = 1, o = 2, w = 3, h = 4;
    EXPECT_EQ(CPxConvolutionMask::GetDefinedMask(static_cast<PXT_DefinedCMask>(32), k, d, o, w, h), 0);
    EXPECT_EQ(CPxConvolutionMask::GetDefinedMask(static_cast<PXT_DefinedCMask>(-1), k, d, o, w, h), 0);
    EXPECT_EQ(k, reinterpret_cast<int*>(0x10));
    // The start values 1 + 2 + 3 + 4 make 10, so one comparison covers the four integers.
    EXPECT_EQ(d + o + w + h, 10);
}

TEST(ConvolutionMask, GetMaskSelection) {
    // Cannot clash with a kernel, since GetDefinedMask refuses -1.
    constexpr int kNone = -1;
    struct Case {
        PXT_ImageProcessor op;
        unsigned size;
        LONG variant;
        int mask;
    };
    // Size 0 asks for an operation's default size. Some operations ignore the variant, as Gauss
    // does with 9; for Prewitt and Sobel 1 to 4 pick X, Y and the two diagonals, with 0 taken as
    // 1. Roberts has only the diagonals, so its variants are 3 and 4 and 1 is refused. Laplace
    // takes sizes such as 4 and 99 to the 7 x 7 kernel instead of refusing them.
    const Case cases[] = {
        {PXIP_GAUSS, 0, 9, PXDM_GAUSS3},          {PXIP_GAUSS, 3, 0, PXDM_GAUSS3},
        {PXIP_GAUSS, 5, 2, PXDM_GAUSS5},          {PXIP_GAUSS, 7, 0, PXDM_GAUSS7},
        {PXIP_LAPLACE, 0, 0, PXDM_LAPLACE3},      {PXIP_LAPLACE, 5, 0, PXDM_LAPLACE5},
        {PXIP_LAPLACE, 4, 0, PXDM_LOG7},          {PXIP_LAPLACE, 7, 0, PXDM_LOG7},
        {PXIP_LAPLACE, 99, 0, PXDM_LOG7},         {PXIP_LOG, 0, 0, PXDM_LOG13},
        {PXIP_LOG, 13, 5, PXDM_LOG13},            {PXIP_LOG, 3, 0, kNone},
        {PXIP_SMOOTH, 0, 0, PXDM_SMOOTH3},        {PXIP_SMOOTH, 5, 0, kNone},
        {PXIP_SHARPEN, 3, 0, PXDM_SHARPEN3},      {PXIP_EMBOSS, 0, 0, PXDM_EMBOSS3},
        {PXIP_HIGHPASS, 3, 0, PXDM_HIGHPASS3},    {PXIP_HIGHPASS, 5, 0, PXDM_HIGHPASS5},
        {PXIP_HIGHPASS, 7, 0, kNone},             {PXIP_HIGHPASS_NEG, 0, 0, PXDM_HIGHPASS3_NEG},
        {PXIP_HIGHPASS_NEG, 5, 0, PXDM_HIGHPASS5_NEG},
        {PXIP_ROBERTS, 0, 0, PXDM_ROBERTS_D1},    {PXIP_ROBERTS, 2, 3, PXDM_ROBERTS_D1},
        {PXIP_ROBERTS, 2, 4, PXDM_ROBERTS_D2},    {PXIP_ROBERTS, 2, 1, kNone},
        {PXIP_ROBERTS, 3, 0, kNone},              {PXIP_PREWITT, 0, 0, PXDM_PREWITT_X},
        {PXIP_PREWITT, 3, 1, PXDM_PREWITT_X},     {PXIP_PREWITT, 3, 2, PXDM_PREWITT_Y},
        {PXIP_PREWITT, 3, 3, PXDM_PREWITT_D1},    {PXIP_PREWITT, 3, 4, PXDM_PREWITT_D2},
        {PXIP_PREWITT, 5, 0, kNone},              {PXIP_PREWITT, 3, 5, kNone},
        {PXIP_SOBEL, 0, 1, PXDM_SOBEL_X},         {PXIP_SOBEL, 3, 2, PXDM_SOBEL_Y},
        {PXIP_SOBEL, 3, 3, PXDM_SOBEL_D1},        {PXIP_SOBEL, 3, 4, PXDM_SOBEL_D2},
        {PXIP_SOBEL, 3, -1, kNone},               {PXIP_KIRSCH, 0, 0, PXDM_KIRSCH_X},
        {PXIP_KIRSCH, 3, 2, PXDM_KIRSCH_Y},       {PXIP_KIRSCH, 3, 3, kNone},
        {PXIP_COMPASS, 0, 1, PXDM_COMPASS_X},     {PXIP_COMPASS, 3, 2, PXDM_COMPASS_Y},
        {PXIP_COMPASS, 3, 4, kNone},              {PXIP_EDGE_MISC, 0, 0, PXDM_DIAG3},
        {PXIP_EDGE_MISC, 3, 3, PXDM_DIAG3},       {PXIP_EDGE_MISC, 3, 7, PXDM_LINE_3X7},
        {PXIP_EDGE_MISC, 3, 1, kNone},            {PXIP_EDGE_MISC, 2, 9, PXDM_CHECKER2},
        {PXIP_EDGE_MISC, 7, 3, PXDM_LINE_7X3},    {PXIP_EDGE_MISC, 7, 4, kNone},
        {PXIP_MASK_10173, 0, 0, kNone},           {PXIP_MEAN, 3, 0, kNone},
        {static_cast<PXT_ImageProcessor>(10158), 3, 0, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.op << " size " << c.size << " variant " << c.variant);
        int* k = nullptr;
        // Starts at 7 so that the 0 expected below proves that GetMask wrote it, on refusals as
        // well.
        int d, o, w, h, owned = 7;
        const int r = CPxConvolutionMask::GetMask(c.op, k, d, o, w, h, owned, c.size, c.variant);
        EXPECT_EQ(owned, 0);
        if (c.mask == kNone) {
            EXPECT_EQ(r, 0);
            // A refused selection promises no kernel, so the remaining outputs are not read.
            continue;
        }
        ASSERT_EQ(r, 1);
        int* t = nullptr;
        int td, to, tw, th;
        CPxConvolutionMask::GetDefinedMask(static_cast<PXT_DefinedCMask>(c.mask), t, td, to, tw, th);
        // Compares addresses, not weights: GetMask must return the built-in table itself. That is
        // why owned is 0 and the caller must not free it.
        EXPECT_EQ(k, t);
        EXPECT_EQ(d, td);
        EXPECT_EQ(o, to);
        EXPECT_EQ(w, tw);
        EXPECT_EQ(h, th);
    }
}

TEST(ConvolutionMask, GeneratedGaussians) {
    // Sizes 3, 5 and 7 are absent because they come from the built-in tables; these sizes have
    // none and are generated.
    for (unsigned n : {1u, 2u, 4u, 9u, 11u, 17u}) {
        SCOPED_TRACE(n);
        int* k = nullptr;
        int d, o = -1, w, h, owned = 0;
        ASSERT_EQ(CPxConvolutionMask::GetMask(PXIP_GAUSS, k, d, o, w, h, owned, n, 0), 1);
        // owned = 1 leaves the array to the caller. It is taken over before the checks, so it is
        // freed on every way out of the loop body.
        std::unique_ptr<int[]> hold(k);
        EXPECT_EQ(owned, 1);
        EXPECT_EQ(o, 0);
        EXPECT_EQ(w, int(n));
        EXPECT_EQ(h, int(n));
        // With the divisor equal to the sum of the weights, a flat area keeps its value.
        EXPECT_EQ(d, std::accumulate(k, k + n * n, 0));
        // The smallest weight (the corner, farthest from the centre n/2) becomes 1.
        EXPECT_EQ(k[0], 1);
        EXPECT_EQ(*std::min_element(k, k + n * n), 1);
        // For an even size the centre n/2 lies off the middle: with n = 4 the columns are at
        // distances -2, -1, 0 and 1, so opposite weights differ.
        if (n % 2 == 1) {  // odd sizes are centred: symmetric through the centre
            for (unsigned i = 0; i < n * n; ++i) EXPECT_EQ(k[i], k[n * n - 1 - i]);
        }
    }
    // At sigma 2 the 19 x 19 divisor passes 2^31: refused, as is a size whose square passes 2^31.
    int* k = nullptr;
    int d, o, w, h, owned = 5;
    EXPECT_EQ(CPxConvolutionMask::GetMask(PXIP_GAUSS, k, d, o, w, h, owned, 19, 0), 0);
    EXPECT_EQ(owned, 0);
    // 46341 squared is 2147488281, just above the largest int, 2147483647; 46340 squared would
    // still fit.
    EXPECT_EQ(CPxConvolutionMask::GetMask(PXIP_GAUSS, k, d, o, w, h, owned, 46341, 0), 0);
    // Refused before anything is sampled: no 40000 x 40000 matrix is made.
    EXPECT_EQ(CPxConvolutionMask::GetGaussKernel(k, d, 40000, 40000, 2.0f), 0);
    // 40000 squared is 1.6 billion and fits an int, so a check of the product against 2^31 would
    // not stop these sizes.
    EXPECT_EQ(CPxConvolutionMask::GetLoGKernel(k, d, 40000, 40000, 2.0f), 0);
    EXPECT_EQ(CPxConvolutionMask::GetGaussKernel(k, d, 0, 3, 2.0f), 0);
    EXPECT_EQ(CPxConvolutionMask::GetGaussKernel(k, d, 3, 3, 0.0f), 0);
    // NaN compares false with everything, so a plain test for sigma <= 0 would let it through.
    EXPECT_EQ(CPxConvolutionMask::GetGaussKernel(k, d, 3, 3, std::nanf("")), 0);
}

// The generator's steps on a small case, by hand: 3 x 1 at sigma 1.
TEST(ConvolutionMask, GeneratorArithmetic) {
    const double e = std::exp(-0.5);
    // Normalised weights e/(1+2e), 1/(1+2e), e/(1+2e); scale ceil((1+2e)/e) = 4.
    const double s = 1 + 2 * e;
    const float scale = float(std::ceil(s / e));
    // In numbers: e is about 0.607 and s about 2.213, so the middle weight is 0.452 x 4 = 1.81,
    // rounded to 2, and the outer ones 0.274 x 4 = 1.10, rounded to 1. The kernel is 1 2 1 with
    // divisor 4.
    const int mid = int(std::floor(float(1 / s) * scale + 0.5));
    int* k = nullptr;
    int d = 0;
    ASSERT_EQ(CPxConvolutionMask::GetGaussKernel(k, d, 3, 1, 1.0f), 1);
    std::unique_ptr<int[]> hold(k);
    EXPECT_EQ(k[0], int(std::floor(float(e / s) * scale + 0.5)));
    EXPECT_EQ(k[1], mid);
    EXPECT_EQ(k[2], k[0]);
    EXPECT_EQ(d, k[0] + k[1] + k[2]);
    // The point (1, 2) lies at distance 1 from the centre (1, 1), which leaves exp(-1/2) / (2 pi)
    // at sigma 1.
    EXPECT_FLOAT_EQ(CPxConvolutionMask::Gauss(1, 2, 1, 1, 1), float(e / (2 * M_PI)));
    // At the centre the value is 1 / (pi sigma^4), and sigma 2 gives the 16. It is positive, so
    // the kernel has a positive peak and a negative ring.
    EXPECT_FLOAT_EQ(CPxConvolutionMask::LoG(0, 0, 0, 0, 2), float(1 / (M_PI * 16)));
    EXPECT_FLOAT_EQ(CPxConvolutionMask::LoG(2, 2, 0, 0, 2), 0.0f);  // r^2 = 2 sigma^2
}

// LoG weights that are exactly 0 (r^2 = 2 sigma^2 on the grid) stay 0; the scale comes from
// the smallest non-zero weight.
TEST(ConvolutionMask, LoGKernelWithZeroWeights) {
    int* k = nullptr;
    int d = 0;
    // At sigma 1 the zero crossing is at r^2 = 2, which the diagonal neighbours of the centre,
    // index 12, hit exactly.
    ASSERT_EQ(CPxConvolutionMask::GetLoGKernel(k, d, 5, 5, 1.0f), 1);
    std::unique_ptr<int[]> hold(k);
    for (int i : {6, 8, 16, 18}) EXPECT_EQ(k[i], 0) << i;  // the four (+-1, +-1) neighbours
    EXPECT_GT(k[12], 0);
    // Zeros are skipped as in the generator: a scale taken from a weight of 0 would be a division
    // by zero.
    int smallest = INT32_MAX;
    for (int i = 0; i < 25; ++i)
        if (k[i] != 0) smallest = std::min(smallest, std::abs(k[i]));
    EXPECT_EQ(smallest, 1);
    EXPECT_EQ(d, std::accumulate(k, k + 25, 0));
}

class KernelList : public CPxConvolutionMask {
public:
    using CPxConvolutionMask::AddKernel;
};

TEST(ConvolutionMask, OwnedKernelList) {
    KernelList list;
    // The list takes over each array and frees it, so the test keeps no pointer and must not
    // delete any.
    for (int i = 0; i < 3; ++i) list.AddKernel(new int[9]);
    EXPECT_EQ(list.GetKernelCount(), 3);
    // Removing the middle entry closes the gap: indices 0 and 1 remain, and 2, valid a moment ago,
    // now throws.
    list.CleanKernel(1);
    EXPECT_EQ(list.GetKernelCount(), 2);
    EXPECT_THROW(list.CleanKernel(2), CInvalidArgException);
    EXPECT_THROW(list.CleanKernel(-1), CInvalidArgException);
    list.CleanAllKernel();
    EXPECT_EQ(list.GetKernelCount(), 0);
    list.AddKernel(new int[4]);  // freed by the destructor (checked by the leak sanitizer)
}

}  // namespace
