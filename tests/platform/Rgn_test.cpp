// CRgn against a brute-force bitmap model: random rectangle sets, every combine mode, the
// rectangle buffer in and out, scaled creation, polygons, and the refusals of bad buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "pxvision/platform/PxRgn.h"

namespace {

// A window of the plane, one byte per pixel.
struct Bitmap {
    int x0, y0, w, h;
    std::vector<unsigned char> px;
    Bitmap(int left, int top, int width, int height)
        : x0(left), y0(top), w(width), h(height), px(size_t(width) * height, 0) {}
    bool in(int x, int y) const { return x >= x0 && y >= y0 && x < x0 + w && y < y0 + h; }
    unsigned char& at(int x, int y) { return px[size_t(y - y0) * w + (x - x0)]; }
    unsigned char at(int x, int y) const { return px[size_t(y - y0) * w + (x - x0)]; }
    // Sets the rectangle's pixels; fails the test when it leaves the window.
    void paint(const RECT& r) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                ASSERT_TRUE(in(x, y)) << x << "," << y;
                at(x, y) = 1;
            }
    }
};

Bitmap Paint(const Bitmap& frame, const std::vector<RECT>& rects) {
    Bitmap b(frame.x0, frame.y0, frame.w, frame.h);
    for (const RECT& r : rects) b.paint(r);
    return b;
}

bool ModeResult(int mode, bool a, bool b) {
    switch (mode) {
        case RGN_AND:
            return a && b;
        case RGN_OR:
            return a || b;
        case RGN_XOR:
            return a != b;
        case RGN_DIFF:
            return a && !b;
        default:
            return a;  // RGN_COPY
    }
}

// The region's rectangles are banded, non-overlapping and coalesced; its box and complexity
// agree with them.
void ExpectCanonical(const CRgn& rgn) {
    const std::vector<RECT> rects = rgn.GetRects();
    ASSERT_EQ(int(rects.size()), rgn.GetRectCount());
    RECT box{0, 0, 0, 0};
    const int complexity = rgn.GetRgnBox(&box);
    if (rects.empty()) {
        EXPECT_EQ(complexity, NULLREGION);
        EXPECT_TRUE(box.left == 0 && box.top == 0 && box.right == 0 && box.bottom == 0);
        return;
    }
    EXPECT_EQ(complexity, rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION);
    RECT bound = rects[0];
    // Split into bands of equal top and bottom.
    std::vector<std::pair<size_t, size_t>> bands;
    for (size_t i = 0; i < rects.size();) {
        size_t j = i;
        while (j < rects.size() && rects[j].top == rects[i].top &&
               rects[j].bottom == rects[i].bottom)
            ++j;
        bands.emplace_back(i, j);
        i = j;
    }
    for (size_t k = 0; k < bands.size(); ++k) {
        const auto [b, e] = bands[k];
        for (size_t i = b; i < e; ++i) {
            const RECT& r = rects[i];
            ASSERT_LT(r.left, r.right);
            ASSERT_LT(r.top, r.bottom);
            if (i > b) {
                ASSERT_LT(rects[i - 1].right, r.left) << "spans overlap or touch";
            }
            bound.left = std::min(bound.left, r.left);
            bound.right = std::max(bound.right, r.right);
            bound.bottom = std::max(bound.bottom, r.bottom);
        }
        if (k > 0) {
            const auto [pb, pe] = bands[k - 1];
            ASSERT_LE(rects[pb].bottom, rects[b].top) << "bands overlap or are out of order";
            if (rects[pb].bottom == rects[b].top) {
                bool same = pe - pb == e - b;
                for (size_t i = 0; same && i < e - b; ++i)
                    same = rects[pb + i].left == rects[b + i].left &&
                           rects[pb + i].right == rects[b + i].right;
                ASSERT_FALSE(same) << "adjacent equal bands not coalesced at y=" << rects[b].top;
            }
        }
    }
    EXPECT_EQ(box.left, bound.left);
    EXPECT_EQ(box.top, bound.top);
    EXPECT_EQ(box.right, bound.right);
    EXPECT_EQ(box.bottom, bound.bottom);
}

