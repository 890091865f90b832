// CPxPattern: texture marking. For every pixel or block of an image's area of interest it
// measures how strongly the values vary around it and writes that measure into a destination.
//
// Two named patterns:
//   "pxPattern_Plane5" (PATTERN_PLANE5)  the spread of the 5 x 5 neighbourhood of every pixel of
//       the area: mean = sum / 25 (integer division), S = sum of (value - mean)^2, and the
//       destination receives floor(sqrt(S)) cut to its channel's bytes (modulo 256 for one
//       byte, 65536 for two; not clamped). All 25 cells count: the search hands the sliding
//       pattern a mask with zero corners, which it does not consult.
//   "pxPattern_Plane8" (PATTERN_PLANE8)  the area cut into 8 x 8 blocks aligned to the image
//       grid; each whole block is painted 0 (d < 50), 128 (50 <= d < 200) or the channel's
//       maximum (255, 65535, 2147483647 for four bytes), d = floor(sqrt(S)) over its 64 values.
//       A part-block at the right or bottom of the area is left alone; the area's mask is not
//       consulted, only its bounding rectangle.
//
// Arithmetic: a channel value is its 1, 2 or 4 bytes read as an unsigned integer. Sums, the
// mean and S are exact (64-bit, 128-bit for four-byte channels), so a 16-bit image gets its
// true spread; for 8-bit images this is the same as any 32-bit computation. Images with other
// channel widths are refused. At most the first three channels are processed. Window reads
// outside the image are clamped to the nearest edge pixel.
//
// The search reads only an internal copy of the image made by SetImage, and writes into the
// destination image (SetDstImage), or into the image given to SetImage when there is none. The
// destination must have the copy's channel count and cover the area's bounding rectangle;
// otherwise nothing is written.
//
// Threads: PatternSearch starts a worker thread (the search) and returns at once; the search
// starts a second thread that refreshes the application's views (UpdateImage) every 333 ms
// until the search has finished. The search publishes its progress on the copy's row progress
// (GetImage().GetImageInfo(): row total = the area's height; row position = the image row, or
// the block row of the block pattern; completion mark = the area's height at the end) and ends at the next row when the copy's stop request is set. A PatternSearch while a search
// runs first waits for it. The search stops and joins the refresher before it ends, so when
// WaitForEndThread returns both threads have ended and the destination is complete. The
// refresher sets the row position back to 0 as it ends. The caller must not change the copy,
// the destination or the source while a search runs. Inside a search the rows are shared over
// the worker pool (px::ForEachRowParallel); the result is the same with any thread count.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxTypedImage.h"
#include "pxvision/platform/PxArray.h"
#include "pxvision/platform/PxExport.h"
#include "pxvision/platform/PxString.h"

class CDocument;
class CWnd;

enum PXT_Pattern : int32_t {
    PATTERN_PLANE5 = 0,  // "pxPattern_Plane5": sliding 5 x 5 spread
    PATTERN_PLANE8 = 1,  // "pxPattern_Plane8": 8 x 8 block classification
};

// One entry of the pattern table: a name and its pattern value.
class PX_API CPxPatternEntry {
public:
    CPxPatternEntry(const CString& name, PXT_Pattern pattern)
        : m_strName(name), m_nPattern(pattern) {}
    virtual ~CPxPatternEntry();

    CString m_strName;
    PXT_Pattern m_nPattern;
};

namespace px {
namespace detail {
class PatternThread;
}
}  // namespace px

class PX_API CPxPattern {
public:
    // No image, destination, document or window; no channel images; the two named patterns.
    CPxPattern();
    CPxPattern(const CPxPattern&) = delete;
    CPxPattern& operator=(const CPxPattern&) = delete;
    // Waits for a running search (which ends its refresher), then frees everything.
    ~CPxPattern();

