// CPxFocus: every measure against its plain formula on random rasters with and without a mask,
// the worked cases, clipping, the reference value, and sums beyond 32 bits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "pxvision/filter/PxFocus.h"
#include "pxvision/image/PxImage.h"
#include "tests/support/PxTestThreads.h"

namespace {

// 1/255 as a decimal literal. Results are compared exactly, so a factor that differs in its last
// bit could already fail the tests.
constexpr float kInv255 = 0.003921569f;

// A raster of bytes with its row table, as the measures take it.
struct Raster {
    int w, h;
    std::vector<unsigned char> bytes;
    // Holds pointers into bytes. Moving a Raster keeps them valid, as a moved vector keeps its
    // buffer, but the rows of a copy would still point into the original's bytes. Pass rasters by
    // reference or pointer.
    std::vector<unsigned char*> rows;
    Raster(int width, int height, unsigned char fill = 0)
        : w(width), h(height), bytes(size_t(width) * height, fill), rows(size_t(height)) {
        for (int y = 0; y < h; ++y) rows[size_t(y)] = bytes.data() + size_t(y) * w;
    }
    unsigned char& at(int x, int y) { return rows[size_t(y)][x]; }
    unsigned char** table() { return rows.data(); }
};

// The modulo sets the share of non-zero bytes when the raster serves as a mask: 2 gives about
// half, 3 two thirds, 4 three quarters.
Raster RandomRaster(int w, int h, unsigned seed, int modulo = 256) {
    Raster r(w, h);
    std::mt19937 rng(seed);
    for (auto& b : r.bytes) b = static_cast<unsigned char>(rng() % unsigned(modulo));
    return r;
}

// The plain formulas, over the rows and columns each measure names, with 64-bit sums.
struct Oracle {
    Raster& v;
    Raster* m;
    // A null mask counts every pixel; otherwise any non-zero byte does, not just 255.
    bool on(int x, int y) const { return !m || m->at(x, y) != 0; }