// Pixel-by-pixel comparison over the model's window, by the rectangles and by the point test.
void ExpectMatches(const CRgn& rgn, const Bitmap& model) {
    ExpectCanonical(rgn);
    const Bitmap got = Paint(model, rgn.GetRects());
    for (int y = model.y0; y < model.y0 + model.h; ++y)
        for (int x = model.x0; x < model.x0 + model.w; ++x) {
            ASSERT_EQ(got.at(x, y), model.at(x, y)) << "pixel " << x << "," << y;
            ASSERT_EQ(rgn.PtInRegion(x, y), model.at(x, y) ? TRUE : FALSE) << x << "," << y;
        }
}

// Random rectangles inside [-16, 36): empty, reversed, touching, nested, overlapping and
// duplicated ones.
std::vector<RECT> RandomRects(std::mt19937& rng, int n) {
    std::uniform_int_distribution<int> coord(-16, 35), len(0, 12), kind(0, 9);
    std::vector<RECT> rects;
    for (int i = 0; i < n; ++i) {
        RECT r;
        r.left = coord(rng);
        r.top = coord(rng);
        r.right = std::min(36, r.left + len(rng));
        r.bottom = std::min(36, r.top + len(rng));
        if (!rects.empty()) {
            const RECT p = rects[std::uniform_int_distribution<size_t>(0, rects.size() - 1)(rng)];
            switch (kind(rng)) {
                case 0:
                    r = RECT{p.right, p.top, std::min(36, p.right + 3), p.bottom};
                    break;
                case 1:
                    r = RECT{p.left, p.bottom, p.right, std::min(36, p.bottom + 2)};
                    break;
                case 2:
                    r = RECT{p.left + 1, p.top + 1, p.right - 1, p.bottom - 1};
                    break;
                case 3:
                    r = p;
                    break;
                case 4:
                    r = RECT{r.right, r.top, r.left, r.bottom};
                    break;  // reversed
                default:
                    break;
            }
        }
        rects.push_back(r);
    }
    return rects;
}

std::vector<unsigned char> MakeBuffer(const std::vector<RECT>& rects, DWORD byteSizeField = 0,
                                      RECT box = RECT{0, 0, 0, 0}) {
    RGNDATAHEADER h{32, RDH_RECTANGLES, DWORD(rects.size()), byteSizeField, box};
    std::vector<unsigned char> buf(32 + rects.size() * 16);
    std::memcpy(buf.data(), &h, 32);
    if (!rects.empty()) std::memcpy(buf.data() + 32, rects.data(), rects.size() * 16);
    return buf;
}

BOOL FromBuffer(CRgn& rgn, const std::vector<unsigned char>& buf, const XFORM* xf = nullptr) {
    return rgn.CreateFromData(xf, int(buf.size()), reinterpret_cast<const RGNDATA*>(buf.data()));
}

}  // namespace