    // Remembers &image as the source and copies it (pixels and area of interest) into the
    // internal image. Waits for a running search first.
    void SetImage(CPxImage& image);
    // The internal copy (its info carries the search's row progress and stop request).
    CPxImage& GetImage() { return m_Image; }
    // The destination; null writes into the source.
    void SetDstImage(CPxImage* dst) { m_pDstImage = dst; }
    CPxImage* GetDstImage() const { return m_pDstImage; }
    void SetDocument(CDocument* doc) { m_pDocument = doc; }
    CDocument* GetDocument() const { return m_pDocument; }
    void SetWnd(CWnd* wnd) { m_pWnd = wnd; }
    CWnd* GetWnd() const { return m_pWnd; }

    // names := the pattern names in table order. Returns 1.
    int GetPatternNameArray(CStringArray& names);
    // Starts the search thread for the pattern (after waiting for a running one) and returns 1
    // at once; 0 when the thread cannot be started. An unknown value runs no pattern (the
    // thread still refreshes the views and ends).
    int PatternSearch(PXT_Pattern pattern);
    // Looks the name up (exact, case-sensitive): starts the search for its value and returns 1,
    // or returns 0 and starts nothing when no entry has that name.
    int PatternSearch(CString name);
    // Blocks until the search thread (and with it the refresher) has ended.
    void WaitForEndThread();
    // What the last search's pattern returned, once it has ended: 1 when it ran (possibly
    // stopped), 0 when it wrote nothing (refused destination or image, unknown pattern, empty
    // copy) or ran out of memory.
    int GetSearchResult() const { return m_nResult.load(); }
    // Refreshes the views: UpdateAllViews(null, 0, null) on the document when there is one,
    // otherwise invalidates the window (with erasing) when there is one.
    void UpdateImage();
    // The accumulator of the sliding pattern for a channel (v x 25 at every processed pixel,
    // modulo 2^32, 0 elsewhere), or null for an index outside 0 .. channel images - 1.
    CPxDWImage* GetChImage(int channel);
    int GetChImageCount() const { return static_cast<int>(m_chImages.size()); }

protected:
    // The sliding pattern over a w x h window (1 <= w, h <= 64): for every pixel of the area,
    // v = floor(sqrt(S)) over the whole window, v / divisor (integer division, when divisor is
    // not 0), + offset; the channel image receives v x w x h and the destination v cut to its
    // bytes. The cells of mask are not consulted: every window cell counts, N = w x h (the
    // mask stays in the signature for a pattern that would weigh its cells). Returns 1, or 0
    // without writing for a refused destination or image, or a bad window size.
    int PatternSearch(int* mask, int maskWidth, int maskHeight, int divisor, int offset);
    // The block pattern with square blocks of blockSize (>= 1) pixels. Every block's d also
    // goes into one CPxKMeans per channel, classified into three classes before painting; the
    // painting uses the fixed limits 50 and 200. Returns 1, or 0 without writing as above.
    int PatternSearch(int blockSize);
    // Replaces the channel images by count zeroed 32-bit images of the copy's size.
    void CreateChImage(int count);
    void CleanChImage();

private:
    friend class px::detail::PatternThread;
    // Starts the search thread for the pattern value.
    int startSearch(int pattern);
    // The search thread's body and the refresher's.
    void runSearch();
    void runRefresh(px::detail::PatternThread& self);
    // The image results are written into, when it fits the copy's channels and the area
    // `rect`; else null.
    CPxImage* fittingDestination(const CRect& rect);

    CDocument* m_pDocument = nullptr;
    CWnd* m_pWnd = nullptr;
    CPxImage* m_pSrcImage = nullptr;
    CPxImage m_Image;
    CPxImage* m_pDstImage = nullptr;
    std::vector<std::unique_ptr<CPxDWImage>> m_chImages;
    CPtrArray m_patterns;  // owned CPxPatternEntry*
    std::unique_ptr<px::detail::PatternThread> m_searchThread;
    std::unique_ptr<px::detail::PatternThread> m_refreshThread;
    int m_nPattern = 0;
    std::atomic<int> m_nResult{0};
};
