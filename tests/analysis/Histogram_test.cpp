// CPxHistogram on bin arrays: curves, peak and valley search, merging, circular mode, the best
// bin and the bin-position scans.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pxvision/analysis/PxHistogram.h"
#include "pxvision/platform/PxFile.h"
#include "tests/data/DataTestDir.h"
#include "tests/support/FullDisk.h"

namespace {

// Exposes the protected search steps and record helpers.
class Probe : public CPxHistogram {
public:
    using CPxHistogram::CPxHistogram;
    using CPxHistogram::HDArrayGetNext;
    using CPxHistogram::HDArrayGetPrev;
    using CPxHistogram::HDArrayRemoveAt;
    using CPxHistogram::SearchMaximaMinima;
};

// Create comes first because it fixes the length that the bins are written into. Calling this
// again on the same object replaces both length and counts.
void setCounts(CPxHistogram& h, const std::vector<int>& counts, int circular = 0) {
    h.Create(static_cast<int>(counts.size()), circular);
    for (size_t i = 0; i < counts.size(); ++i) h.SetAt(static_cast<int>(i), counts[i]);
}

// A triangle of the given height and half width around centre, added into counts.
void addTriangle(std::vector<int>& counts, int centre, int halfWidth, int height) {
    const int n = static_cast<int>(counts.size());
    for (int d = -halfWidth; d <= halfWidth; ++d) {
        // The remainder of a negative number is negative in C++, so n is added and the remainder
        // taken again: bin -8 of 256 becomes -8 + 256 = 248. Triangles near an end wrap round to
        // the other one.
        const int x = ((centre + d) % n + n) % n;
        // Dividing by halfWidth + 1 keeps the outermost bins above zero: height 300 and half width
        // 6 give 300 - 1800 / 7 = 43 at the foot.
        counts[static_cast<size_t>(x)] += height - height * std::abs(d) / (halfWidth + 1);
    }
}

// Keeps the array's own order, so comparing the result with a list checks the sorting as well as
// the positions.
std::vector<int> positions(const CPxHistDensityArray& a) {
    std::vector<int> v;
    for (const CPxHistDensity* r : a) v.push_back(r->m_nPos);
    return v;
}

// ---- Smoothing against the plain algorithm --------------------------------------------------

// The smoothing as the interface describes it, summing every window from scratch.
std::vector<int> smoothOracle(std::vector<int> dst, const std::vector<int>& src, int passes, int hw,
                              int from, int to) {
    const int n = static_cast<int>(src.size());
    if (passes == 0) return src;
    if (to == -1) to = n - 1;
    std::vector<int> a = src;  // the copy
    std::vector<int>* in = &a;
    std::vector<int>* out = &dst;
    for (int p = 0; p < passes; ++p) {
        // Bins outside from..to are not written, so they keep what their buffer held at the start:
        // the old destination after an odd number of passes, the source after an even one.
        for (int x = from; x <= to; ++x) {
            long long sum = 0;
            int count = 0;
            for (int k = x - hw; k <= x + hw; ++k) {
                // The window is cut at the range ends and the sum divided by the bins actually
                // added. Bin x itself is in range, so count is at least 1.
                if (k >= from && k <= to) {
                    sum += (*in)[static_cast<size_t>(k)];
                    ++count;
                }
            }
            (*out)[static_cast<size_t>(x)] = static_cast<int>(sum / count);
        }
        std::swap(in, out);
    }
    return *in;
}

// Random lengths, passes, half widths and sub-ranges are smoothed by the plain algorithm and by
// the class, which must agree in every bin, including those outside the range.
TEST(HistogramSmooth, AgreesWithPlainAlgorithm) {
    std::mt19937 rng(6);
    for (int trial = 0; trial < 300; ++trial) {
        const int n = 1 + static_cast<int>(rng() % 40);
        std::vector<int> src(static_cast<size_t>(n)), dst(static_cast<size_t>(n));
        for (int& v : src) v = static_cast<int>(rng() % 2001) - 1000;  // negatives truncate to 0
        // The destination starts with values of its own, so a bin overwritten outside the range
        // would show up.
        for (int& v : dst) v = static_cast<int>(rng() % 100);
        const int passes = static_cast<int>(rng() % 4);
        const int hw = static_cast<int>(rng() % 5);
        const int from = static_cast<int>(rng() % static_cast<unsigned>(n));
        const int to = (rng() % 4 == 0)
                           ? -1
                           : from + static_cast<int>(rng() % static_cast<unsigned>(n - from));
        const std::vector<int> expected = smoothOracle(dst, src, passes, hw, from, to);
        CPxHistogram h;
        h.Create(n, 0);
        std::vector<int> got = dst;
        ASSERT_EQ(h.SmoothHistogram(got.data(), src.data(), passes, hw, from, to), 1);
        ASSERT_EQ(got, expected) << "n " << n << " passes " << passes << " hw " << hw << " ["
                                 << from << ", " << to << "]";
    }
}

TEST(HistogramSmooth, InPlaceAndMissingInput) {
    CPxHistogram h;
    h.Create(5, 0);
    std::vector<int> v = {0, 0, 9, 0, 0};
    ASSERT_EQ(h.SmoothHistogram(v.data(), 1, 1), 1);
    // The 9 is shared by the three windows that contain it, 9 / 3 = 3 each. Had the pass read its
    // own output, bin 2 would come to (3 + 9 + 0) / 3 = 4.
    EXPECT_EQ(v, (std::vector<int>{0, 3, 3, 3, 0}));
    EXPECT_EQ(h.SmoothHistogram(nullptr, v.data(), 1, 1, 0), 0);
    CPxHistogram empty;
    EXPECT_EQ(empty.SetSmoothed(1, 1), 0);
    EXPECT_EQ(empty.SetGradient(1, 1), 0);
    EXPECT_EQ(empty.SetLaplacian(1, 1), 0);
    EXPECT_EQ(empty.SetAnalysisHistogram(1, 1, 1, 1), 0);
    EXPECT_EQ(empty.FindBinPosArray(1, 1, 1, 1), 0);
}

// ---- Difference curves ------------------------------------------------------------------------

TEST(HistogramCurves, DifferencesOfSmoothedCurves) {
    // A parabola: smoothing with zero passes keeps it; the differences are linear, constant, 0.
    std::vector<int> counts(12);
    for (int i = 0; i < 12; ++i) counts[static_cast<size_t>(i)] = i * i;
    CPxHistogram h;
    setCounts(h, counts);
    EXPECT_EQ(h.SetLaplacian(0, 1), 0);  // needs the gradient first
    ASSERT_EQ(h.SetAnalysisHistogram(0, 0, 0, 1), 1);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(h.GetAt(PXHT_SMOOTHED, i), i * i);
    // Both end bins of the gradient are fixed at 0, although the counts do rise by 1 from bin 0 to
    // bin 1.
    EXPECT_EQ(h.GetAt(PXHT_GRADIENT, 0), 0);
    EXPECT_EQ(h.GetAt(PXHT_GRADIENT, 11), 0);
    // Each inner bin is the next count minus its own: (i + 1) * (i + 1) - i * i = 2 * i + 1, which
    // makes 21 at bin 10.
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(h.GetAt(PXHT_GRADIENT, i), 2 * i + 1) << i;
    // laplacian[i] = g[i + 1] - g[i]: 2 inside, with g[11] = 0 at the end.
    for (int i = 1; i <= 9; ++i) EXPECT_EQ(h.GetAt(PXHT_LAPLACIAN, i), 2) << i;
    // The forced zero at the end shows here: g[11] - g[10] = 0 - 21.
    EXPECT_EQ(h.GetAt(PXHT_LAPLACIAN, 10), -21);
    // third[i] = l[i + 1] - l[i] for 1..9.
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(h.GetAt(PXHT_3RD_DIFF, i), 0) << i;
    // The jump travels on: l[10] - l[9] = -21 - 2 = -23.
    EXPECT_EQ(h.GetAt(PXHT_3RD_DIFF, 9), -23);
    EXPECT_EQ(h.GetAt(PXHT_3RD_DIFF, 10), 0);
    EXPECT_NE(h.GetGradient(), nullptr);
    EXPECT_NE(h.GetLaplacian(), nullptr);
}

// ---- Queries and export -----------------------------------------------------------------------

TEST(HistogramQueries, RangesMeansAndDataEnds) {
    CPxHistogram h;
    h.Create(256, 0);
    for (int i = 0; i < 256; ++i) h.SetAt(i, 2);
    // The end bin is left out: 128 bins of 2 sum to 256, and 256 / 256 bins is 1.0. With bin 128
    // included the mean would be 258 / 256.
    EXPECT_DOUBLE_EQ(h.GetMean(0, 128), 1.0);  // divided by the bin count
    EXPECT_DOUBLE_EQ(h.GetMean(), 2.0);
    h.SetAt(10, 7);
    h.SetAt(200, 7);
    h.SetAt(50, -3);
    int pos = -1;
    EXPECT_EQ(h.GetMax(&pos), 7);
    EXPECT_EQ(pos, 10);  // first on ties
    EXPECT_EQ(h.GetMaxPos(11, -1), 200);
    // A range reaching outside the bins is cut to them, so -5 to 1000 searches the whole
    // histogram.
    EXPECT_EQ(h.GetMin(&pos, -5, 1000), -3);
    EXPECT_EQ(pos, 50);
    EXPECT_EQ(h.GetMinPos(60, 70), 60);

    CPxHistogram neg;
    setCounts(neg, {-5, -2, -9, 0, 0});
    // None of -5, -2 and -9 exceeds the starting value 0, so the maximum stays 0 and the position
    // stays at the start of the range, 0 here and 1 in the next call.
    EXPECT_EQ(neg.GetMax(&pos, 0, 3), 0);  // starts from 0
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(neg.GetMax(&pos, 1, 3), 0);
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(neg.GetLMostDataPos(PXHT_HISTOGRAM), 0);
    EXPECT_EQ(neg.GetRMostDataPos(PXHT_HISTOGRAM), 2);
    EXPECT_EQ(neg.GetLMostDataPos(PXHT_GRADIENT), -1);

    CPxHistogram add;
    add.Create(3, 0);
    add.AddAt(1);
    add.AddAt(1, 41);
    add.AddAt(2, -5);
    EXPECT_EQ(add.GetAt(1), 42);
    EXPECT_EQ(add.GetAt(2), -5);
    add.SetAt(0, INT32_MAX);
    add.AddAt(0);  // wraps as 32-bit arithmetic does, without undefined behaviour
    EXPECT_EQ(add.GetAt(0), INT32_MIN);

    CPxHistogram zeros;
    zeros.Create(4, 0);
    EXPECT_EQ(zeros.GetLMostDataPos(PXHT_HISTOGRAM), -1);
    EXPECT_EQ(zeros.GetRMostDataPos(PXHT_HISTOGRAM), -1);
    EXPECT_EQ(zeros.Create(-1, 0), 0);
    EXPECT_EQ(zeros.GetLength(), 4);
}

TEST(HistogramSave, TextLinesAndAbsentCurve) {
    const std::string path = testing::TempDir() + "pxv_hist_save.txt";
    std::remove(path.c_str());
    CPxHistogram h;
    setCounts(h, {3, 0, -2, 12});
    // The gradient has not been computed: the call returns 0 and must not even create an empty
    // file.
    EXPECT_EQ(h.SaveHistogram(PXHT_GRADIENT, path.c_str()), 0);
    EXPECT_FALSE(std::ifstream(path).good());
    ASSERT_EQ(h.SaveHistogram(path.c_str()), 1);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "3\n0\n-2\n12\n");
    std::remove(path.c_str());
    EXPECT_THROW(h.SaveHistogram("/nonexistent-dir/x/hist.txt"), CFileException);
}

