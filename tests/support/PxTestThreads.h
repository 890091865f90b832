// Threads and kernel sets in tests: scoped settings that are restored when the test ends, and
// the "same bytes with one thread and with many" check every parallel operator needs.
//
// Small test images would run on the calling thread (a split must be worth its cost), so
// SmallChunks lowers the minimum chunk work for the scope: a 40 x 30 image then shares its rows
// out over the pool as a large one does.
//
//     EXPECT_TRUE(pxtest::SameOnOneAndManyThreads([&](CPxImage& out) {
//         return op.Run(src, out);
//     }));
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "pxvision/image/PxCpu.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxParallel.h"
#include "tests/support/PxTestImages.h"

namespace pxtest {

// px::SetThreadCount(n) for the scope; the default afterwards.
struct ThreadCount {
    explicit ThreadCount(int n) { px::SetThreadCount(n); }
    ~ThreadCount() { px::SetThreadCount(0); }
    ThreadCount(const ThreadCount&) = delete;
    ThreadCount& operator=(const ThreadCount&) = delete;
};

// A minimum chunk work of `work` units for the scope (default: 64, so that images of a few
// hundred pixels split).
struct SmallChunks {
    explicit SmallChunks(int64_t work = 64) { px::detail::SetMinChunkWork(work); }
    ~SmallChunks() { px::detail::SetMinChunkWork(0); }
    SmallChunks(const SmallChunks&) = delete;
    SmallChunks& operator=(const SmallChunks&) = delete;
};

// px::SetBaselineKernelsOnly(on) for the scope; the previous setting afterwards.
struct BaselineKernels {
    explicit BaselineKernels(bool on) : m_previous(px::GetBaselineKernelsOnly()) {
        px::SetBaselineKernelsOnly(on);
    }
    ~BaselineKernels() { px::SetBaselineKernelsOnly(m_previous); }
    BaselineKernels(const BaselineKernels&) = delete;
    BaselineKernels& operator=(const BaselineKernels&) = delete;

private:
    bool m_previous;
};

// Runs op(out) into a fresh image with one thread and again with `threads`, small images
// split (SmallChunks), and compares the results and the status op returns. `prepare` (when
// given) sets up each output image first, for operators that write into an existing image.
inline ::testing::AssertionResult SameOnOneAndManyThreads(
    const std::function<int(CPxImage&)>& op, const std::function<void(CPxImage&)>& prepare = {},
    int threads = 8) {
    SmallChunks split;
    CPxImage one, many;
    if (prepare) {
        prepare(one);
        prepare(many);
    }
    int r1, rn;
    {
        ThreadCount t(1);
        r1 = op(one);
    }
    {
        ThreadCount t(threads);
        rn = op(many);
    }
    if (r1 != rn)
        return ::testing::AssertionFailure() << "status " << r1 << " with 1 thread, " << rn
                                             << " with " << threads;
    return SameImage(one, many);
}

}  // namespace pxtest
