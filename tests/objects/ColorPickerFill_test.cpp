// CPxColorPicker's contiguous fills against a plain breadth-first fill on random images, areas
// and tables, and against OpenCV's fixed-range flood fill where it is installed.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

#include "ObjectTestSupport.h"
#include "pxvision/objects/PxColorPicker.h"
#include "tests/support/PxTestThreads.h"

#if defined(PXV_HAVE_OPENCV)
#include <opencv2/imgproc.hpp>
#endif

namespace {

using objtest::SameBytes;
// Table 0 goes with the last of three colour bytes and table 2 with the first, while a one-byte
// pixel uses table 0 alone.
typedef unsigned char Tables[3][256];

// The plain breadth-first fill: the seed written and marked, the examined points queued before
// it, every neighbour in the area, not visited and accepted written, marked and queued.
void OracleFill(const CPxImage& src, const CPxBImage& mask, const Tables& t, CPxBImage& result,
                CPxBImage& visited, const std::vector<CPoint>& examine, CPoint seed, bool eight,
                unsigned char value) {
    // Neighbours run clockwise from the one above, so even indexes are the four edge neighbours
    // and odd ones the diagonals. The step of 2 below relies on this order.
    static const int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static const int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    const int n = src.GetByteCount();
    auto accepted = [&](int x, int y) {
        const BYTE* p = src.GetAt(x, y);
        // The bitwise AND needs the three entries to share a bit, which holds because RandomTables
        // stores only 0 and 1. A fourth byte is never looked at.
        return n == 1 ? t[0][p[0]] != 0 : (t[0][p[2]] & t[1][p[1]] & t[2][p[0]]) != 0;
    };
    // The seed is written without asking the tables or the visited mask, so it is set even when
    // its own colour is refused.
    result.SetAt(seed.x, seed.y, value);
    visited.SetAt(seed.x, seed.y, 255);
    // Examined points are neither written nor marked here. They only offer their neighbours, and
    // get written themselves only if reached from another queued point.
    std::deque<CPoint> queue(examine.begin(), examine.end());
    queue.push_back(seed);
    while (!queue.empty()) {
        const CPoint p = queue.front();
        queue.pop_front();
        for (int k = 0; k < 8; k += eight ? 1 : 2) {
            const int x = p.x + kDx[k], y = p.y + kDy[k];
            // The mask test must come first: x and y may lie one step outside the image, and the
            // later reads have no range check here.
            if (!mask.GetAtMask(x, y) || visited.GetAt(x, y) || !accepted(x, y)) continue;
            result.SetAt(x, y, value);
            // Marking at queueing time lets a pixel enter the queue once at most. Ending rests on
            // this mark and not on the result, which a value of 0 would leave looking untouched.
            visited.SetAt(x, y, 255);
            queue.push_back(CPoint(x, y));
        }
    }
}

// Tables accepting a share `density` of the values: scattered entries, or (intervals) one
// range each, as the picker's own tables are.
void RandomTables(Tables& t, double density, bool intervals, std::mt19937& rng) {
    std::bernoulli_distribution on(density);
    for (auto& table : t) {
        // With density 0.7 the length is 179 and lo falls in 0 .. 77, so the range always fits the
        // table without wrapping.
        const int length = int(density * 256), lo = int(rng() % uint32_t(257 - length));
        for (int v = 0; v < 256; ++v) table[v] = intervals ? (v >= lo && v < lo + length) : on(rng);
    }
}

void RandomBytes(CPxImage& img, std::mt19937& rng) {
    for (int y = 0; y < img.Height(); ++y)
        for (int b = 0; b < img.Width() * img.GetByteCount(); ++b)
            img.GetLineData(y)[b] = BYTE(rng());
}

// Draws until a point hits the mask, so the mask must have at least one pixel set or this never
// returns.
CPoint RandomPointInArea(const CPxBImage& mask, std::mt19937& rng) {
    for (;;) {
        const CPoint p(int(rng() % uint32_t(mask.Width())), int(rng() % uint32_t(mask.Height())));
        if (mask.GetAt(p.x, p.y)) return p;
    }
}

}  // namespace

