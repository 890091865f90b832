// The row loops every row-by-row operator runs: progress publishing, the stop request and the
// completion mark in one place, serially or over the worker pool, plus the walk over the
// non-zero spans of a mask row.
//
// The progress protocol on an image's CPxImageInfo (the source image of an operator):
//   1. before the first row: row total := rows, row position := 0, stop request := 0;
//   2. before each row y: row position := y (the image row, not the count of rows done); the
//      loop ends early when the stop request is non-zero;
//   3. at the end, normally or stopped: row position := rows, the completion mark a monitor
//      thread waits for.
//
// px::ForEachRow runs the rows in order on the calling thread. px::ForEachRowParallel keeps
// the same protocol over the worker pool: the rows are cut into chunks that the pool claims
// strictly top to bottom; before each row a worker raises the published position to that row
// (so the position only rises) and reads the stop request; a worker that sees it closes the
// claims (no chunk is claimed after that) and finishes the chunk it holds. Each chunk is
// walked in memory order (bottom-up images: its last row first), and on one thread the rows
// are still cut into chunks of a few hundred kilobytes for that, so a stop ends the loop at
// the end of the chunk being walked. Every chunk claimed
// is finished, and the claimed chunks are the first ones, so the rows done are always the rows
// above some row, as with the serial loop (a stopped parallel loop may do a few more rows than
// the serial one would). The completion mark is written once, after every worker has finished.
// The loop runs serially for RowOrder::kSequential (source and destination one image, where
// later pixels must see the results already written, or rows that depend on each other), with
// a thread count of 1 and for ranges too small to share (px::ParallelRows' rule). Bodies run on
// workers must follow px::ParallelRows' contract (PxParallel.h): they write only their own
// rows and give the same bytes however the rows are split; nothing that posts window messages
// or steps a progress unit may run in them.
//
// Operators without row progress share their rows out with px::ParallelRows instead.
//
// Example: a masked point operation over the area of interest of `src` (see also
// px::ForEachSpanRow in PxAOISpans.h, which takes the spans from the area's region):
//
//     CRect r; CPxBImage mask;
//     src.GetAOIInfo(r, mask);
//     px::ForEachMaskedRow(src.GetImageInfo(), r, mask, [&](int y, int x0, int x1) {
//         kernel(src.GetLineData(y), dst.GetLineData(y), x0, x1);  // branch-free over the span
//     });
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxImageInfo.h"
#include "pxvision/image/PxParallel.h"