// Saves a small histogram, then one too large for the room there is. The second save must throw,
// keep the first file's text and leave no other file in the folder. The lambda returns the first
// thing that went wrong, or an empty string.
TEST(HistogramFile, AFullDiskRaisesAndKeepsThePreviousFile) {
    pxtest::ScratchDir dir;
    const auto result = pxtest::RunWithFullDisk(
        dir.file("small"), [](const std::string& folder, size_t room) -> std::string {
            const std::string path = folder + "/hist.txt";
            CPxHistogram h;
            setCounts(h, {1, 2});
            if (h.SaveHistogram(path.c_str()) != 1) return "the small histogram was not saved";
            // Each line is 1000000 and a newline, 8 bytes, so room / 2 bins need four times room.
            setCounts(h, std::vector<int>(room / 2, 1000000));  // 8 bytes a line
            try {
                h.SaveHistogram(path.c_str());
                return "a save larger than the disk succeeded";
            } catch (const CFileException&) {
            }
            if (pxtest::readFile(path) != "1\n2\n") return "the previous file was damaged";
            if (pxtest::namesIn(folder).size() != 1) return "a temporary file was left behind";
            return "";
        });
    RecordProperty("full_disk", result.method);
    EXPECT_EQ(result.failure, "") << "(" << result.method << ")";
}

