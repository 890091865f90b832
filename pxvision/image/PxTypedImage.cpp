// Typed images: word and double-word line statistics and area-of-interest operations, float
// image, RGBA image colour fill, alpha mask and canvas resize.
//
// The area operations (GetMax, GetMin, GetMean, operator+=) walk the spans of the area of
// interest straight from its region and share the rows out over the worker pool; the
// statistics keep one accumulator per chunk of rows. All of them are exact integer arithmetic,
// so results are the same on every thread count.
#include "pxvision/image/PxTypedImage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pxvision/image/PxAOISpans.h"
#include "pxvision/image/PxParallel.h"

namespace {

// One-channel pixels of type T at row y.
template <class T>
const T* row(const CPxImage& img, int y) {
    // Neither y nor the pixel size is checked here. Callers pass holds<T> first, because a row
    // walked as a wider type than it stores would run past its end.
    return reinterpret_cast<const T*>(img.GetLineData(y));
}
template <class T>
T* row(CPxImage& img, int y) {
    return reinterpret_cast<T*>(img.GetLineData(y));
}

// Whether the image holds pixels of type T. The typed images' statistics and arithmetic walk
// rows as T, so an image re-created with another model (an operator's destination keeps its
// class) would be read or written past its rows: such an image takes nothing.
template <class T>
bool holds(const CPxImage& img) {
    // Only the size is compared, not the colour model, so any created image with 4-byte pixels
    // passes for uint32_t. CPxRGBAImage::operator+= relies on that.
    return img.CheckCreated() && img.GetByteCount() == static_cast<int>(sizeof(T));
}

// Calls take(v) for the pixels of row y (column x for a column walk) that the line statistics
// take: see PxTypedImage.h. `alongRow` selects the direction.
template <class T, class Take>
void walkLine(const CPxImage& img, int line, bool alongRow, const CRect* rect,
              const CPxBImage* mask, Take&& take) {
    const int w = img.Width(), h = img.Height();
    if (!holds<T>(img)) return;
    // A line outside the image takes no pixels and is not reported: lineMax then gives 0 and
    // lineMean 0.0.
    if (alongRow ? (line < 0 || line >= h) : (line < 0 || line >= w)) return;
    // Without a rectangle the whole line is taken and the mask is not looked at, so a mask has an
    // effect only together with a rectangle.
    if (!rect) {
        if (alongRow) {
            const T* p = row<T>(img, line);
            for (int x = 0; x < w; ++x) take(p[x]);
        } else {
            for (int y = 0; y < h; ++y) take(row<T>(img, y)[line]);
        }
        return;
    }
    // Clipping to the image keeps the reads below inside the rows. A rectangle that misses the
    // image ends up with r <= l or b <= t, and the loops then run zero times.
    int l = std::max<int>(rect->left, 0), t = std::max<int>(rect->top, 0);
    int r = std::min<int>(rect->right, w), b = std::min<int>(rect->bottom, h);
    const bool useMask = mask && mask->CheckCreated();
    if (mask && !useMask) return;  // an empty mask has no inside pixels
    if (useMask) {
        // The mask is addressed with image coordinates, so pixels beyond its edge count as
        // outside. With rectangle columns 10 .. 89 and a mask 64 wide, columns 10 .. 63 remain.
        r = std::min(r, mask->Width());
        b = std::min(b, mask->Height());
    }
    // The rectangle limits the pixels along the line only; the line itself need not cross it.
    if (useMask && line >= (alongRow ? mask->Height() : mask->Width())) return;
    if (alongRow) {
        const T* p = row<T>(img, line);
        const BYTE* m = useMask ? mask->GetLineData(line) : nullptr;
        for (int x = l; x < r; ++x)
            if (!m || m[x]) take(p[x]);
    } else {
        // A column walk has to fetch the image row and the mask row again for each y, while the
        // row walk above fetches both once.
        for (int y = t; y < b; ++y)
            if (!useMask || mask->GetLineData(y)[line]) take(row<T>(img, y)[line]);
    }
}

template <class T>
T lineMax(const CPxImage& img, int line, bool alongRow, const CRect* rect, const CPxBImage* mask) {
    // Starting at 0 suits unsigned pixels, and it is also the answer when no pixel was taken. A
    // caller can't tell that case from a line of zeros.
    T best = 0;
    walkLine<T>(img, line, alongRow, rect, mask, [&](T v) {
        if (v > best) best = v;
    });
    return best;
}

template <class T>
double lineMean(const CPxImage& img, int line, bool alongRow, int countZeros, const CRect* rect,
                const CPxBImage* mask) {
    // The sum needs 64 bits: 65538 pixels of value 65535 already exceed 32.
    uint64_t sum = 0, n = 0;
    walkLine<T>(img, line, alongRow, rect, mask, [&](T v) {
        // Zeros add nothing to the sum, so countZeros only changes the divisor. The pixels 0, 0,
        // 6, 2 average 2 with zeros counted and 4 without.
        if (v != 0 || countZeros) {
            sum += v;
            ++n;
        }
    });
    return n ? static_cast<double>(sum) / static_cast<double>(n) : 0.0;
}

// The spans of the image's area of interest (from its region: no mask is built); the empty
// area for an image whose pixels are not of type T.
template <class T>
px::AOISpans aoiSpans(const CPxImage& img) {
    return holds<T>(img) ? px::AOISpans::FromInfo(img.GetImageInfo()) : px::AOISpans();
}

// Folds the pixels of the area: fold(acc, row, x0, x1) for every span, each chunk of rows into
// an accumulator of its own (on cache lines of its own), combined in chunk order at the end.
// Every fold here is exact and order-free (integer sums, counts, max, min), so the result is
// the same on every thread count.
template <class T, class Acc, class Fold, class Combine>
Acc reduceAoi(const CPxImage& img, Acc init, Fold&& fold, Combine&& combine) {
    const px::AOISpans spans = aoiSpans<T>(img);
    if (spans.IsEmpty()) return init;
    const CRect& b = spans.Bounds();
    const int chunks = px::detail::ParallelChunkCount(b.Height(), b.Width());
    std::vector<px::CacheAligned<Acc>> acc(static_cast<size_t>(chunks),
                                           px::CacheAligned<Acc>{init});
    px::ForEachChunk(b.top, b.bottom, chunks, [&](int k, int y0, int y1) {
        Acc& a = acc[static_cast<size_t>(k)].value;
        for (int y = y1 - 1; y >= y0; --y) {  // bottom-up rows: ascending memory
            const T* p = row<T>(img, y);
            spans.ForEachSpan(y, [&](int x0, int x1) { fold(a, p, x0, x1); });
        }
    });
    Acc result = init;
    for (const px::CacheAligned<Acc>& a : acc) result = combine(result, a.value);
    return result;
}

// Applies op(row, x0, x1) to every span of the area, rows shared out over the pool (each
// pixel is read and written by its own span only).
template <class T, class Op>
void updateAoi(CPxImage& img, Op&& op) {
    const px::AOISpans spans = aoiSpans<T>(img);
    if (spans.IsEmpty()) return;
    const CRect& b = spans.Bounds();
    px::ParallelRows(b.top, b.bottom, b.Width(), [&](int y0, int y1) {
        for (int y = y1 - 1; y >= y0; --y) {  // bottom-up rows: ascending memory
            T* p = row<T>(img, y);
            spans.ForEachSpan(y, [&](int x0, int x1) { op(p, x0, x1); });
        }
    });
}

template <class T>
T aoiMax(const CPxImage& img) {
    return reduceAoi<T>(
        img, T(0),
        [](T& best, const T* p, int x0, int x1) {
            for (int x = x0; x < x1; ++x) best = std::max(best, p[x]);
        },
        [](T a, T b) { return std::max(a, b); });
}

template <class T>
T aoiMin(const CPxImage& img, T start) {
    return reduceAoi<T>(
        img, start,
        [](T& best, const T* p, int x0, int x1) {
            for (int x = x0; x < x1; ++x) best = std::min(best, p[x]);
        },
        [](T a, T b) { return std::min(a, b); });
}

struct SumCount {
    uint64_t sum = 0, n = 0;
};

template <class T>
double aoiMean(const CPxImage& img, int countZeros) {
    const SumCount total = reduceAoi<T>(
        img, SumCount{},
        [countZeros](SumCount& a, const T* p, int x0, int x1) {
            uint64_t sum = 0, n = 0;
            for (int x = x0; x < x1; ++x) {
                sum += p[x];
                n += p[x] != 0;
            }
            a.sum += sum;
            a.n += countZeros ? static_cast<uint64_t>(x1 - x0) : n;
        },
        [](SumCount a, SumCount b) {
            return SumCount{a.sum + b.sum, a.n + b.n};
        });
    return total.n ? static_cast<double>(total.sum) / static_cast<double>(total.n) : 0.0;
}

}  // namespace