// Regions built by successive unions and from a rectangle buffer, then combined by every mode
// into a fresh object and in place (destination = first or second source).
TEST(RgnCombine, RandomSetsMatchBitmapModelInEveryMode) {
    const Bitmap frame(-16, -16, 52, 52);
    std::mt19937 rng(20261223);
    for (int iter = 0; iter < 400; ++iter) {
        SCOPED_TRACE(iter);
        const std::vector<RECT> ra = RandomRects(rng, 1 + iter % 13);
        const std::vector<RECT> rb = RandomRects(rng, iter % 9);
        std::vector<RECT> fa, fb;  // the non-empty ones form the model
        for (const RECT& r : ra)
            if (r.right > r.left && r.bottom > r.top) fa.push_back(r);
        for (const RECT& r : rb)
            if (r.right > r.left && r.bottom > r.top) fb.push_back(r);
        const Bitmap ma = Paint(frame, fa), mb = Paint(frame, fb);

        CRgn a, b, piece;
        a.CreateRectRgn(0, 0, 0, 0);
        for (const RECT& r : ra) {
            piece.CreateRectRgnIndirect(&r);
            a.CombineRgn(&a, &piece, RGN_OR);
        }
        ASSERT_TRUE(FromBuffer(b, MakeBuffer(rb)));
        ASSERT_NO_FATAL_FAILURE(ExpectMatches(a, ma));
        ASSERT_NO_FATAL_FAILURE(ExpectMatches(b, mb));

        for (int mode = RGN_AND; mode <= RGN_COPY; ++mode) {
            SCOPED_TRACE(mode);
            Bitmap model = frame;
            for (size_t i = 0; i < model.px.size(); ++i)
                model.px[i] = ModeResult(mode, ma.px[i], mb.px[i]);
            CRgn out;
            const int complexity = out.CombineRgn(&a, &b, mode);
            ASSERT_NO_FATAL_FAILURE(ExpectMatches(out, model));
            EXPECT_EQ(complexity, out.GetComplexity());

            CRgn inA, inB;
            inA.CopyRgn(&a);
            inB.CopyRgn(&b);
            EXPECT_EQ(inA.CombineRgn(&inA, &inB, mode), complexity);
            EXPECT_TRUE(inA.EqualRgn(&out));
            inA.CopyRgn(&a);
            EXPECT_EQ(inB.CombineRgn(&inA, &inB, mode), complexity);
            EXPECT_TRUE(inB.EqualRgn(&out));
        }

        // Rectangle test and offset on the same random region.
        for (int k = 0; k < 20; ++k) {
            const RECT q = RandomRects(rng, 1)[0];
            bool any = false;
            for (int y = q.top; y < q.bottom; ++y)
                for (int x = q.left; x < q.right; ++x) any = any || ma.at(x, y);
            EXPECT_EQ(a.RectInRegion(&q), any ? TRUE : FALSE);
        }
        const int dx = std::uniform_int_distribution<int>(-3, 3)(rng);
        const int dy = std::uniform_int_distribution<int>(-3, 3)(rng);
        std::vector<RECT> moved = fa;
        for (RECT& r : moved) r = RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
        a.OffsetRgn(dx, dy);
        ASSERT_NO_FATAL_FAILURE(ExpectMatches(a, Paint(Bitmap(-20, -20, 60, 60), moved)));
    }
}

// Buffer out then in gives an equal region; header fields as written; size queries.
TEST(RgnData, RoundTripThroughBuffer) {
    std::mt19937 rng(7);
    for (int iter = 0; iter < 100; ++iter) {
        std::vector<unsigned char> buf0 = MakeBuffer(RandomRects(rng, iter % 20));
        CRgn src;
        ASSERT_TRUE(FromBuffer(src, buf0));
        const int needed = src.GetRegionData(nullptr, 0);
        ASSERT_EQ(needed, 32 + 16 * src.GetRectCount());
        std::vector<unsigned char> buf(size_t(needed) + 8, 0xCD);
        RGNDATA* data = reinterpret_cast<RGNDATA*>(buf.data());
        EXPECT_EQ(src.GetRegionData(data, needed - 1), 0);
        EXPECT_EQ(buf[0], 0xCD) << "a too-small buffer is left untouched";
        ASSERT_EQ(src.GetRegionData(data, int(buf.size())), needed);
        RGNDATAHEADER h;
        std::memcpy(&h, buf.data(), 32);
        EXPECT_EQ(h.dwSize, 32u);
        EXPECT_EQ(h.iType, 1u);
        EXPECT_EQ(int(h.nCount), src.GetRectCount());
        EXPECT_EQ(h.nRgnSize, 16u * h.nCount);
        RECT box;
        src.GetRgnBox(&box);
        EXPECT_EQ(std::memcmp(&h.rcBound, &box, 16), 0);
        const std::vector<RECT> rects = src.GetRects();
        if (!rects.empty()) {
            EXPECT_EQ(std::memcmp(buf.data() + 32, rects.data(), 16u * h.nCount), 0);
        }

        CRgn back;
        ASSERT_TRUE(back.CreateFromData(nullptr, needed, data));
        EXPECT_TRUE(back.EqualRgn(&src));
    }
}

