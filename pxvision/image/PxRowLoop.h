// The row loop every row-by-row operator runs: progress publishing, the stop request and the
// completion mark in one place, plus the walk over the non-zero spans of a mask row.
//
// The progress protocol on an image's CPxImageInfo (the source image of an operator):
//   1. before the first row: row total := rows, row position := 0, stop request := 0;
//   2. before each row y: row position := y (the image row, not the count of rows done); the
//      loop ends early when the stop request is non-zero;
//   3. at the end, normally or stopped: row position := rows, the completion mark a monitor
//      thread waits for.
// Operators call px::ForEachRow instead of writing these steps again. The protocol publishes one
// image row at a time, so these loops run on one thread; operators without row progress share
// their rows out with px::ParallelRows (PxParallel.h) instead.
//
// Example: a masked point operation over the area of interest of `src`:
//
//     CRect r; CPxBImage mask;
//     src.GetAOIInfo(r, mask);
//     px::ForEachMaskedRow(src.GetImageInfo(), r, mask, [&](int y, int x0, int x1) {
//         kernel(src.GetLineData(y), dst.GetLineData(y), x0, x1);  // branch-free over the span
//     });
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxImageInfo.h"

namespace px {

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
        if constexpr (std::is_same_v<decltype(body(y)), bool>) {
            if (!body(y)) {
                complete = false;
                break;
            }
        } else {
            body(y);
        }
    }
    if (steps & kRowsEnd) EndRows(info, rows);
    return complete;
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
                if (!go) return;
                if constexpr (std::is_same_v<decltype(span(y, x0, x1)), bool>) {
                    go = span(y, x0, x1);
                } else {
                    span(y, x0, x1);
                }
            });
            return go;
        },
        steps);
}

}  // namespace px