namespace px {
namespace detail {
// Makes the file-local aoiMax template callable from outside for 16-bit pixels. An image whose
// pixels are not 2 bytes gives 0.
uint16_t AoiMax16(const CPxImage& image) {
    return aoiMax<uint16_t>(image);
}
}  // namespace detail
}  // namespace px

// --- CPxWImage

CPxWImage::~CPxWImage() = default;

int CPxWImage::Create(int width, int height, int clear) {
    return CPxImage::Create(PXCM_GRAY16, width, height, clear);
}

CPxWImage::Pixel CPxWImage::GetRowMax(int y, CRect* rect, CPxBImage* mask) const {
    return lineMax<Pixel>(*this, y, true, rect, mask);
}
CPxWImage::Pixel CPxWImage::GetColumnMax(int x, CRect* rect, CPxBImage* mask) const {
    return lineMax<Pixel>(*this, x, false, rect, mask);
}
double CPxWImage::GetRowMean(int y, int countZeros, CRect* rect, CPxBImage* mask) const {
    return lineMean<Pixel>(*this, y, true, countZeros, rect, mask);
}
double CPxWImage::GetColumnMean(int x, int countZeros, CRect* rect, CPxBImage* mask) const {
    return lineMean<Pixel>(*this, x, false, countZeros, rect, mask);
}
CPxWImage::Pixel CPxWImage::GetMax() const {
    return aoiMax<Pixel>(*this);
}
CPxWImage::Pixel CPxWImage::GetMin() const {
    // 65535 is the largest 16-bit value, so any pixel can lower it. An empty area returns 65535.
    return aoiMin<Pixel>(*this, 65535);
}
double CPxWImage::GetMean(int countZeros) const {
    return aoiMean<Pixel>(*this, countZeros);
}