// The processor's word-at-a-time tests and the baseline ones.
TEST(ColorPickerFill, EqualsBreadthFirstFill) {
    for (bool baseline : {false, true}) {
        pxtest::BaselineKernels kernels(baseline);
        SCOPED_TRACE(baseline ? "baseline" : "processor's kernels");
        // Seeded anew in each pass, so both kernel settings meet the same sequence of random
        // draws.
        std::mt19937 rng(24);
        const PXT_ColorModel models[] = {PXCM_GRAY8, PXCM_RGB24, PXCM_RGBA32, PXCM_HSI24,
                                         PXCM_HSIA32};
        // Model, neighbourhood and table kind repeat every 20 rounds, so 40 rounds meet each
        // combination twice. Round 17, for example, is RGBA32 with eight neighbours, interval
        // tables, a random area and value 255.
        for (int round = 0; round < 40; ++round) {
            const PXT_ColorModel model = models[round % 5];
            const bool eight = (round / 5) % 2 == 1;
            const int w = 20 + int(rng() % 180), h = 15 + int(rng() % 40);
            CPxImage src;
            src.Create(model, w, h, 1);
            RandomBytes(src, rng);
            if (round % 3 != 0) {  // an area of interest: a random mask
                CPxBImage area;
                area.Create(w, h, 1);
                std::bernoulli_distribution in(0.9);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) area.SetAt(x, y, in(rng) ? 255 : 0);
                // The area must be in place before picker.Create. The oracle later reads the mask
                // from the picker, so both fills work on the same area.
                src.GetImageInfo().SetAOIImage(area);
            }
            CPxColorPicker picker;
            ASSERT_EQ(picker.Create(&src, 0, nullptr, 1), 1);
            Tables t;
            // Three tables must all accept, and 0.88 cubed is about 0.68, so colour pixels pass
            // about as often as grey ones at 0.7.
            RandomTables(t, src.GetByteCount() == 1 ? 0.7 : 0.88, (round / 10) % 2 == 1, rng);
            picker.SetBounds(t[0], t[1], t[2]);
            const unsigned char value = round % 4 == 0 ? 0 : 255;  // 0 must end as well

            // Seed form, with some pixels marked visited beforehand and a result already written.
            CPxBImage result, visited, oResult, oVisited;
            result.Create(w, h, 1);
            visited.Create(w, h, 1);
            // Pixels marked beforehand act as walls: the fill may neither write them nor pass
            // through them, unless one is the seed.
            for (int i = 0; i < w * h / 20; ++i) visited.SetAt(int(rng() % w), int(rng() % h), 255);
            // The value 99 shows two things: pixels not reached keep their old content, and a
            // written result pixel is not mistaken for a visited one.
            for (int i = 0; i < w * h / 20; ++i) result.SetAt(int(rng() % w), int(rng() % h), 99);
            // Copied before the picker runs, so that both fills start from the same state.
            oResult = result;
            oVisited = visited;
            const CPoint seed = RandomPointInArea(picker.GetAOIMask(), rng);
            ASSERT_EQ(picker.SelectContiguous(&result, &visited, seed,
                                              eight ? NEIGHBOR_8 : NEIGHBOR_4, value),
                      1);
            OracleFill(src, picker.GetAOIMask(), t, oResult, oVisited, {}, seed, eight, value);
            EXPECT_TRUE(SameBytes(result, oResult)) << "round " << round;
            EXPECT_TRUE(SameBytes(visited, oVisited)) << "round " << round;

            // Points form: three examined points before the seed.
            CArray<CPoint, CPoint> points;
            std::vector<CPoint> examined;
            for (int i = 0; i < 3; ++i) {
                examined.push_back(RandomPointInArea(picker.GetAOIMask(), rng));
                points.Add(examined.back());
            }
            const CPoint last = RandomPointInArea(picker.GetAOIMask(), rng);
            points.Add(last);
            // This form takes no visited mask, so the oracle's must be emptied to match a fill
            // that starts with nothing visited.
            result.Clear();
            oResult.Clear();
            oVisited.Clear();
            ASSERT_EQ(picker.SelectContiguous(&result, &points, t[0], t[1], t[2],
                                              eight ? NEIGHBOR_8 : NEIGHBOR_4, value),
                      1);
            OracleFill(src, picker.GetAOIMask(), t, oResult, oVisited, examined, last, eight,
                       value);
            EXPECT_TRUE(SameBytes(result, oResult)) << "points form, round " << round;
        }
    }
}

#if defined(PXV_HAVE_OPENCV)
TEST(ColorPickerFill, ContiguousSelectionEqualsOpenCVFixedRangeFloodFill) {
    std::mt19937 rng(7);
    for (const PXT_ColorModel model : {PXCM_GRAY8, PXCM_RGB24}) {
        for (const PXT_IPNeighbor nb : {NEIGHBOR_4, NEIGHBOR_8}) {
            const int w = 97, h = 61, n = PXF_GetByteCount(model);
            // Smooth ramps with noise, so regions are large and ragged.
            CPxImage img;
            img.Create(model, w, h, 1);
            cv::Mat mat(h, w, n == 1 ? CV_8UC1 : CV_8UC3);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int b = 0; b < n; ++b) {
                        // The largest value is (96 * 3 + 60 * 2) / 3 + 8 = 144, so no byte
                        // overflows and the ramps have no jumps.
                        const BYTE v = BYTE((x * (b + 1) + y * 2) / 3 + int(rng() % 9));
                        img.GetAt(x, y)[b] = v;
                        mat.ptr<BYTE>(y)[x * n + b] = v;
                    }
            // Wider than the noise of 0 .. 8, so neighbouring pixels mostly connect, while the
            // ramp ends the region some way from the seed.
            const int tol = 12;
            const CPoint seed(w / 2, h / 2);
            CPxColorPicker picker;
            picker.Create(&img, 1, nullptr, 1);
            picker.SetNeighbor(nb);
            picker.SetTolerance(tol);
            ASSERT_EQ(picker.SelectContiguous(seed), 1);

            // floodFill wants a mask with a one-pixel border, hence the + 1 on both coordinates
            // when it is read below.
            cv::Mat mask = cv::Mat::zeros(h + 2, w + 2, CV_8UC1);
            // The range is fixed to the seed's colour, not the neighbour's, as the picker's tables
            // are. Only the mask is written, with the 255 from bits 8 and up, so it can be
            // compared directly with the picker's result.
            const int flags = (nb == NEIGHBOR_8 ? 8 : 4) | cv::FLOODFILL_FIXED_RANGE |
                              cv::FLOODFILL_MASK_ONLY | (255 << 8);
            cv::floodFill(mat, mask, cv::Point(seed.x, seed.y), cv::Scalar(), nullptr,
                          cv::Scalar::all(tol), cv::Scalar::all(tol), flags);
            int differ = 0, selected = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    differ += picker.GetObInfo()->GetAt(x, y) != mask.at<BYTE>(y + 1, x + 1);
                    selected += mask.at<BYTE>(y + 1, x + 1) != 0;
                }
            EXPECT_EQ(differ, 0) << "model " << model << " nb " << nb;
            // Equality alone would also hold for two empty or two full masks. These limits demand
            // more than 200 and fewer than 4437 of the 5917 pixels.
            EXPECT_GT(selected, 200) << "a region worth comparing";
            EXPECT_LT(selected, w * h * 3 / 4);
        }
    }
}
#endif