// ---- Peak and valley search -------------------------------------------------------------------

TEST(HistogramPeaks, FlatTopIsRecordedAtItsMiddle) {
    struct Case {
        int first, last, expected;
    };
    // A top of even length has no middle bin: 100..105 gives (100 + 105) / 2 = 102, rounded down.
    for (const Case& c : {Case{100, 104, 102}, Case{100, 105, 102}, Case{100, 100, 100}}) {
        std::vector<int> counts(256, 0);
        for (int x = 80; x < c.first; ++x) counts[static_cast<size_t>(x)] = x - 79;
        for (int x = c.first; x <= c.last; ++x) counts[static_cast<size_t>(x)] = 50;
        for (int x = c.last + 1; x < c.last + 20; ++x)
            counts[static_cast<size_t>(x)] = c.last + 20 - x;
        Probe h;
        setCounts(h, counts);
        // The search reads the smoothed curve, which therefore has to be filled first.
        h.SetSmoothed(0, 0);  // the counts as they are
        ASSERT_EQ(h.SearchMaximaMinima(), 1);
        EXPECT_EQ(h.GetMaximaArray()[0]->m_nPos, c.expected);
        EXPECT_EQ(h.GetMaximaArray()[0]->m_nValue, 50);
        // The zeros on the left have no peak before them and those on the right never rise again,
        // so neither run counts as a valley.
        EXPECT_EQ(h.GetMinimaArray().GetSize(), 0);
    }
}