CPxWImage& CPxWImage::operator+=(Pixel n) {
    updateAoi<Pixel>(*this, [n](Pixel* p, int x0, int x1) {
        for (int x = x0; x < x1; ++x) {
            const uint32_t s = uint32_t(p[x]) + n;
            p[x] = static_cast<Pixel>(s > 65535 ? 65535 : s);
        }
    });
    return *this;
}

// --- CPxDWImage

CPxDWImage::~CPxDWImage() = default;

int CPxDWImage::Create(int width, int height, int clear) {
    return CPxImage::Create(PXCM_INT32, width, height, clear);
}

CPxDWImage::Pixel CPxDWImage::GetRowMax(int y, CRect* rect, CPxBImage* mask) const {
    return lineMax<Pixel>(*this, y, true, rect, mask);
}
CPxDWImage::Pixel CPxDWImage::GetColumnMax(int x, CRect* rect, CPxBImage* mask) const {
    return lineMax<Pixel>(*this, x, false, rect, mask);
}
double CPxDWImage::GetRowMean(int y, int countZeros, CRect* rect, CPxBImage* mask) const {
    return lineMean<Pixel>(*this, y, true, countZeros, rect, mask);
}
double CPxDWImage::GetColumnMean(int x, int countZeros, CRect* rect, CPxBImage* mask) const {
    return lineMean<Pixel>(*this, x, false, countZeros, rect, mask);
}
CPxDWImage::Pixel CPxDWImage::GetMax() const {
    return aoiMax<Pixel>(*this);
}
CPxDWImage::Pixel CPxDWImage::GetMin() const {
    // An empty area returns 2147483647, the same ceiling that operator+= below stores.
    return aoiMin<Pixel>(*this, 2147483647u);
}
double CPxDWImage::GetMean(int countZeros) const {
    return aoiMean<Pixel>(*this, countZeros);
}

