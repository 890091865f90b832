// Row-parallel execution: one shared pool of worker threads and one way of splitting a range of
// rows over it. Every operator that runs its rows in parallel goes through px::ParallelRows, so
// thread count, chunk size and error handling are decided here only.
//
// Contract for a body given to ParallelRows: body(chunkBegin, chunkEnd) processes the rows
// [chunkBegin, chunkEnd) and
//   - writes only memory that belongs to those rows (disjoint destination rows; no shared
//     accumulator without its own synchronisation, no "copy of the previous row" that reaches
//     before chunkBegin), and
//   - computes each row independently of how the range was split,
// so that the result is bit-identical with 1 thread and with many. Chunks run concurrently on
// the pool and the calling thread, in no particular order; the call returns after all of them.
//
// Do not use it for loops that follow the row-progress protocol (px::ForEachRow in
// PxRowLoop.h: row position before each row, the stop request between rows); those run serially.
//
// Example:
//
//     px::ParallelRows(0, h, w, [&](int y0, int y1) {
//         for (int y = y0; y < y1; ++y) kernel(dst.GetLineData(y), src.GetLineData(y), w);
//     });
//
// The pool is created on the first call that splits, grows to the configured thread count - 1
// (the calling thread does its share), and is stopped and joined when the library is unloaded
// or the process exits; calls made after that (from later static destructors) run serially.
// In a child process created by fork() the parent's workers do not exist: the child starts a
// pool of its own on its first parallel call. Do not call fork() or exit() from inside a body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "pxvision/platform/PxExport.h"