TEST(HistogramPeaks, LinksNeighboursAndSorts) {
    std::vector<int> counts(256, 0);
    addTriangle(counts, 40, 6, 300);
    addTriangle(counts, 120, 6, 900);
    addTriangle(counts, 200, 6, 600);
    CPxHistogram h;
    setCounts(h, counts);
    // The first argument picks the sort key, bin position for 1 and value for 0, as the sort calls
    // below show.
    ASSERT_EQ(h.SetMaximaMinima(1, PXSD_ASCENDING), 1);
    ASSERT_EQ(positions(h.GetMaximaArray()), (std::vector<int>{40, 120, 200}));
    // Valleys in the middle of the zero runs between the triangles.
    ASSERT_EQ(positions(h.GetMinimaArray()), (std::vector<int>{80, 160}));
    const CPxHistDensity& mid = *h.GetMaximaArray()[1];
    EXPECT_EQ(mid.m_nPrevPos, 80);
    EXPECT_EQ(mid.m_nNextPos, 160);
    const CPxHistDensity& first = *h.GetMaximaArray()[0];
    EXPECT_EQ(first.m_nPrevPos, -1);  // not circular: nothing before
    EXPECT_EQ(first.m_nNextPos, 80);
    const CPxHistDensity& v = *h.GetMinimaArray()[1];
    EXPECT_EQ(v.m_nPrevPos, 120);
    EXPECT_EQ(v.m_nNextPos, 200);
    // Linked values come from the smoothed curve, not from the counts.
    EXPECT_EQ(v.m_nNextValue, h.GetAt(PXHT_SMOOTHED, 200));

    ASSERT_EQ(h.SortMaximaArray(0, PXSD_DESCENDING), 1);
    EXPECT_EQ(positions(h.GetMaximaArray()), (std::vector<int>{120, 200, 40}));
    ASSERT_EQ(h.SortMaximaArray(0, static_cast<PXT_SortDirection>(5)), 1);  // descending too
    EXPECT_EQ(positions(h.GetMaximaArray()), (std::vector<int>{120, 200, 40}));
    ASSERT_EQ(h.SortMaximaArray(0, PXSD_ASCENDING), 1);
    EXPECT_EQ(positions(h.GetMaximaArray()), (std::vector<int>{40, 200, 120}));
    ASSERT_EQ(h.SortMaximaArray(1, PXSD_ASCENDING), 1);
    EXPECT_EQ(positions(h.GetMaximaArray()), (std::vector<int>{40, 120, 200}));
    ASSERT_EQ(h.SortValidMaximaArray(7, PXSD_DESCENDING), 1);
    EXPECT_EQ(positions(h.GetValidMaximaArray()), (std::vector<int>{200, 120, 40}));
}

TEST(HistogramPeaks, CloseNeighboursMergeOnlyWhenThereAreTooManyPeaks) {
    struct Case {
        int gap;
        int maxCount;
        std::vector<int> expected;
    };
    // 0.05 of 256 bins is 12.8, which puts a gap of 12 within reach and 13 beyond it. In the last
    // case three peaks meet a limit of three, so even a gap of 10 is left alone.
    const Case cases[] = {
        {10, 2, {60, 180}},      // 50 and 60 within D = 12: one group at the higher peak
        {12, 2, {62, 180}},      // D itself still merges
        {13, 2, {50, 63, 180}},  // beyond D: separate
        {10, 3, {50, 60, 180}},  // no more peaks than maxCount: nothing merged
    };
    for (const Case& c : cases) {
        std::vector<int> counts(256, 0);
        addTriangle(counts, 50, 3, 500);
        addTriangle(counts, 50 + c.gap, 3, 700);
        addTriangle(counts, 180, 3, 600);
        CPxHistogram h;
        setCounts(h, counts);
        h.SetMaximaFindInfo(c.maxCount, 2.0, 0.05, 0.05);
        ASSERT_EQ(h.SetMaximaMinima(1, PXSD_ASCENDING), 1);
        // The raw list keeps its three peaks whatever is merged; only the valid list shrinks.
        ASSERT_EQ(h.GetMaximaArray().GetSize(), 3) << "gap " << c.gap;
        EXPECT_EQ(positions(h.GetValidMaximaArray()), c.expected) << "gap " << c.gap;
    }
}

TEST(HistogramPeaks, MergedGroupKeepsFirstPreviousAndLastNext) {
    std::vector<int> counts(256, 0);
    addTriangle(counts, 50, 3, 700);
    addTriangle(counts, 60, 3, 500);
    addTriangle(counts, 180, 3, 600);
    // Bins 54..56 lie between the feet 53 and 57 of the first two triangles. Filling them with 60
    // keeps a valley there, but one less deep than the empty run further right.
    for (int x = 54; x <= 56; ++x) counts[static_cast<size_t>(x)] = 60;  // a shallow valley
    CPxHistogram h;
    setCounts(h, counts);
    ASSERT_EQ(h.SetMaximaMinima(1, PXSD_ASCENDING), 1);
    ASSERT_EQ(positions(h.GetValidMaximaArray()), (std::vector<int>{50, 180}));
    const CPxHistDensity& group = *h.GetValidMaximaArray()[0];
    EXPECT_EQ(group.m_nValue, h.GetAt(PXHT_SMOOTHED, 50));  // the stronger member's value
    EXPECT_EQ(group.m_nPrevPos, -1);
    EXPECT_EQ(group.m_nNextPos, h.GetMaximaArray()[1]->m_nNextPos);  // the valley before 180
    // One valid valley between the two groups: the deeper of the two minima between them (the
    // middle of the empty run 65..175, not the shallow one at 55), valued by the counts.
    ASSERT_EQ(positions(h.GetMinimaArray()), (std::vector<int>{55, 120}));
    ASSERT_EQ(h.GetValidMinimaArray().GetSize(), 1);
    const CPxHistDensity& valley = *h.GetValidMinimaArray()[0];
    EXPECT_EQ(valley.m_nPos, 120);
    EXPECT_EQ(valley.m_nValue, h.GetAt(valley.m_nPos));
    // The valley is linked to the valid groups on either side, so its previous position is 50 and
    // not the raw peak at 60 that lies closer.
    EXPECT_EQ(valley.m_nPrevPos, 50);
    EXPECT_EQ(valley.m_nNextPos, 180);
    // The references group and valley point at records that this call replaces, so they must not
    // be read after it.
    EXPECT_EQ(h.FindBestBinPos(), 120);  // runs the search again (the records are renewed)
    EXPECT_EQ(h.GetBestBinPosPrevMaxima(), 50);
    EXPECT_EQ(h.GetBestBinPosNextMaxima(), 180);
}