// Scaled creation equals scaling every rectangle's coordinates (rounded half away from zero)
// and uniting the results.
TEST(RgnData, ScaledCreationMatchesScaledRectangles) {
    const float scales[][4] = {{2, 2, 0, 0},      {0.5f, 0.5f, 0, 0}, {1.5f, 0.25f, 3, -2},
                               {-1, 1, 0, 0},     {1, -2.5f, 0, 0},   {0.3f, 3, 0.5f, 0.5f},
                               {0.1f, 0.1f, 0, 0}};
    std::mt19937 rng(99);
    for (const auto& s : scales) {
        const XFORM xf{s[0], 0, 0, s[1], s[2], s[3]};
        for (int iter = 0; iter < 40; ++iter) {
            const std::vector<RECT> rects = RandomRects(rng, 1 + iter % 10);
            std::vector<RECT> scaled;
            for (const RECT& r : rects) {
                if (r.right <= r.left || r.bottom <= r.top) continue;
                auto rx = [&](LONG v) { return LONG(std::lround(double(xf.eM11) * v + xf.eDx)); };
                auto ry = [&](LONG v) { return LONG(std::lround(double(xf.eM22) * v + xf.eDy)); };
                RECT t{rx(r.left), ry(r.top), rx(r.right), ry(r.bottom)};
                if (t.left > t.right) std::swap(t.left, t.right);
                if (t.top > t.bottom) std::swap(t.top, t.bottom);
                scaled.push_back(t);
            }
            CRgn rgn;
            ASSERT_TRUE(FromBuffer(rgn, MakeBuffer(rects), &xf));
            ASSERT_NO_FATAL_FAILURE(
                ExpectMatches(rgn, Paint(Bitmap(-120, -120, 240, 240), scaled)));
        }
    }
    // Half-way values round away from zero: 0.5 * (1, 3, 5, 7) -> (1, 2, 3, 4); and
    // -0.5 * (1, 3) -> (-1, -2), mirrored to (-2, -1).
    CRgn rgn;
    XFORM half{0.5f, 0, 0, 0.5f, 0, 0};
    ASSERT_TRUE(FromBuffer(rgn, MakeBuffer({RECT{1, 5, 3, 7}}), &half));
    RECT box;
    rgn.GetRgnBox(&box);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.top, 3);
    EXPECT_EQ(box.right, 2);
    EXPECT_EQ(box.bottom, 4);
    XFORM neg{-0.5f, 0, 0, 1, 0, 0};
    ASSERT_TRUE(FromBuffer(rgn, MakeBuffer({RECT{1, 0, 3, 1}}), &neg));
    rgn.GetRgnBox(&box);
    EXPECT_EQ(box.left, -2);
    EXPECT_EQ(box.right, -1);
}