CPxDWImage& CPxDWImage::operator+=(Pixel n) {
    updateAoi<Pixel>(*this, [n](Pixel* p, int x0, int x1) {
        for (int x = x0; x < x1; ++x) {
            const uint32_t s = p[x] + n;  // wraps modulo 2^32
            p[x] = (s & 0x80000000u) ? 2147483647u : s;
        }
    });
    return *this;
}

// --- CPxFloatImage

CPxFloatImage::~CPxFloatImage() = default;

// --- CPxRGBAImage

CPxRGBAImage::~CPxRGBAImage() = default;

CPxRGBAImage& CPxRGBAImage::operator+=(int n) {
    // Pixels of other than 4 bytes are left alone (the loop steps 4 bytes per pixel).
    if (!holds<uint32_t>(*this)) return *this;
    // One table for the whole image: the byte arithmetic of CPxRGBA::operator+=.
    BYTE lut[256];
    // A result depends only on the old byte and n, so 256 entries cover every pixel. With n = 20,
    // 250 becomes 255; with n = -10, 5 wraps to 251.
    for (int v = 0; v < 256; ++v) lut[v] = px::detail::AddWrapSat(BYTE(v), n);
    const int w = Width();
    // Runs over the whole image, unlike the word and double-word versions, which stay within the
    // area of interest. Byte 3, the alpha, is not touched.
    for (int y = 0; y < Height(); ++y) {
        BYTE* p = GetLineData(y);
        for (int x = 0; x < w; ++x, p += 4) {
            p[0] = lut[p[0]];
            p[1] = lut[p[1]];
            p[2] = lut[p[2]];
        }
    }
    return *this;
}

int CPxRGBAImage::SetColor(DWORD color, CRect rect) {
    if (!CheckCreated()) return 0;
    const PXT_ColorModel model = GetColorModel();
    if (model != PXCM_RGB24 && model != PXCM_RGBA32) return 0;
    // An all-zero rectangle stands for the whole image; ReSize uses this. Another empty rectangle,
    // such as (5, 5, 5, 5), paints nothing and still returns 1. rect is a copy, so the caller's
    // rectangle does not change.
    if (rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0) rect = GetRect();
    const int l = std::max<int>(rect.left, 0), t = std::max<int>(rect.top, 0);
    const int r = std::min<int>(rect.right, Width()), b = std::min<int>(rect.bottom, Height());
    // The top byte of color is dropped, and the loop leaves the alpha of 4-byte pixels as it was.
    // 0x000080FF paints red 255, green 128, blue 0.
    const CPxRGB c(color);
    const int step = model == PXCM_RGB24 ? 3 : 4;
    for (int y = t; y < b; ++y) {
        BYTE* p = GetLineData(y) + static_cast<ptrdiff_t>(l) * step;
        for (int x = l; x < r; ++x, p += step) {
            p[0] = c.blue;
            p[1] = c.green;
            p[2] = c.red;
        }
    }
    return 1;
}