TEST(HistogramPeaks, WeakPeaksArePruned) {
    // Three peaks, one of them tiny: it falls below 5 % of the strongest density difference.
    std::vector<int> counts(256, 0);
    addTriangle(counts, 40, 5, 1000);
    addTriangle(counts, 128, 5, 20);
    addTriangle(counts, 210, 5, 1200);
    CPxHistogram h;
    setCounts(h, counts);
    ASSERT_EQ(h.SetMaximaMinima(1, PXSD_ASCENDING), 1);
    // The small peak at 128 is dropped from the valid list only; the two raw valleys below show
    // that the search did find it.
    EXPECT_EQ(positions(h.GetValidMaximaArray()), (std::vector<int>{40, 210}));
    // Two equally deep valleys lie between the remaining peaks (the middles of the empty runs
    // 47..121 and 135..203): the first is taken.
    ASSERT_EQ(positions(h.GetMinimaArray()), (std::vector<int>{84, 169}));
    ASSERT_EQ(h.GetValidMinimaArray().GetSize(), 1);
    EXPECT_EQ(h.FindBestBinPos(), 84);
}

TEST(HistogramPeaks, ValueSortedPeaksGiveNoValleyForFallingPairs) {
    std::vector<int> counts(256, 0);
    addTriangle(counts, 40, 3, 900);
    addTriangle(counts, 120, 3, 300);
    addTriangle(counts, 200, 3, 600);
    CPxHistogram h;
    setCounts(h, counts);
    h.SetMaximaFindInfo(1, 4.0, 0.05, 0.0);
    // Sorting by falling value puts the valid list in the order 40, 200, 120. Valleys are formed
    // from neighbours in this list, so its order decides which pairs can have one.
    ASSERT_EQ(h.SetMaximaMinima(0, PXSD_DESCENDING), 1);
    EXPECT_EQ(positions(h.GetValidMaximaArray()), (std::vector<int>{40, 200, 120}));
    // (40, 200) has valleys between; (200, 120) runs backwards and gets none.
    ASSERT_EQ(h.GetValidMinimaArray().GetSize(), 1);
    EXPECT_EQ(h.GetValidMinimaArray()[0]->m_nPrevPos, 40);
    EXPECT_EQ(h.GetValidMinimaArray()[0]->m_nNextPos, 200);
}

TEST(HistogramPeaks, CircularPeakAcrossBinZeroIsFoundOnce) {
    struct Case {
        int centre;
        int flatFrom, flatTo;  // an optional flat top, in circular bins
        int expected;
    };
    // The middle of a flat top is counted round the ring: 254, 255, 0, 1 has its middle at 254 + 3
    // / 2 = 255, and the nine bins 253 to 5 have theirs at 253 + 4 = 257, which is bin 1.
    const Case cases[] = {{0, -1, -1, 0}, {255, -1, -1, 255}, {2, 254, 1, 255}, {1, 253, 5, 1}};
    for (const Case& c : cases) {
        std::vector<int> counts(256, 0);
        addTriangle(counts, c.centre, 8, 400);
        if (c.flatFrom >= 0) {
            // The top starts at a higher bin number than it ends, so a condition x <= flatTo would
            // not work. The check follows the write, so flatTo itself is filled.
            for (int x = c.flatFrom;; x = (x + 1) % 256) {
                counts[static_cast<size_t>(x)] = 500;
                if (x == c.flatTo) break;
            }
        }
        addTriangle(counts, 128, 8, 300);
        Probe h(1);
        setCounts(h, counts, 1);
        h.SetSmoothed(0, 0);
        ASSERT_EQ(h.SearchMaximaMinima(), 2) << "centre " << c.centre;
        EXPECT_EQ(positions(h.GetMaximaArray()),
                  (std::vector<int>{std::min(c.expected, 128), std::max(c.expected, 128)}));
        ASSERT_EQ(h.GetMinimaArray().GetSize(), 2);
    }
}