// Thousands of one-row rectangles, as the mask-to-region conversion hands them in, in shuffled
// order, with the header's byte size and box left zero.
TEST(RgnData, ManyRunsInAnyOrderBuildTheirUnion) {
    std::mt19937 rng(3);
    const Bitmap frame(0, 0, 300, 200);
    Bitmap mask = frame;
    std::vector<RECT> runs;
    for (int y = 0; y < frame.h; ++y) {
        int x = 0;
        while (x < frame.w) {
            const int gap = std::uniform_int_distribution<int>(0, 9)(rng);
            const int len = std::uniform_int_distribution<int>(1, 12)(rng);
            x += gap;
            const int end = std::min(frame.w, x + len);
            if (x < end) runs.push_back(RECT{x, y, end, y + 1});
            x = end;
        }
    }
    // Every run a second time, widened by one to the left: overlapping and touching rectangles.
    const size_t n = runs.size();
    for (size_t i = 0; i < n; i += 3)
        runs.push_back(
            RECT{std::max(0, int(runs[i].left) - 1), runs[i].top, runs[i].right, runs[i].bottom});
    for (const RECT& r : runs) mask.paint(r);
    std::shuffle(runs.begin(), runs.end(), rng);
    ASSERT_GT(runs.size(), 4000u);
    CRgn rgn;
    ASSERT_TRUE(FromBuffer(rgn, MakeBuffer(runs)));
    ASSERT_NO_FATAL_FAILURE(ExpectMatches(rgn, mask));

    // Overlapping rectangles spread over the whole coordinate range, against successive unions.
    std::uniform_int_distribution<int> far(-1000000000, 1000000000), len(1, 400000000);
    std::vector<RECT> sparse;
    CRgn united, piece;
    united.CreateRectRgn(0, 0, 0, 0);
    for (int i = 0; i < 300; ++i) {
        const RECT r{far(rng), far(rng) / (1 + i % 3), 0, 0};
        sparse.push_back(RECT{r.left, r.top, r.left + len(rng), r.top + len(rng) / (1 + i % 5)});
        piece.CreateRectRgnIndirect(&sparse.back());
        united.CombineRgn(&united, &piece, RGN_OR);
    }
    ASSERT_TRUE(FromBuffer(rgn, MakeBuffer(sparse)));
    ExpectCanonical(rgn);
    EXPECT_TRUE(rgn.EqualRgn(&united));
}