    // Two passes, since the mean must be known before the deviations can be added up.
    float absVariation(CRect r) const {
        int64_t sum = 0, n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (on(x, y)) sum += v.at(x, y), ++n;
        if (n == 0) return 0;
        // Integer division on purpose: for the bytes 1 and 2 the mean is 1, the deviations sum to
        // 1 and the result is 0.5 x kInv255. An exact mean of 1.5 would shift other results.
        const int64_t mean = sum / n;
        int64_t dev = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (on(x, y)) dev += std::llabs(v.at(x, y) - mean);
        return float(dev) / float(n) * kInv255;
    }
    // Compares each pixel with its upper left neighbour. Starting one row and one column in keeps
    // both inside the rectangle, so a w x h area has (w - 1) x (h - 1) pairs, and a pair counts
    // only if the mask holds both pixels.
    float absGradient(CRect r) const {
        int64_t sum = 0, n = 0;
        for (int y = r.top + 1; y < r.bottom; ++y)
            for (int x = r.left + 1; x < r.right; ++x)
                if (on(x, y) && on(x - 1, y - 1))
                    sum += std::abs(v.at(x - 1, y - 1) - v.at(x, y)), ++n;
        return n ? float(sum) / float(n) * kInv255 : 0;
    }
    // The mean vertical difference times the mean brightness of the lower pixels. All columns take
    // part, as the neighbour is straight above. One pair of 0 above 10 gives 10 x 10 x kInv255.
    float agBright(CRect r) const {
        int64_t sum = 0, bright = 0, n = 0;
        for (int y = r.top + 1; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (on(x, y) && on(x, y - 1)) {
                    sum += std::abs(v.at(x, y - 1) - v.at(x, y));
                    bright += v.at(x, y);
                    ++n;
                }
        // Evaluated from left to right; regrouping the factors could change the last bit and break
        // the exact comparison.
        return n ? float(sum) / float(n) * float(bright) / float(n) * kInv255 : 0;
    }
    // The mean square of the vertical second difference. The first and last row serve only as
    // neighbours, so fewer than three rows give 0. The column 10, 20, 40 gives 40 + 10 - 2 x 20 =
    // 10, squared 100.
    float laplacian(CRect r) const {
        int64_t sum = 0, n = 0;
        for (int y = r.top + 1; y < r.bottom - 1; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (on(x, y - 1) && on(x, y) && on(x, y + 1)) {
                    const int64_t s = v.at(x, y + 1) + v.at(x, y - 1) - 2 * v.at(x, y);
                    sum += s * s;
                    ++n;
                }
        return n ? float(sum) / float(n) * kInv255 : 0;
    }
    float histVariation(CRect r) const {
        int64_t hist[256] = {}, total = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (on(x, y)) ++hist[v.at(x, y)], ++total;
        // Sums how far each bin is from an even spread, whose count per bin is rounded down. A
        // perfectly even histogram and an empty area both give t = 0, which returns 0 instead of
        // dividing by it.
        int64_t t = 0;
        for (int64_t c : hist) t += std::llabs(c - total / 256);
        return t ? 1.0f / float(t) : 0;
    }
    // The mean of absVariation over a grid of cells. The cell size is fractional and the edges are
    // truncated to pixels, so cells may differ in width by one.
    float division(CRect r, int columns, int rows) const {
        const float w = float(r.Width()) / float(columns), h = float(r.Height()) / float(rows);
        float sum = 0;
        for (int i = 0; i < rows; ++i) {
            for (int j = 0; j < columns; ++j) {
                // The edges as accumulated sums, as the measure steps them.
                float fy = float(r.top), fx = float(r.left);
                // Repeated addition may differ in the last bit from i * h, and after truncation
                // that could move an edge by a whole pixel.
                for (int k = 0; k < i; ++k) fy += h;
                for (int k = 0; k < j; ++k) fx += w;
                const int y0 = int(fy), x0 = int(fx);
                // A cell may be empty: three columns over x = 10 to 12 put the first from 10 to
                // int(10.67) = 10. It adds 0 but still counts in the average below.
                sum += absVariation(CRect(x0, y0, int(fx + w), int(fy + h)));
            }
        }
        return sum / float(columns * rows);
    }
};

TEST(Focus, MeasuresMatchTheirFormulasWithAndWithoutMask) {
    Raster v = RandomRaster(61, 47, 1);
    Raster mask = RandomRaster(61, 47, 2, 3);  // two thirds of the bytes non-zero
    // The last rectangle is 2 x 3 pixels: three rows are the fewest the Laplacian can use, and the
    // divisions get empty cells.
    const CRect rects[] = {CRect(0, 0, 61, 47), CRect(5, 3, 40, 30), CRect(10, 10, 12, 13)};
    // The cast gives both list entries the type Raster*; with a bare nullptr the list's type could
    // not be deduced.
    for (Raster* m : {static_cast<Raster*>(nullptr), &mask}) {
        const Oracle o{v, m};
        unsigned char** mt = m ? m->table() : nullptr;
        for (CRect r : rects) {
            CPxFocus f;
            f.SetImage(v.w, v.h, v.table());
            EXPECT_EQ(f.GetAbsVariation(r, mt), o.absVariation(r));
            EXPECT_EQ(f.GetAbsGradient(r, mt), o.absGradient(r));
            EXPECT_EQ(f.GetAG_Bright(r, mt), o.agBright(r));
            EXPECT_EQ(f.GetLaplacian(r, mt), o.laplacian(r));
            EXPECT_EQ(f.GetHistVariation(r, mt), o.histVariation(r));
            EXPECT_EQ(f.GetAV_Division(r, mt, 3, 3), o.division(r, 3, 3));
            EXPECT_EQ(f.GetAV_Division(r, mt, 7, 2), o.division(r, 7, 2));
            // Guards against both sides agreeing only because nothing was counted.
            EXPECT_GT(f.GetLaplacian(r, mt), 0.0f);
        }
    }
}

TEST(Focus, MethodTableAndReferenceValue) {
    Raster v = RandomRaster(40, 30, 3);
    CPxFocus f;
    f.SetImage(v.w, v.h, v.table());
    // -1 means that no reference has been taken yet; no measure returns a negative value.
    EXPECT_EQ(f.GetMaxFocus(), -1.0f);
    CRect whole(0, 0, 40, 30);
    // The expected values come from direct calls to the measures. These leave the reference at -1,
    // as checked below; only GetFocusValue sets it. The unknown method 99 is expected to fall back
    // to the Laplacian.
    const struct {
        PXT_FocusMethod method;
        float expect;
    } table[] = {
        {PXFM_ABS_GRADIENT, f.GetAbsGradient(whole, nullptr)},
        {PXFM_AG_BRIGHT, f.GetAG_Bright(whole, nullptr)},
        {PXFM_ABS_VARIATION, f.GetAbsVariation(whole, nullptr)},
        {PXFM_AV_DIVISION, f.GetAV_Division(whole, nullptr, 3, 3)},
        {PXFM_HIST_VARIATION, f.GetHistVariation(whole, nullptr)},
        {PXFM_LAPLACIAN, f.GetLaplacian(whole, nullptr)},
        {static_cast<PXT_FocusMethod>(99), f.GetLaplacian(whole, nullptr)},
    };
    Raster mask = RandomRaster(40, 30, 4, 2);
    CRect first(0, 0, 0, 0);
    EXPECT_EQ(f.GetFocusValue(PXFM_LAPLACIAN, first, mask.table()),
              f.GetLaplacian(whole, mask.table()));
    EXPECT_EQ(first, whole);            // the empty rectangle is replaced and written back
    EXPECT_EQ(f.GetMaxFocus(), -1.0f);  // masked calls do not set the reference
    for (const auto& c : table) {
        // A fresh empty rectangle on each round, because the call replaces it with the whole
        // raster.
        CRect r(0, 0, 0, 0);
        EXPECT_EQ(f.GetFocusValue(c.method, r, nullptr), c.expect) << c.method;
    }
    EXPECT_EQ(f.GetMaxFocus(), table[0].expect);  // the first unmasked value only
    // A copied object carries the reference along.
    CPxFocus copy(f);
    EXPECT_EQ(copy.GetMaxFocus(), table[0].expect);
}

TEST(Focus, UniformRasterIsZeroExceptTheHistogram) {
    Raster v(16, 16, 77);
    CPxFocus f;
    f.SetImage(16, 16, v.table());
    CRect r(0, 0, 16, 16);
    EXPECT_EQ(f.GetAbsVariation(r, nullptr), 0.0f);
    EXPECT_EQ(f.GetAbsGradient(r, nullptr), 0.0f);
    EXPECT_EQ(f.GetAG_Bright(r, nullptr), 0.0f);
    EXPECT_EQ(f.GetLaplacian(r, nullptr), 0.0f);
    EXPECT_EQ(f.GetAV_Division(r, nullptr, 3, 3), 0.0f);
    // 256 pixels in 256 bins make an even count of 1. Bin 77 holds all 256 and is off by 255, the
    // other 255 bins are off by 1 each: 510 in total.
    EXPECT_EQ(f.GetHistVariation(r, nullptr), 1.0f / 510.0f);
}

TEST(Focus, EdgeCasesCountNothing) {
    Raster v = RandomRaster(20, 2, 5), zeroMask(20, 2, 0);
    CPxFocus f;
    f.SetImage(20, 2, v.table());
    CRect r(0, 0, 20, 2);
    EXPECT_EQ(f.GetLaplacian(r, nullptr), 0.0f);  // fewer than three rows
    EXPECT_EQ(f.GetAbsVariation(r, zeroMask.table()), 0.0f);
    EXPECT_EQ(f.GetHistVariation(r, zeroMask.table()), 0.0f);
    EXPECT_EQ(f.GetAV_Division(r, nullptr, 0, 3), 0.0f);
    // Lies wholly beyond the 20 x 2 raster, so nothing is left after clipping.
    CRect outside(30, 30, 40, 40);
    EXPECT_EQ(f.GetAbsGradient(outside, nullptr), 0.0f);
    // Without a raster every measure counts nothing: 0, and as the first unmasked value it is
    // the reference.
    CPxFocus unbound;
    CRect any(0, 0, 0, 0);
    EXPECT_EQ(unbound.GetFocusValue(PXFM_LAPLACIAN, any, nullptr), 0.0f);
    EXPECT_EQ(unbound.GetMaxFocus(), 0.0f);
    CPxFocus noRows;  // a size without row pointers measures nothing either
    noRows.SetImage(20, 10, nullptr);
    for (int method = 0; method <= 5; ++method) {
        CRect empty(0, 0, 0, 0);
        EXPECT_EQ(noRows.GetFocusValue(static_cast<PXT_FocusMethod>(method), empty, nullptr), 0.0f);
    }
}

// Rows wider than the measures' blocks of 4096 pixels: the diagonal pairs and the sums across
// a block's edge.
TEST(Focus, RowsWiderThanABlock) {
    // 4203 is 4096 + 107, so each row needs a second, partial block. Four rows leave two centre
    // rows for the Laplacian.
    Raster v = RandomRaster(4203, 4, 9);
    Raster mask = RandomRaster(4203, 4, 10, 3);
    for (Raster* m : {static_cast<Raster*>(nullptr), &mask}) {
        const Oracle o{v, m};
        unsigned char** mt = m ? m->table() : nullptr;
        for (CRect r : {CRect(0, 0, 4203, 4), CRect(3, 0, 4201, 4)}) {
            CPxFocus f;
            f.SetImage(v.w, v.h, v.table());
            EXPECT_EQ(f.GetAbsVariation(r, mt), o.absVariation(r));
            EXPECT_EQ(f.GetAbsGradient(r, mt), o.absGradient(r));
            EXPECT_EQ(f.GetAG_Bright(r, mt), o.agBright(r));
            EXPECT_EQ(f.GetLaplacian(r, mt), o.laplacian(r));
        }
    }
}

TEST(Focus, RectangleBeyondTheRasterIsClipped) {
    Raster v = RandomRaster(33, 21, 6);
    CPxFocus f;
    f.SetImage(33, 21, v.table());
    // For the division the clipping must come before the grid is laid out: cells cut from the
    // unclipped width of 107 would be about 36 wide instead of 11.
    CRect whole(0, 0, 33, 21), beyond(-7, -3, 100, 90);
    EXPECT_EQ(f.GetLaplacian(beyond, nullptr), f.GetLaplacian(whole, nullptr));
    EXPECT_EQ(f.GetAbsGradient(beyond, nullptr), f.GetAbsGradient(whole, nullptr));
    EXPECT_EQ(f.GetAV_Division(beyond, nullptr, 3, 3), f.GetAV_Division(whole, nullptr, 3, 3));
    EXPECT_EQ(f.GetHistVariation(beyond, nullptr), f.GetHistVariation(whole, nullptr));
}

TEST(Focus, SumsBeyondThirtyTwoBits) {
    // Rows alternating 0 and 255: every second difference is +-510, its square 260100; the
    // sum over 98 x 100 pixels passes 2^31.
    Raster stripes(100, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) stripes.at(x, y) = (y % 2) ? 255 : 0;
    CPxFocus f;
    f.SetImage(100, 100, stripes.table());
    CRect r(0, 0, 100, 100);
    // Every counted pixel has the same square, so the mean is that square: 9800 x 260100 =
    // 2548980000 in the sum. A wrapped 32-bit sum would give another value.
    EXPECT_EQ(f.GetLaplacian(r, nullptr), 260100.0f * kInv255);

    // A uniform 4000 x 3000 raster: sums of 12 million bytes of 200.
    CPxBImage big;
    // The sum is 2.4 billion, past 2^31; if it wrapped, the mean would not be 200 and the
    // variation would not be 0.
    big.Create(4000, 3000, 0);
    big.SetAll(200);
    f.SetImage(4000, 3000, big.Get2DData());
    CRect all(0, 0, 0, 0);
    // Has to come first: it replaces the empty rectangle with the whole raster, which the two
    // calls below then use.
    EXPECT_EQ(f.GetFocusValue(PXFM_ABS_VARIATION, all, nullptr), 0.0f);
    EXPECT_EQ(f.GetAV_Division(all, nullptr, 3, 3), 0.0f);
    EXPECT_EQ(f.GetAG_Bright(all, nullptr), 0.0f);
}

TEST(Focus, SameValuesOnOneAndManyThreads) {
    // A named object, so that it lives to the end of the test; a temporary would be gone after
    // this statement.
    pxtest::SmallChunks small;
    Raster v = RandomRaster(300, 200, 7), mask = RandomRaster(300, 200, 8, 4);
    auto measure = [&](int threads) {
        pxtest::ThreadCount t(threads);
        CPxFocus f;
        f.SetImage(300, 200, v.table());
        CRect r(0, 0, 300, 200);
        return std::vector<float>{f.GetLaplacian(r, nullptr), f.GetAbsVariation(r, mask.table()),
                                  f.GetAG_Bright(r, mask.table()), f.GetAbsGradient(r, nullptr)};
    };
    // Compares the floats exactly. That can hold across thread counts if the parts are added up as
    // integers, whose sum does not depend on the order.
    EXPECT_EQ(measure(1), measure(8));
}

}  // namespace