TEST(HistogramPeaks, CircularLinksWrapAround) {
    std::vector<int> counts(256, 0);
    addTriangle(counts, 0, 8, 400);
    addTriangle(counts, 128, 8, 300);
    Probe h(1);
    setCounts(h, counts, 1);
    ASSERT_EQ(h.SetMaximaMinima(1, PXSD_ASCENDING), 1);
    ASSERT_EQ(positions(h.GetMaximaArray()), (std::vector<int>{0, 128}));
    const std::vector<int> valleys = positions(h.GetMinimaArray());
    ASSERT_EQ(valleys.size(), 2u);
    const CPxHistDensity& atZero = *h.GetMaximaArray()[0];
    EXPECT_EQ(atZero.m_nPrevPos, valleys[1]);  // wraps to the last valley
    EXPECT_EQ(atZero.m_nNextPos, valleys[0]);
    const CPxHistDensity& lastValley = *h.GetMinimaArray()[1];
    EXPECT_EQ(lastValley.m_nPrevPos, 128);
    EXPECT_EQ(lastValley.m_nNextPos, 0);  // wraps to the first peak

    // Without the circular flag the look-ups stop at the ends.
    Probe line;
    setCounts(line, counts);
    line.SetMaximaMinima(1, PXSD_ASCENDING);
    EXPECT_EQ(line.HDArrayGetPrev(line.GetMaximaArray(), 0), nullptr);
    EXPECT_EQ(line.HDArrayGetNext(line.GetMaximaArray(), 255), nullptr);
}

TEST(HistogramPeaks, TooManyPeaksAreSmoothedAway) {
    // Noise on two broad modes gives dozens of raw peaks; re-smoothing brings them to the limit.
    std::mt19937 rng(11);
    std::vector<int> counts(256);
    for (int x = 0; x < 256; ++x) {
        const double a = 4000 * std::exp(-0.5 * std::pow((x - 60) / 12.0, 2));
        const double b = 3000 * std::exp(-0.5 * std::pow((x - 180) / 15.0, 2));
        counts[static_cast<size_t>(x)] = static_cast<int>(a + b) + static_cast<int>(rng() % 200);
    }
    CPxHistogram h;
    setCounts(h, counts);
    const int best = h.FindBestBinPos();
    EXPECT_LE(h.GetMaximaArray().GetSize(), 4);
    // The exact bins depend on the noise, so the valley is only required to lie between the modes
    // and the two peaks within 20 bins of 60 and 180.
    EXPECT_GT(best, 90);
    EXPECT_LT(best, 150);
    EXPECT_GE(h.GetBestBinPosPrevMaxima(), 40);
    EXPECT_LE(h.GetBestBinPosPrevMaxima(), 80);
    EXPECT_GE(h.GetBestBinPosNextMaxima(), 160);
    EXPECT_LE(h.GetBestBinPosNextMaxima(), 200);
}

// ---- Best bin ---------------------------------------------------------------------------------

TEST(HistogramBestBin, OnePeakUsesLowestBinAndTenPercentMargin) {
    // With no valley the lowest allowed bin is taken, and the bounds lie 26 bins to either side, a
    // tenth of 256 rounded. For bin 1 that is -25, cut to 0, and 27; for bin 253 it is 227 and
    // 279, cut to 256.
    struct Case {
        int peak;
        int best, prev, next;
    };
    // Rising towards a peak at 200 from bin 0: the lowest bin allowed is 1. Falling from a peak
    // at 60 to the last bin: the lowest of 1..253 is 253.
    for (const Case& c : {Case{200, 1, 0, 27}, Case{60, 253, 227, 256}}) {
        std::vector<int> counts(256);
        for (int x = 0; x < 256; ++x) {
            counts[static_cast<size_t>(x)] =
                x <= c.peak ? 10 * x + 5 : 10 * c.peak + 5 - 10 * (x - c.peak);
            if (counts[static_cast<size_t>(x)] < 0) counts[static_cast<size_t>(x)] = 0;
        }
        // The falling line above would reach 0 at bin 121 and stay there. A gentler slope, 585 at
        // bin 61 down to 3 at bin 255, keeps the lowest allowed bin at the far end: 253, with 9
        // counts.
        if (c.peak == 60) {
            for (int x = 61; x < 256; ++x) counts[static_cast<size_t>(x)] = 3 * (256 - x);
        }
        CPxHistogram h;
        setCounts(h, counts);
        EXPECT_EQ(h.FindBestBinPos(), c.best) << "peak " << c.peak;
        EXPECT_EQ(h.GetMinimaArray().GetSize(), 0);
        EXPECT_EQ(h.GetBestBinPos(), c.best);
        EXPECT_EQ(h.GetBestBinPosPrevMaxima(), c.prev);
        EXPECT_EQ(h.GetBestBinPosNextMaxima(), c.next);
    }
}