// Inconsistent headers are refused: FALSE, the region unchanged, nothing read past the buffer
// (each buffer is exactly byteCount bytes on the heap, so the address checker sees over-reads).
TEST(RgnData, InconsistentHeadersAreRefused) {
    struct Case {
        const char* what;
        DWORD size, type, count;
        int rectsStored;  // rectangles actually present after the header
        int byteCount;    // the byte count passed in (-1: the buffer's size)
    };
    const Case cases[] = {
        {"header size 0", 0, 1, 1, 1, -1},
        {"header size 31", 31, 1, 1, 1, -1},
        {"header size 48", 48, 1, 1, 1, -1},
        {"type 0", 32, 0, 1, 1, -1},
        {"type 2", 32, 2, 1, 1, -1},
        {"count one more than stored", 32, 1, 3, 2, -1},
        {"count whose byte size overflows 32 bits", 32, 1, 0x10000001u, 1, -1},
        {"count 0xFFFFFFFF", 32, 1, 0xFFFFFFFFu, 1, -1},
        {"byte count shorter than the header", 32, 1, 0, 0, 31},
        {"negative byte count", 32, 1, 0, 0, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> buf(32 + 16 * size_t(c.rectsStored));
        RGNDATAHEADER h{c.size, c.type, c.count, 0, RECT{0, 0, 0, 0}};
        std::memcpy(buf.data(), &h, 32);
        for (int i = 0; i < c.rectsStored; ++i) {
            const RECT r{i, i, i + 5, i + 5};
            std::memcpy(buf.data() + 32 + 16 * i, &r, 16);
        }
        const int byteCount = c.byteCount == -1 ? int(buf.size()) : c.byteCount;
        std::vector<unsigned char> exact(
            buf.begin(), buf.begin() + std::max(0, std::min(byteCount, int(buf.size()))));
        const RGNDATA* data = reinterpret_cast<const RGNDATA*>(exact.data());

        CRgn held, none;
        held.CreateRectRgn(1, 2, 3, 4);
        CRgn before;
        before.CopyRgn(&held);
        EXPECT_FALSE(held.CreateFromData(nullptr, byteCount, data));
        EXPECT_TRUE(held.EqualRgn(&before));
        EXPECT_FALSE(none.CreateFromData(nullptr, byteCount, data));
        EXPECT_EQ(none.GetSafeHandle(), nullptr);
    }

    // A null buffer, and a transform with rotation or shear, are refused too; a scale whose
    // result leaves the coordinate range likewise.
    CRgn rgn;
    rgn.CreateRectRgn(0, 0, 1, 1);
    EXPECT_FALSE(rgn.CreateFromData(nullptr, 64, nullptr));
    std::vector<unsigned char> one = MakeBuffer({RECT{0, 0, 100000, 2}});
    const XFORM shear{1, 0.5f, 0, 1, 0, 0};
    const XFORM huge{1e6f, 0, 0, 1, 0, 0};
    EXPECT_FALSE(FromBuffer(rgn, one, &shear));
    EXPECT_FALSE(FromBuffer(rgn, one, &huge));
    RECT box;
    EXPECT_EQ(rgn.GetRgnBox(&box), SIMPLEREGION);
    EXPECT_EQ(box.right, 1);

    // Valid: zero byte-size field and zero box, a wrong box (recomputed), count 0.
    ASSERT_TRUE(FromBuffer(rgn, MakeBuffer({RECT{5, 6, 9, 8}}, 0, RECT{0, 0, 0, 0})));
    rgn.GetRgnBox(&box);
    EXPECT_TRUE(box.left == 5 && box.top == 6 && box.right == 9 && box.bottom == 8);
    ASSERT_TRUE(FromBuffer(rgn, MakeBuffer({RECT{5, 6, 9, 8}}, 999, RECT{-1, -1, 1, 1})));
    rgn.GetRgnBox(&box);
    EXPECT_TRUE(box.left == 5 && box.top == 6 && box.right == 9 && box.bottom == 8);
    ASSERT_TRUE(FromBuffer(rgn, MakeBuffer({})));
    EXPECT_EQ(rgn.GetComplexity(), NULLREGION);
    // A byte count larger than needed is fine.
    std::vector<unsigned char> roomy = MakeBuffer({RECT{0, 0, 2, 2}});
    roomy.resize(roomy.size() + 40);
    EXPECT_TRUE(FromBuffer(rgn, roomy));
    EXPECT_EQ(rgn.GetComplexity(), SIMPLEREGION);
}

// Objects without a region, bad modes, empty rectangles, offsets at the coordinate limits.
TEST(RgnLifetime, HandlesAndFailureValues) {
    CRgn none, rect, out;
    EXPECT_EQ(none.GetSafeHandle(), nullptr);
    EXPECT_EQ(none.GetComplexity(), RGN_ERROR);
    RECT box{9, 9, 9, 9};
    EXPECT_EQ(none.GetRgnBox(&box), RGN_ERROR);
    EXPECT_EQ(box.right, 0);
    EXPECT_EQ(none.GetRegionData(nullptr, 0), 0);
    EXPECT_EQ(none.OffsetRgn(1, 1), RGN_ERROR);
    EXPECT_FALSE(none.PtInRegion(0, 0));
    EXPECT_FALSE(none.EqualRgn(&none));
    EXPECT_FALSE(none.DeleteObject());

    // Empty rectangles (zero or negative extent) give the empty region, which is held.
    ASSERT_TRUE(rect.CreateRectRgn(5, 5, 5, 9));
    EXPECT_NE(rect.GetSafeHandle(), nullptr);
    EXPECT_EQ(rect.GetComplexity(), NULLREGION);
    ASSERT_TRUE(rect.CreateRectRgn(9, 0, 2, 4));
    EXPECT_EQ(rect.GetComplexity(), NULLREGION);
    rect.CreateRectRgn(0, 0, 4, 4);

    // A source without a region, or a bad mode: RGN_ERROR and the destination left as it was.
    EXPECT_EQ(out.CombineRgn(&rect, &none, RGN_OR), RGN_ERROR);
    EXPECT_EQ(out.CombineRgn(&none, &rect, RGN_AND), RGN_ERROR);
    EXPECT_EQ(out.CombineRgn(&rect, &rect, 6), RGN_ERROR);
    EXPECT_EQ(out.CombineRgn(&rect, nullptr, RGN_OR), RGN_ERROR);
    EXPECT_EQ(out.GetSafeHandle(), nullptr);
    // A destination without a region is given one; copy ignores the second source.
    EXPECT_EQ(out.CombineRgn(&rect, nullptr, RGN_COPY), SIMPLEREGION);
    EXPECT_TRUE(out.EqualRgn(&rect));
    EXPECT_EQ(out.CombineRgn(&rect, &rect, RGN_XOR), NULLREGION);
    EXPECT_NE(out.GetSafeHandle(), nullptr);

    // Offsets that would leave the 32-bit range are refused; the limits themselves are fine.
    CRgn edge;
    edge.CreateRectRgn(INT_MAX - 10, INT_MIN, INT_MAX - 5, INT_MIN + 3);
    EXPECT_EQ(edge.OffsetRgn(11, 0), RGN_ERROR);
    EXPECT_EQ(edge.OffsetRgn(0, -1), RGN_ERROR);
    EXPECT_EQ(edge.OffsetRgn(5, 0), SIMPLEREGION);
    edge.GetRgnBox(&box);
    EXPECT_EQ(box.right, INT_MAX);
    EXPECT_EQ(box.top, INT_MIN);
    EXPECT_TRUE(edge.PtInRegion(INT_MAX - 1, INT_MIN));
    EXPECT_FALSE(edge.PtInRegion(INT_MAX, INT_MIN));

    // Moving transfers the region; DeleteObject releases it once.
    CRgn moved(std::move(rect));
    EXPECT_EQ(rect.GetSafeHandle(), nullptr);  // NOLINT: moved-from state is specified
    EXPECT_TRUE(moved.PtInRegion(3, 3));
    EXPECT_TRUE(moved.DeleteObject());
    EXPECT_FALSE(moved.DeleteObject());
}

namespace {

// Brute-force winding number of the pixel centre (x + 0.5, y + 0.5): signed crossings of the
// ray to its right, in exact integer arithmetic (all values doubled).
int WindingAt(const std::vector<POINT>& poly, int x, int y) {
    const long long cx = 2LL * x + 1, cy = 2LL * y + 1;
    int w = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const POINT p = poly[i], q = poly[(i + 1) % poly.size()];
        const bool pBelow = 2LL * p.y < cy, qBelow = 2LL * q.y < cy;
        if (pBelow == qBelow) continue;
        // Crossing x (doubled) compared with cx: 2*p.x + (cy - 2*p.y) * (q.x - p.x) / (q.y - p.y).
        long long dy = q.y - p.y;
        long long lhs = 2LL * p.x * dy + (cy - 2LL * p.y) * (q.x - p.x);
        long long rhs = cx * dy;
        if (dy < 0) {
            lhs = -lhs;
            rhs = -rhs;
        }
        if (lhs > rhs) w += (q.y > p.y) ? 1 : -1;
    }
    return w;
}

}  // namespace