namespace px {

namespace detail {
// Calls f(args...) and answers whether the loop may go on: f's own bool, or true for a void f.
// Row and span bodies may return either.
template <class F, class... A>
bool callGoesOn(F& f, A... args) {
    if constexpr (std::is_same_v<decltype(f(args...)), bool>) {
        return f(args...);
    } else {
        f(args...);
        return true;
    }
}
}  // namespace detail

// Which steps of the protocol a call to ForEachRow performs. An operator that runs several
// passes over the rows publishes the total once (BeginRows), runs each pass with kRowsOnly and
// writes the mark once (EndRows); a dispatcher that resets progress itself uses kRowsAndEnd.
enum RowLoopSteps : unsigned {
    kRowsOnly = 0,
    kRowsBegin = 1,  // step 1 before the loop
    kRowsEnd = 2,    // step 3 after the loop
    kRowsAndEnd = kRowsEnd,
    kRowsFull = kRowsBegin | kRowsEnd,
};

// Step 1: total := rowTotal, position := 0, stop request := 0.
inline void BeginRows(CPxImageInfo& info, int32_t rowTotal) {
    info.ResetProgress(rowTotal);
}
// Step 3: position := mark (the number of rows of the loop, the AOI rectangle's height).
inline void EndRows(CPxImageInfo& info, int32_t mark) {
    info.SetRowPos(mark);
}
// Step 2 for one row: position := y; true when the operation may go on.
inline bool EnterRow(CPxImageInfo& info, int32_t y) {
    info.SetRowPos(y);
    return info.GetStopRequest() == 0;
}

// Runs body(y) for y = top .. bottom - 1 with the progress protocol on info (the steps chosen
// by `steps`; by default all three, with rows = bottom - top as total and mark). body may
// return void, or bool where false ends the loop at once (for a kernel's own failure; the
// mark is still written). Returns true when every row ran, false when the loop was stopped
// by the stop request or by body.
template <class Body>
bool ForEachRow(CPxImageInfo& info, int top, int bottom, Body&& body, unsigned steps = kRowsFull) {
    const int32_t rows = bottom > top ? bottom - top : 0;
    if (steps & kRowsBegin) BeginRows(info, rows);
    bool complete = true;
    for (int y = top; y < bottom; ++y) {
        if (!EnterRow(info, y)) {
            complete = false;
            break;
        }
        if (!detail::callGoesOn(body, y)) {
            complete = false;
            break;
        }
    }
    if (steps & kRowsEnd) EndRows(info, rows);
    return complete;
}

// Whether a row loop may share its rows out (kAny) or must run them in order (kSequential).
enum class RowOrder { kAny, kSequential };

// kSequential when the operator reads and writes one image (in place), else kAny.
inline RowOrder RowOrderFor(const CPxImage* src, const CPxImage* dst) {
    return src == dst ? RowOrder::kSequential : RowOrder::kAny;
}

namespace detail {

// The claim counter of a parallel row loop: hands out chunk indices 0, 1, 2, ... in order
// until it is closed or runs out, so the chunks ever claimed are always the first ones.
class RowClaims {
public:
    explicit RowClaims(int chunks) : m_chunks(static_cast<uint32_t>(chunks)) {}
    // The next chunk, or -1 when closed or exhausted.
    int Claim() {
        uint32_t s = m_state.load(std::memory_order_relaxed);
        for (;;) {
            if ((s & kClosed) != 0 || s >= m_chunks) return -1;
            if (m_state.compare_exchange_weak(s, s + 1, std::memory_order_relaxed))
                return static_cast<int>(s);
        }
    }
    void Close() { m_state.fetch_or(kClosed, std::memory_order_relaxed); }

private:
    static constexpr uint32_t kClosed = 0x80000000u;
    const uint32_t m_chunks;
    std::atomic<uint32_t> m_state{0};
};

// Runs body(y) for the rows of one claimed chunk; false when body failed (the loop ends).
// `downward` walks the chunk from its last row to its first: images keep their rows bottom-up,
// so that order reads and writes memory in ascending addresses, which the prefetchers follow
// (a top-down walk of a large image costs about three times as much). The position is raised
// to the chunk's last row as the chunk starts, so it still only rises.
template <class Body>
bool runClaimedRows(CPxImageInfo& info, int b, int e, bool downward, Body& body, RowClaims& claims,
                    std::atomic<bool>& complete) {
    const int first = downward ? e - 1 : b, step = downward ? -1 : 1;
    for (int k = 0, y = first; k < e - b; ++k, y += step) {
        // Walking down, the first raise (to e - 1) already makes every later one a no-op: skip
        // them, and the read of a line the other workers keep writing with them.
        if (!downward || k == 0) info.RaiseRowPos(y);
        if (info.GetStopRequest() != 0 && complete.load(std::memory_order_relaxed)) {
            // Finish this chunk so that the rows done stay a prefix; claim no other.
            claims.Close();
            complete.store(false, std::memory_order_relaxed);
        }
        if (!detail::callGoesOn(body, y)) return false;
    }
    return true;
}

// Bytes of rows a chunk run on one thread walks in memory order: enough for the prefetchers to
// follow, few enough that a stop request is honoured soon.
constexpr int64_t kMemoryOrderChunkBytes = int64_t(1) << 18;

// True when the owner of info keeps its rows bottom-up (row y + 1 below row y in memory).
inline bool RowsBottomUp(const CPxImageInfo& info) {
    const CPxImage* owner = info.GetOwner();
    return owner && owner->Height() > 1 && owner->GetLineData(1) < owner->GetLineData(0);
}

}  // namespace detail

// ForEachRow over the worker pool, with the protocol kept as described at the top: body(y)
// for y = top .. bottom - 1, workPerRow units of work per row (normally the row's pixel count)
// deciding whether the range is worth sharing. body may return bool; false ends the loop (the
// chunks already claimed still finish; the mark is written). Returns true when every row ran.
template <class Body>
bool ForEachRowParallel(CPxImageInfo& info, int top, int bottom, int64_t workPerRow, Body&& body,
                        RowOrder order = RowOrder::kAny, unsigned steps = kRowsFull) {
    const int32_t rows = bottom > top ? bottom - top : 0;
    if (order == RowOrder::kSequential) return ForEachRow(info, top, bottom, body, steps);
    int chunks = detail::ParallelChunkCount(rows, workPerRow);
    // Chunks are walked in memory order (see runClaimedRows); on one thread the rows are cut
    // into chunks of kMemoryOrderChunkBytes for it.
    const bool downward = detail::RowsBottomUp(info);
    const bool onCaller = chunks <= 1;
    if (onCaller && downward && rows > 1) {
        const int64_t rowBytes = info.GetOwner()->GetDataWidthBytes();
        const int64_t perChunk = std::max<int64_t>(1, detail::kMemoryOrderChunkBytes / rowBytes);
        chunks = static_cast<int>((rows + perChunk - 1) / perChunk);
    }
    if (chunks <= 1 || (onCaller && !downward)) return ForEachRow(info, top, bottom, body, steps);
    if (steps & kRowsBegin) BeginRows(info, rows);
    detail::RowClaims claims(chunks);
    std::atomic<bool> complete{true};
    auto worker = [&](int, int) {
        try {
            for (int c = claims.Claim(); c >= 0; c = claims.Claim()) {
                const int b = top + static_cast<int>(int64_t(rows) * c / chunks);
                const int e = top + static_cast<int>(int64_t(rows) * (c + 1) / chunks);
                if (!detail::runClaimedRows(info, b, e, downward, body, claims, complete)) {
                    claims.Close();
                    complete.store(false, std::memory_order_relaxed);
                    return;
                }
            }
        } catch (...) {
            claims.Close();
            throw;
        }
    };
    if (onCaller) {
        worker(0, 1);
    } else {
        const int slots = std::min(GetThreadCount(), chunks);
        using Worker = decltype(worker);
        detail::RunParallelChunks(
            0, slots, slots, [](void* ctx, int b, int e) { (*static_cast<Worker*>(ctx))(b, e); },
            &worker);
    }
    if (steps & kRowsEnd) EndRows(info, rows);
    return complete.load(std::memory_order_relaxed);
}

// Calls span(x0, x1) for every maximal run [x0, x1) of non-zero bytes of maskRow within
// [left, right), left to right. maskRow is indexed by image column (maskRow[x] is the byte of
// column x). Runs of 255 (the common case) are skipped eight bytes at a time.
template <class Span>
void ForEachSpan(const uint8_t* maskRow, int left, int right, Span&& span) {
    int x = left;
    while (x < right) {
        // Skip outside bytes.
        while (x + 8 <= right) {
            uint64_t w;
            std::memcpy(&w, maskRow + x, 8);
            if (w != 0) break;
            x += 8;
        }
        while (x < right && maskRow[x] == 0) ++x;
        if (x >= right) break;
        const int x0 = x;
        // Walk inside bytes: whole words of non-zero bytes at a time.
        while (x + 8 <= right) {
            uint64_t w;
            std::memcpy(&w, maskRow + x, 8);
            // A zero byte in w: the classic haszero test.
            if (((w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull) != 0) break;
            x += 8;
        }
        while (x < right && maskRow[x] != 0) ++x;
        span(x0, x);
    }
}

// The usual operator loop over an area of interest: ForEachRow over the rows of rect (with
// the progress protocol on info, steps as above) and, in each row, span(y, x0, x1) for every
// run [x0, x1) of non-zero bytes of mask row y within rect's columns. mask is the full-size
// AOI mask (CPxImageInfo::GetAOIInfo), addressed with image coordinates. span may return void
// or bool (false ends the loop). Returns true when every row ran.
template <class Span>
bool ForEachMaskedRow(CPxImageInfo& info, const CRect& rect, const CPxImage& mask, Span&& span,
                      unsigned steps = kRowsFull) {
    return ForEachRow(
        info, rect.top, rect.bottom,
        [&](int y) {
            bool go = true;
            ForEachSpan(mask.GetLineData(y), rect.left, rect.right, [&](int x0, int x1) {
                if (go) go = detail::callGoesOn(span, y, x0, x1);
            });
            return go;
        },
        steps);
}

}  // namespace px