TEST(HistogramBestBin, EmptyOrTinyHistogramsHaveNoBestBin) {
    CPxHistogram none;
    EXPECT_EQ(none.FindBestBinPos(), -1);
    CPxHistogram one;
    one.Create(1, 0);
    one.SetAt(0, 5);
    EXPECT_EQ(one.FindBestBinPos(), -1);
    CPxHistogram two;
    setCounts(two, {4, 1});
    EXPECT_EQ(two.FindBestBinPos(), 1);
    CPxHistogram zeros;
    zeros.Create(256, 0);
    EXPECT_EQ(zeros.FindBestBinPos(), 1);  // all equal: the first allowed bin
}

TEST(HistogramBestBin, HugeCountsRankValleysExactly) {
    // Density differences of millions of counts exceed 32 bits: the deeper valley must still win.
    std::vector<int> counts(256, 0);
    // Taking the heights alone, the valley between 40 and 128 rates 9000000 * 9000000 = 8.1e13 and
    // the next one 9000000 * 8000000 = 7.2e13, both far above the 32-bit limit of about 2.1e9.
    addTriangle(counts, 40, 4, 9000000);
    addTriangle(counts, 128, 4, 9000000);
    addTriangle(counts, 220, 4, 8000000);  // 32-bit products would favour the 128..220 valley
    CPxHistogram h;
    setCounts(h, counts);
    h.SetMaximaFindInfo(3, 2.0, 0.05, 0.05);
    const int best = h.FindBestBinPos();
    EXPECT_GT(best, 40);
    EXPECT_LT(best, 128);
    const CPxHistDensity& a = *h.GetValidMinimaArray()[0];
    EXPECT_EQ(a.GetDensityDiff(), INT32_MAX);  // the 32-bit accessor saturates
    EXPECT_GT(a.GetDensityDiff64(), static_cast<ULONGLONG>(INT32_MAX));
}

TEST(HistogramBestBin, ValleyWithoutNextPeakEndsAtTheLastBin) {
    std::vector<int> counts(64, 0);
    addTriangle(counts, 10, 4, 100);
    for (int x = 40; x < 64; ++x) counts[static_cast<size_t>(x)] = 10 * (x - 39);  // still rising
    CPxHistogram h;
    setCounts(h, counts);
    const int best = h.FindBestBinPos();
    EXPECT_GT(best, 14);
    EXPECT_LT(best, 41);
    EXPECT_EQ(h.GetBestBinPosPrevMaxima(), 10);
    // With no peak after the valley the upper bound is the length, 64, one past the last bin 63.
    EXPECT_EQ(h.GetBestBinPosNextMaxima(), 64);
}

TEST(HistogramBestBin, AnyCurveGivesABestBinInsideItsPeaks) {
    // Random lengths, settings and values, the int extremes included: the search ends, stays in
    // range and (without wrapping) brackets the best bin by its two bounds.
    std::mt19937 rng(66);
    const int extremes[] = {INT32_MIN, INT32_MAX, 0, -1, 1};
    for (int trial = 0; trial < 200; ++trial) {
        const int n = static_cast<int>(rng() % 300);
        const int circular = static_cast<int>(rng() % 2);
        std::vector<int> counts(static_cast<size_t>(n));
        const int kind = static_cast<int>(rng() % 3);
        for (int& v : counts) {
            v = kind == 0   ? static_cast<int>(rng() % 50)
                : kind == 1 ? static_cast<int>(rng())
                            : extremes[rng() % 5];
        }
        CPxHistogram h(circular);
        setCounts(h, counts, circular);
        h.SetMaximaFindInfo(static_cast<int>(rng() % 5) - 1, (rng() % 40) / 10.0,
                            (rng() % 30) / 100.0, (rng() % 3 == 0) ? 1e30 : (rng() % 20) / 100.0);
        const int best = h.FindBestBinPos();
        ASSERT_GE(best, -1);
        ASSERT_LT(best, std::max(n, 1));
        // On a ring a bound may wrap past bin 0 and lie on the other side of the best bin, so the
        // order is checked only without wrapping.
        if (best >= 0 && !circular) {
            EXPECT_LE(0, h.GetBestBinPosPrevMaxima());
            EXPECT_LE(h.GetBestBinPosPrevMaxima(), best);
            EXPECT_LE(best, h.GetBestBinPosNextMaxima());
            EXPECT_LE(h.GetBestBinPosNextMaxima(), n);
        }
        h.FindBinPosArray(1, 1, 1, static_cast<int>(rng() % 4));
        // The positions are unsigned: a negative one would turn into a huge value and fail here.
        // With n = 0 no value could pass, so the list has to be empty.
        for (UINT p : h.GetBinPosArray()) ASSERT_LT(p, static_cast<UINT>(n));
    }
}

// ---- Records ----------------------------------------------------------------------------------