// Polygons (convex, concave, self-intersecting, with edges through pixel centres) in both fill
// modes against the brute-force winding test on pixel centres.
TEST(RgnPolygon, MatchesWindingTestOnPixelCentres) {
    std::mt19937 rng(11);
    const Bitmap frame(-25, -25, 50, 50);
    for (int iter = 0; iter < 300; ++iter) {
        SCOPED_TRACE(iter);
        std::vector<POINT> poly;
        const int kind = iter % 3;
        const int n = 3 + iter % 9;
        if (kind == 0) {  // convex: points on a circle, in angle order
            const double r = std::uniform_real_distribution<double>(2, 20)(rng);
            for (int i = 0; i < n; ++i) {
                const double a = 2 * M_PI * i / n + 0.3 * iter;
                poly.push_back(
                    POINT{LONG(std::lround(r * std::cos(a))), LONG(std::lround(r * std::sin(a)))});
            }
        } else if (kind == 1) {  // concave: a star with alternating radii
            for (int i = 0; i < 2 * n; ++i) {
                const double a = M_PI * i / n;
                const double r = (i % 2) ? 6 : 20;
                poly.push_back(
                    POINT{LONG(std::lround(r * std::cos(a))), LONG(std::lround(r * std::sin(a)))});
            }
        } else {  // arbitrary, mostly self-intersecting
            std::uniform_int_distribution<int> c(-22, 22);
            for (int i = 0; i < n; ++i) poly.push_back(POINT{c(rng), c(rng)});
        }
        for (int mode : {WINDING, ALTERNATE}) {
            Bitmap model = frame;
            for (int y = frame.y0; y < frame.y0 + frame.h; ++y)
                for (int x = frame.x0; x < frame.x0 + frame.w; ++x) {
                    const int w = WindingAt(poly, x, y);
                    model.at(x, y) = mode == WINDING ? w != 0 : (w & 1) != 0;
                }
            CRgn rgn;
            ASSERT_TRUE(rgn.CreatePolygonRgn(poly.data(), int(poly.size()), mode));
            ASSERT_NO_FATAL_FAILURE(ExpectMatches(rgn, model));
        }
    }
}