namespace px {

// Number of threads a parallel call may use, the calling thread included. 1 runs every body on
// the calling thread, as one chunk; 0 or less restores the default: the number of processors
// this process may run on (its affinity mask, read on first use and again by each call with
// 0), capped at 8. Values above 64 are taken as 64. Affects calls that start after it returns.
PX_API void SetThreadCount(int threads);
// The current setting (at least 1).
PX_API int GetThreadCount();

// The smallest amount of work worth a chunk of its own, in the caller's units: one unit is
// about one pixel of a cheap point operation (a grey conversion of an RGB pixel, an inversion:
// a fraction of a nanosecond); an operator that spends much more per pixel says so by passing
// a multiple of its pixel count. Ranges with less total work than two chunks run on the
// calling thread: handing work to the pool costs some tens of microseconds (waking workers,
// their cold caches), which a chunk must outweigh.
constexpr int64_t kParallelMinChunkWork = int64_t(1) << 18;

namespace detail {
// Replaces kParallelMinChunkWork for the calls that start after it returns (0 or less
// restores it). For tests, which make small images split as large ones do.
PX_API void SetMinChunkWork(int64_t work);
PX_API int64_t GetMinChunkWork();
// True on a thread while it runs a chunk of a parallel call; parallel calls made there run
// serially on that thread.
PX_API bool InParallelChunk();
// Runs fn(ctx, b, e) for the `chunks` (>= 2) contiguous pieces of [begin, end) on the pool and
// the calling thread; rethrows the first exception of a chunk after all chunks have stopped.
PX_API void RunParallelChunks(int begin, int end, int chunks, void (*fn)(void*, int, int),
                              void* ctx);
// How many chunks a range of `rows` rows with `workPerRow` units each is split into (1: run it
// on the calling thread).
PX_API int ParallelChunkCount(int rows, int64_t workPerRow);
}  // namespace detail

// workPerRow that makes every row worth a chunk of its own, whatever the minimum chunk work.
constexpr int64_t kWholeChunkPerRow = std::numeric_limits<int64_t>::max();

// Runs body(chunkBegin, chunkEnd) over contiguous chunks covering [rowBegin, rowEnd) exactly
// once, each chunk holding at least the minimum chunk work (kParallelMinChunkWork) (workPerRow units per row, e.g.
// the row's pixel count), on the pool and the calling thread; waits for all. Small ranges, a
// thread count of 1 and calls from inside a chunk run body(rowBegin, rowEnd) on the calling
// thread. An exception thrown by a chunk is rethrown here once every chunk has finished or
// been skipped (chunks not yet started when it was thrown are skipped). Nothing happens for an
// empty range.
template <class F>
void ParallelRows(int rowBegin, int rowEnd, int64_t workPerRow, F&& body) {
    if (rowEnd <= rowBegin) return;
    const int chunks = detail::ParallelChunkCount(rowEnd - rowBegin, workPerRow);
    if (chunks <= 1) {
        body(rowBegin, rowEnd);
        return;
    }
    using Body = std::remove_reference_t<F>;
    detail::RunParallelChunks(
        rowBegin, rowEnd, chunks, [](void* ctx, int b, int e) { (*static_cast<Body*>(ctx))(b, e); },
        const_cast<void*>(static_cast<const void*>(&body)));
}

// The same where every row is worth a chunk of its own: rows that are expensive, or indices
// that stand for whole shares of work the caller has cut itself.
template <class F>
void ParallelRows(int rowBegin, int rowEnd, F&& body) {
    ParallelRows(rowBegin, rowEnd, kWholeChunkPerRow, std::forward<F>(body));
}

// Runs body(k, chunkBegin, chunkEnd) for the `chunks` contiguous chunks k = 0 .. chunks-1 of
// [rowBegin, rowEnd) on the pool and the calling thread (all on the caller for one chunk or
// inside a chunk), and waits for all. Chunk k always holds the same rows for a given count, so
// a reduction keeps one accumulator per chunk (CacheAligned, PerChunkTables) and combines them
// in k order once the call returns. The usual count is detail::ParallelChunkCount(rows,
// workPerRow), which depends on the thread setting: accumulations whose result depends on the
// grouping (floating-point sums) must fix their own count to stay the same on every setting.
//
//     const int chunks = px::detail::ParallelChunkCount(h, w);
//     std::vector<px::CacheAligned<uint64_t>> sums(size_t(chunks));
//     px::ForEachChunk(0, h, chunks, [&](int k, int y0, int y1) { ... sums[k].value += ...; });
template <class F>
void ForEachChunk(int rowBegin, int rowEnd, int chunks, F&& body) {
    if (rowEnd <= rowBegin) return;
    if (chunks <= 1) {
        body(0, rowBegin, rowEnd);
        return;
    }
    const int64_t rows = int64_t(rowEnd) - rowBegin;
    ParallelRows(0, chunks, kWholeChunkPerRow, [&](int k0, int k1) {
        for (int k = k0; k < k1; ++k) {
            body(k, rowBegin + static_cast<int>(rows * k / chunks),
                 rowBegin + static_cast<int>(rows * (k + 1) / chunks));
        }
    });
}

// Spacing that keeps data written by different threads on different cache lines: two 64-byte
// lines, since processors also fetch a line's neighbour. Per-thread counters or tables that
// are closer than this slow every thread down (each write takes the line from the others).
constexpr size_t kFalseSharingBytes = 128;

// One value alone on its cache lines: an array of CacheAligned<T> gives each thread (or
// chunk) its own accumulator, px::ParallelRows(0, n, ...) over the index.
template <class T>
struct alignas(kFalseSharingBytes) CacheAligned {
    T value{};
};

// `count` tables of `size` values each, every table starting on a kFalseSharingBytes boundary
// and no two sharing a line: the per-chunk accumulators of a parallel count (histograms,
// sums per label), one table per chunk, summed by the caller when the chunks are done.
template <class T>
class PerChunkTables {
    static_assert(std::is_trivially_copyable_v<T> && kFalseSharingBytes % sizeof(T) == 0,
                  "tables of plain values whose size divides the spacing");

public:
    PerChunkTables(size_t count, size_t size, T init = T())
        : m_count(count),
          m_size(size),
          m_stride((size * sizeof(T) + kFalseSharingBytes - 1) / kFalseSharingBytes *
                   (kFalseSharingBytes / sizeof(T))),
          m_storage(count * m_stride + kFalseSharingBytes / sizeof(T), init) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(m_storage.data());
        const uintptr_t aligned = (at + kFalseSharingBytes - 1) & ~uintptr_t(kFalseSharingBytes - 1);
        m_first = m_storage.data() + (aligned - at) / sizeof(T);
    }
    PerChunkTables(const PerChunkTables&) = delete;
    PerChunkTables& operator=(const PerChunkTables&) = delete;

    size_t Count() const { return m_count; }
    size_t Size() const { return m_size; }
    T* operator[](size_t k) { return m_first + k * m_stride; }
    const T* operator[](size_t k) const { return m_first + k * m_stride; }

private:
    size_t m_count, m_size, m_stride;  // m_stride: values from one table's start to the next
    std::vector<T> m_storage;
    T* m_first = nullptr;
};

}  // namespace px