TEST(HistogramRecords, DensityDifferencesAndRemoval) {
    // Built from a position and a value. The two differences are 50 - 20 = 30 and 50 - 45 = 5, and
    // their product, 150, is the density difference.
    CPxHistDensity d(10, 50);
    EXPECT_EQ(d.m_nPrevPos, -1);
    d.m_nPrevValue = 20;
    d.m_nNextValue = 45;
    EXPECT_EQ(d.GetPrevDensityDiff(), 30);
    EXPECT_EQ(d.GetNextDensityDiff(), 5);
    EXPECT_EQ(d.GetDensityDiff(), 150);
    CPxHistDensity copy;
    copy = d;
    EXPECT_EQ(copy.m_nPos, 10);
    EXPECT_EQ(copy.m_nNextValue, 45);

    CPxHistDensityArray a;
    for (int i = 0; i < 3; ++i) a.Add(new CPxHistDensity(i, i));
    // Of the indices that do not exist, 4 is answered with 0, while 3, equal to the size, and -1
    // throw.
    EXPECT_EQ(Probe::HDArrayRemoveAt(a, 4), 0);
    EXPECT_THROW(Probe::HDArrayRemoveAt(a, 3), CInvalidArgException);
    EXPECT_THROW(Probe::HDArrayRemoveAt(a, -1), CInvalidArgException);
    EXPECT_EQ(Probe::HDArrayRemoveAt(a, 1), 1);
    ASSERT_EQ(a.GetSize(), 2);
    EXPECT_EQ(a[1]->m_nPos, 2);
    for (CPxHistDensity* r : a) delete r;
}

// A copy must have buffers and records of its own: the pointers differ, the contents agree, and
// giving the source 4 new bins leaves the copy with its 256 and the count of 100 at bin 60.
TEST(HistogramRecords, CopiesOwnTheirData) {
    std::vector<int> counts(256, 0);
    addTriangle(counts, 60, 5, 100);
    addTriangle(counts, 190, 5, 100);
    CPxHistogram h;
    setCounts(h, counts);
    h.FindBestBinPos();
    CPxHistogram copy(h);
    EXPECT_NE(copy.GetHistogram(), h.GetHistogram());
    EXPECT_NE(copy.GetMaximaArray()[0], h.GetMaximaArray()[0]);
    EXPECT_EQ(positions(copy.GetMaximaArray()), positions(h.GetMaximaArray()));
    EXPECT_EQ(copy.GetBestBinPos(), h.GetBestBinPos());
    h.Create(4, 0);
    EXPECT_EQ(copy.GetLength(), 256);
    EXPECT_EQ(copy.GetAt(60), 100);
}

// ---- Bin positions ----------------------------------------------------------------------------

TEST(HistogramBinPos, GradientZeroCrossingsGiveValleys) {
    std::vector<int> counts(256, 0);
    addTriangle(counts, 50, 20, 1000);
    addTriangle(counts, 150, 20, 1000);
    addTriangle(counts, 220, 15, 800);
    CPxHistogram h;
    setCounts(h, counts);
    ASSERT_EQ(h.FindBinPosArray(1, 1, 1, 1), 2);
    const CUIntArray& p = h.GetBinPosArray();
    // The bounds are the feet of the triangles: 50 + 20 = 70 to 150 - 20 = 130, then 170 to 220 -
    // 15 = 205. Each position has to lie in the empty run between.
    EXPECT_GT(p[0], 70u);
    EXPECT_LT(p[0], 130u);
    EXPECT_GT(p[1], 170u);
    EXPECT_LT(p[1], 205u);
    // Run alone on the gradient computed above: the same positions.
    EXPECT_EQ(h.FindBinPosArraybyGradient(), 2);
    EXPECT_EQ(h.GetBinPosArray()[0], p[0]);

    // Exact positions on a hand-made gradient: falling at 3, flat 4..6, rising at 7 -> 5.
    CPxHistogram g;
    // The differences are -4 at bin 3, 0 at 4..6 and 3 at bin 7, and the middle of the change from
    // falling to rising is (3 + 7) / 2 = 5.
    setCounts(g, {9, 9, 9, 9, 5, 5, 5, 5, 8, 8});
    g.SetGradient(0, 0);
    ASSERT_EQ(g.FindBinPosArraybyGradient(), 1);
    EXPECT_EQ(g.GetBinPosArray()[0], 5u);
    EXPECT_EQ(g.FindBinPosArrayby3rdDiff(), 0);  // no third difference computed
}

TEST(HistogramBinPos, ThirdDifferenceWhenTheGradientHasNoValley) {
    // A monotonic curve with a shoulder: no gradient valley, but the third difference changes sign.
    std::vector<int> counts(128);
    for (int x = 0; x < 128; ++x) {
        counts[static_cast<size_t>(x)] =
            100 * x + static_cast<int>(2000 * std::tanh((x - 64) / 6.0));
    }
    CPxHistogram h;
    setCounts(h, counts);
    const int found = h.FindBinPosArray(1, 1, 1, 2);
    ASSERT_GT(found, 0);
    for (int i = 0; i < found; ++i) {
        // The third difference exists for bins 1 to n - 3 only, 1 to 125 here, just as the 12-bin
        // parabola above has it for 1 to 9.
        EXPECT_GE(h.GetBinPosArray()[i], 1u);
        EXPECT_LE(h.GetBinPosArray()[i], 125u);
    }
    // The gradient alone finds nothing, so the positions above came from the third difference.
    h.SetGradient(1, 2);
    EXPECT_EQ(h.FindBinPosArraybyGradient(), 0);
}

}  // namespace