// Builds a mask of rect's size with 255 where alpha is non-zero, and returns the bounding box of
// those pixels. The box is in mask coordinates with right and bottom exclusive. For rect (10, 20,
// 50, 60) and a single such pixel at (12, 25), the mask is set at (2, 5) and the box is (2, 5, 3,
// 6).
CRect CPxRGBAImage::GetUsingImage(CPxImage& mask, CRect& rect) const {
    if (GetColorModel() != PXCM_RGBA32) return CRect(0, 0, 0, 0);
    // A rectangle wider or higher than an int can count describes no mask that could be made.
    const int64_t mw = int64_t(rect.right) - rect.left, mh = int64_t(rect.bottom) - rect.top;
    if (mw > INT32_MAX || mh > INT32_MAX) return CRect(0, 0, 0, 0);
    // The scan writes only the 255s, so the other mask bytes depend on the clear argument here.
    mask.Create(PXCM_GRAY8, int(mw), int(mh), 1);
    if (!mask.CheckCreated()) return CRect(0, 0, 0, 0);
    // maxX stays -1 until a pixel is found, since mask columns are never negative; the final test
    // relies on that.
    int minX = INT32_MAX, minY = INT32_MAX, maxX = -1, maxY = -1;
    // Only the scan is clipped to the image. The mask keeps rect's full size, and its part outside
    // the image receives no 255.
    const int x0 = std::max<int>(rect.left, 0), x1 = std::min<int>(rect.right, Width());
    const int y0 = std::max<int>(rect.top, 0), y1 = std::min<int>(rect.bottom, Height());
    for (int y = y0; y < y1; ++y) {
        const BYTE* p = GetLineData(y);
        BYTE* m = mask.GetLineData(y - rect.top);
        for (int x = x0; x < x1; ++x) {
            if (p[4 * static_cast<ptrdiff_t>(x) + 3] == 0) continue;
            const int mx = x - rect.left, my = y - rect.top;
            m[mx] = 255;
            minX = std::min(minX, mx);
            maxX = std::max(maxX, mx);
            minY = std::min(minY, my);
            maxY = std::max(maxY, my);
        }
    }
    if (maxX < 0) return CRect(0, 0, 0, 0);
    return CRect(minX, minY, maxX + 1, maxY + 1);
}

// The four numbers are margins: positive ones add a border, negative ones crop. Width 100 with
// left 10 and right -20 gives 90 columns; old columns 0 .. 79 land at 10 .. 89 and the rest are
// cut off.
int CPxRGBAImage::ReSize(int left, int top, int right, int bottom, DWORD fill) {
    const int64_t nw = int64_t(Width()) + left + right;
    const int64_t nh = int64_t(Height()) + top + bottom;
    if (nw <= 0 || nh <= 0 || nw > INT32_MAX || nh > INT32_MAX) return 0;
    // The copy below steps 4 bytes per pixel. An image not created yet passes this test and skips
    // the copy, so its result is fill alone.
    if (CheckCreated() && GetByteCount() != 4) return 0;
    CPxRGBAImage canvas;
    canvas.Create(PXCM_RGBA32, int(nw), int(nh), 1);
    // SetColor writes no alpha, so the border keeps the alpha that Create gave it, whatever the
    // top byte of fill.
    canvas.SetColor(fill, CRect(0, 0, 0, 0));
    if (CheckCreated()) {
        // Old columns that land inside the canvas: 0 <= x + left < nw.
        const int64_t xs = std::max<int64_t>(0, -left), xe = std::min<int64_t>(Width(), nw - left);
        const int64_t ys = std::max<int64_t>(0, -top), ye = std::min<int64_t>(Height(), nh - top);
        for (int64_t y = ys; y < ye; ++y) {
            // When cropping leaves no old column, xe - xs could be negative and would turn into a
            // huge size_t in memcpy.
            if (xe <= xs) break;
            std::memcpy(canvas.GetLineData(int(y + top)) + 4 * (xs + left),
                        GetLineData(int(y)) + 4 * xs, static_cast<size_t>(4 * (xe - xs)));
        }
    }
    // Replacing this image comes last because the copy above still reads its old rows.
    Create(static_cast<const CPxImage&>(canvas));
    return 1;
}