TEST(RgnPolygon, ConventionAndLimits) {
    // An axis-aligned rectangle polygon covers exactly the pixels of the same rectangle, in
    // either orientation.
    const POINT cw[] = {{1, 2}, {6, 2}, {6, 5}, {1, 5}};
    const POINT ccw[] = {{1, 2}, {1, 5}, {6, 5}, {6, 2}};
    CRgn rect, a, b;
    rect.CreateRectRgn(1, 2, 6, 5);
    ASSERT_TRUE(a.CreatePolygonRgn(cw, 4, WINDING));
    ASSERT_TRUE(b.CreatePolygonRgn(ccw, 4, ALTERNATE));
    EXPECT_TRUE(a.EqualRgn(&rect));
    EXPECT_TRUE(b.EqualRgn(&rect));

    // A figure eight traced twice around one loop: winding fills it, alternate leaves it empty.
    const POINT twice[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {4, 0}, {4, 4}, {0, 4}};
    ASSERT_TRUE(a.CreatePolygonRgn(twice, 8, WINDING));
    EXPECT_EQ(a.GetRectCount(), 1);
    ASSERT_TRUE(b.CreatePolygonRgn(twice, 8, ALTERNATE));
    EXPECT_EQ(b.GetComplexity(), NULLREGION);

    // Degenerate polygons give the empty region; bad arguments are refused and change nothing.
    const POINT line[] = {{0, 0}, {5, 5}};
    ASSERT_TRUE(a.CreatePolygonRgn(line, 2, WINDING));
    EXPECT_EQ(a.GetComplexity(), NULLREGION);
    b.CreateRectRgn(0, 0, 1, 1);
    EXPECT_FALSE(b.CreatePolygonRgn(line, 1, WINDING));
    EXPECT_FALSE(b.CreatePolygonRgn(nullptr, 4, WINDING));
    EXPECT_FALSE(b.CreatePolygonRgn(cw, 4, 0));
    EXPECT_EQ(b.GetComplexity(), SIMPLEREGION);

    // Coordinates near the 32-bit limits: exact, and vertical-edge runs are not walked row by
    // row.
    const POINT big[] = {{-2000000000, -2000000000},
                         {2000000000, -2000000000},
                         {2000000000, 2000000000},
                         {-2000000000, 2000000000}};
    ASSERT_TRUE(a.CreatePolygonRgn(big, 4, WINDING));
    rect.CreateRectRgn(-2000000000, -2000000000, 2000000000, 2000000000);
    EXPECT_TRUE(a.EqualRgn(&rect));
    const POINT wedge[] = {{INT_MIN, 0}, {INT_MAX, 1}, {INT_MAX, 3}, {INT_MIN, 2}};
    ASSERT_TRUE(a.CreatePolygonRgn(wedge, 4, WINDING));
    EXPECT_TRUE(a.PtInRegion(0, 1));
    EXPECT_FALSE(a.PtInRegion(INT_MIN, 2));
    EXPECT_TRUE(a.PtInRegion(INT_MAX - 1, 2));
}
