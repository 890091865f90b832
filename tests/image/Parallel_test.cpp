// The row-parallel helper (coverage, errors, nesting, thread settings, concurrent callers, fork)
// and the operators that use it: the same call gives the same bytes with 1 thread and with 8.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "pxvision/analysis/PxHistogram.h"
#include "pxvision/image/PxColorConvert.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxImageTransform.h"
#include "pxvision/image/PxImageUtil.h"
#include "pxvision/image/PxParallel.h"
#include "pxvision/platform/PxMessageBox.h"
#include "tests/image/ImageUtilTestHelpers.h"
#include "tests/support/PxTestThreads.h"

// ThreadSanitizer refuses to start threads in the child of a multi-threaded fork.
#if defined(__SANITIZE_THREAD__)
#define PXTEST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PXTEST_TSAN 1
#endif
#endif
#ifndef PXTEST_TSAN
#define PXTEST_TSAN 0
#endif

namespace {

// Restores the default thread count when a test ends, whatever it set.
class ParallelTest : public ::testing::Test {
protected:
    void TearDown() override { px::SetThreadCount(0); }
};

struct Chunk {
    int begin, end;
    std::thread::id thread;
};

// Runs ParallelRows and returns its chunks in call order (collected under a lock).
std::vector<Chunk> Chunks(int begin, int end, int64_t workPerRow) {
    std::mutex m;
    std::vector<Chunk> chunks;
    px::ParallelRows(begin, end, workPerRow, [&](int b, int e) {
        std::lock_guard<std::mutex> lk(m);
        chunks.push_back({b, e, std::this_thread::get_id()});
    });
    return chunks;
}

TEST_F(ParallelTest, EveryRowExactlyOnceInContiguousChunks) {
    const std::pair<int, int> ranges[] = {{0, 1},    {0, 2},        {5, 6},
                                          {-7, 9},   {0, 31},       {3, 1000},
                                          {0, 4096}, {-3000, 2900}, {100, 100000}};
    const int64_t works[] = {1, 1000, px::kParallelMinChunkWork, int64_t(1) << 40, INT64_MAX};
    for (int threads : {1, 2, 3, 8, 13, 64}) {
        px::SetThreadCount(threads);
        for (auto [b, e] : ranges) {
            for (int64_t work : works) {
                SCOPED_TRACE(testing::Message()
                             << threads << " threads, [" << b << ", " << e << "), work " << work);
                const std::vector<Chunk> chunks = Chunks(b, e, work);
                std::vector<int> hits(size_t(e - b), 0);
                for (const Chunk& c : chunks) {
                    ASSERT_LT(c.begin, c.end);
                    ASSERT_LE(b, c.begin);
                    ASSERT_LE(c.end, e);
                    for (int y = c.begin; y < c.end; ++y) ++hits[size_t(y - b)];
                }
                for (size_t i = 0; i < hits.size(); ++i)
                    ASSERT_EQ(hits[i], 1) << "row " << b + int(i);
                // At most four chunks per thread, and one chunk below two chunks' worth of work.
                EXPECT_LE(chunks.size(), size_t(4 * threads));
                if (threads == 1 ||
                    double(e - b) * double(work) < 2.0 * px::kParallelMinChunkWork) {
                    ASSERT_EQ(chunks.size(), 1u);
                    EXPECT_EQ(chunks[0].thread, std::this_thread::get_id());
                }
            }
        }
    }
}

TEST_F(ParallelTest, EmptyAndReversedRangesCallNothing) {
    px::SetThreadCount(8);
    int calls = 0;
    px::ParallelRows(5, 5, 1 << 20, [&](int, int) { ++calls; });
    px::ParallelRows(9, 2, 1 << 20, [&](int, int) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST_F(ParallelTest, ThreadCountSetting) {
    px::SetThreadCount(0);
    const int def = px::GetThreadCount();
    EXPECT_GE(def, 1);
    EXPECT_LE(def, 8);
    px::SetThreadCount(3);
    EXPECT_EQ(px::GetThreadCount(), 3);
    px::SetThreadCount(1000);
    EXPECT_EQ(px::GetThreadCount(), 64);
    px::SetThreadCount(-4);
    EXPECT_EQ(px::GetThreadCount(), def);
}

// The default follows the processors the process may run on: pinned to one, it runs alone.
TEST_F(ParallelTest, DefaultThreadCountFollowsTheAffinityMask) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    px::SetThreadCount(0);
    const int pinned = px::GetThreadCount();
    const std::vector<Chunk> chunks = Chunks(0, 4096, 1 << 20);
    ASSERT_EQ(sched_setaffinity(0, sizeof(all), &all), 0);
    px::SetThreadCount(0);
    EXPECT_EQ(pinned, 1);
    EXPECT_EQ(chunks.size(), 1u);
    EXPECT_EQ(px::GetThreadCount(), std::min(CPU_COUNT(&all), 8));
}

// Small jobs stay on the calling thread: a 512 x 512 point operation does not split by
// default; a lowered minimum (what the tests use) splits it.
TEST_F(ParallelTest, MinimumChunkWorkDecidesWhetherToSplit) {
    px::SetThreadCount(8);
    EXPECT_EQ(px::detail::ParallelChunkCount(512, 512), 1);
    EXPECT_GT(px::detail::ParallelChunkCount(4096, 4096), 1);
    {
        pxtest::SmallChunks split(1000);
        EXPECT_EQ(px::detail::GetMinChunkWork(), 1000);
        EXPECT_EQ(px::detail::ParallelChunkCount(512, 512), 32);
        EXPECT_EQ(px::detail::ParallelChunkCount(10, 100), 1);  // 1000 units: under two chunks
        EXPECT_EQ(px::detail::ParallelChunkCount(20, 100), 2);
    }
    EXPECT_EQ(px::detail::GetMinChunkWork(), px::kParallelMinChunkWork);
    // Rows given without a work figure are whole chunks each, whatever the minimum.
    EXPECT_EQ(Chunks(0, 5, px::kWholeChunkPerRow).size(), 5u);
}

// Per-chunk tables never share a cache line (nor the line pair fetched together) and start
// with the initial value.
TEST_F(ParallelTest, PerChunkTablesKeepEachTableOnItsOwnLines) {
    const size_t sizes[] = {1, 7, 32, 33, 1000};
    for (size_t size : sizes) {
        px::PerChunkTables<uint32_t> t(5, size, 9u);
        ASSERT_EQ(t.Count(), 5u);
        ASSERT_EQ(t.Size(), size);
        for (size_t k = 0; k < 5; ++k) {
            const uintptr_t at = reinterpret_cast<uintptr_t>(t[k]);
            EXPECT_EQ(at % px::kFalseSharingBytes, 0u) << "table " << k << " size " << size;
            if (k > 0) {
                const uintptr_t prevEnd = reinterpret_cast<uintptr_t>(t[k - 1] + size);
                EXPECT_GE(at, (prevEnd + px::kFalseSharingBytes - 1) /
                                  px::kFalseSharingBytes * px::kFalseSharingBytes);
            }
            for (size_t i = 0; i < size; ++i) ASSERT_EQ(t[k][i], 9u);
        }
    }
    px::CacheAligned<int64_t> cells[3];
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&cells[1]) - reinterpret_cast<uintptr_t>(&cells[0]),
              px::kFalseSharingBytes);
    EXPECT_EQ(cells[2].value, 0);
}

TEST_F(ParallelTest, OneThreadRunsWholeRangeOnCaller) {
    px::SetThreadCount(1);
    const std::vector<Chunk> chunks = Chunks(-10, 5000, 1 << 20);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].begin, -10);
    EXPECT_EQ(chunks[0].end, 5000);
    EXPECT_EQ(chunks[0].thread, std::this_thread::get_id());
}

// Chunks run at the same time: every chunk waits (bounded) until two threads are inside. With
// the calling thread alone this would time out.
TEST_F(ParallelTest, ChunksRunConcurrently) {
    px::SetThreadCount(4);
    std::atomic<int> inside{0};
    std::atomic<bool> met{false};
    px::ParallelRows(0, 4, [&](int, int) {
        inside.fetch_add(1);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (inside.load() < 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        if (inside.load() >= 2) met = true;
    });
    EXPECT_TRUE(met.load());
}

TEST_F(ParallelTest, LoweredThreadCountLimitsHelpers) {
    px::SetThreadCount(8);
    Chunks(0, 64, 1 << 20);  // the pool grows to 7 workers
    px::SetThreadCount(2);
    for (int run = 0; run < 20; ++run) {
        std::set<std::thread::id> threads;
        for (const Chunk& c : Chunks(0, 64, 1 << 20)) threads.insert(c.thread);
        EXPECT_LE(threads.size(), 2u);
    }
}

TEST_F(ParallelTest, ExceptionOfAChunkReachesTheCaller) {
    for (int threads : {1, 8}) {
        px::SetThreadCount(threads);
        std::atomic<int> rows{0};
        try {
            px::ParallelRows(0, 512, 1 << 20, [&](int b, int e) {
                for (int y = b; y < e; ++y) {
                    if (y == 300) throw std::runtime_error("row 300");
                    ++rows;
                }
            });
            ADD_FAILURE() << "no exception with " << threads << " threads";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "row 300");
        }
        EXPECT_LT(rows.load(), 512);
        // The pool is still usable.
        std::atomic<int> after{0};
        px::ParallelRows(0, 512, 1 << 20, [&](int b, int e) { after += e - b; });
        EXPECT_EQ(after.load(), 512);
    }
}

TEST_F(ParallelTest, NestedCallsRunSeriallyInsideTheChunk) {
    px::SetThreadCount(8);
    EXPECT_FALSE(px::detail::InParallelChunk());
    std::atomic<int> bad{0}, rows{0};
    px::ParallelRows(0, 16, [&](int b, int e) {
        if (!px::detail::InParallelChunk()) ++bad;
        for (int y = b; y < e; ++y) {
            const std::thread::id me = std::this_thread::get_id();
            int calls = 0;
            px::ParallelRows(0, 1000, 1 << 20, [&](int ib, int ie) {
                ++calls;
                if (ib != 0 || ie != 1000 || std::this_thread::get_id() != me) ++bad;
                rows += ie - ib;
            });
            if (calls != 1) ++bad;
        }
    });
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(rows.load(), 16 * 1000);
    EXPECT_FALSE(px::detail::InParallelChunk());
}

// Several application threads share the pool at once; each call still covers its own range.
TEST_F(ParallelTest, ConcurrentCallersEachGetTheirRows) {
    px::SetThreadCount(8);
    std::atomic<int> failures{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([t, &failures] {
            for (int run = 0; run < 25; ++run) {
                const int n = 200 + 37 * t + run;
                std::vector<std::atomic<int>> hits(static_cast<size_t>(n));
                px::ParallelRows(0, n, 1 << 20, [&](int b, int e) {
                    for (int y = b; y < e; ++y) ++hits[size_t(y)];
                });
                for (auto& h : hits) {
                    if (h.load() != 1) ++failures;
                }
            }
        });
    }
    for (std::thread& c : callers) c.join();
    EXPECT_EQ(failures.load(), 0);
}

// A child process made while the pool has workers has none of them; its parallel calls must
// still finish (on a pool of its own).
TEST_F(ParallelTest, ChildProcessAfterForkRunsParallelCalls) {
#if PXTEST_TSAN
    GTEST_SKIP() << "ThreadSanitizer does not start threads after a multi-threaded fork";
#endif
    px::SetThreadCount(8);
    Chunks(0, 64, 1 << 20);  // workers exist
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        alarm(20);  // a hang ends the child with a signal instead of blocking the test
        std::atomic<int> rows{0};
        for (int run = 0; run < 3; ++run)
            px::ParallelRows(0, 64, 1 << 20, [&](int b, int e) { rows += e - b; });
        _exit(rows.load() == 3 * 64 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// --- operators: 1 thread and 8 threads give the same bytes

// Odd sizes, large enough for several chunks.
constexpr int kW = 733, kH = 541;

CPxImage Random(PXT_ColorModel model, unsigned seed, int w = kW, int h = kH) {
    CPxImage img(model, w, h, 1);
    pxtest::FillRandom(img, seed);
    if (model == PXCM_INDEX8 && img.GetPalette()) {
        std::mt19937 rng(seed + 1);
        for (int i = 0; i < 256; ++i) {
            RGBQUAD& q = img.GetPalette()[i];
            q.rgbBlue = BYTE(rng());
            q.rgbGreen = BYTE(rng());
            q.rgbRed = BYTE(rng());
        }
    }
    return img;
}

// The first `bytes` bytes of every pixel of a and b agree (same model and size).
::testing::AssertionResult SameLeadingBytes(const CPxImage& a, const CPxImage& b, int bytes) {
    if (a.GetColorModel() != b.GetColorModel() || a.Width() != b.Width() ||
        a.Height() != b.Height()) {
        return ::testing::AssertionFailure() << "model or size differ";
    }
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            if (std::memcmp(a.GetAt(x, y), b.GetAt(x, y), size_t(bytes)) != 0)
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// Runs op with 1 thread and with 8 and compares what it wrote (and its status). `bytes` > 0
// compares only the leading bytes of each pixel, for operators that leave the others as the
// fresh (uncleared) destination had them.
void ExpectSameWithOneAndEight(const std::function<int(CPxImage&)>& op,
                               const std::function<void(CPxImage&)>& prepare = nullptr,
                               int bytes = 0) {
    pxtest::SmallChunks split;
    CPxImage serial, parallel;
    if (prepare) {
        prepare(serial);
        prepare(parallel);
    }
    px::SetThreadCount(1);
    const int rs = op(serial);
    px::SetThreadCount(8);
    const int rp = op(parallel);
    EXPECT_EQ(rs, rp);
    if (bytes > 0) {
        EXPECT_TRUE(SameLeadingBytes(serial, parallel, bytes));
    } else {
        EXPECT_TRUE(pxtest::SamePixels(serial, parallel));
    }
    CPxBImage ms, mp;
    CRect as, ap;
    serial.GetImageInfo().GetAOIInfo(as, ms);
    parallel.GetImageInfo().GetAOIInfo(ap, mp);
    EXPECT_EQ(as, ap);
    EXPECT_EQ(serial.GetImageInfo().CheckAOI(), parallel.GetImageInfo().CheckAOI());
    if (ms.CheckCreated() || mp.CheckCreated()) {
        EXPECT_TRUE(pxtest::SamePixels(ms, mp));
    }
}

TEST_F(ParallelTest, ColourConversionsSameOnOneAndEightThreads) {
    using Conv = int (*)(CPxImage&, const CPxImage&);
    // Conversions into four-byte pixels that write three bytes leave the fourth as the new
    // destination had it (not cleared): only the written bytes are compared.
    const struct {
        const char* name;
        Conv fn;
        PXT_ColorModel source;
        int written;
    } cases[] = {
        {"RGBtoG", RGBtoG, PXCM_RGB24, 0},          {"RGBAtoG", RGBAtoG, PXCM_RGBA32, 0},
        {"GtoRGB", GtoRGB, PXCM_GRAY8, 0},          {"GtoRGBA", GtoRGBA, PXCM_GRAY8, 3},
        {"RGBtoHSI", RGBtoHSI, PXCM_RGB24, 0},      {"RGBA2HSIA", RGBA2HSIA, PXCM_RGBA32, 3},
        {"HSItoRGB", HSItoRGB, PXCM_HSI24, 0},      {"HSIA2RGBA", HSIA2RGBA, PXCM_HSIA32, 3},
        {"RGBtoRGBA", RGBtoRGBA, PXCM_RGB24, 0},    {"RGBA2RGB", RGBA2RGB, PXCM_RGBA32, 0},
        {"Index2RGBA", Index2RGBA, PXCM_INDEX8, 0}, {"MakeRGBA", MakeRGBA, PXCM_HSIA32, 3},
    };
    unsigned seed = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CPxImage src = Random(c.source, ++seed);
        ExpectSameWithOneAndEight([&](CPxImage& dst) { return c.fn(dst, src); }, nullptr,
                                  c.written);
    }
    const CPxImage g8 = Random(PXCM_GRAY8, 7), g16 = Random(PXCM_GRAY16, 8);
    ExpectSameWithOneAndEight([&](CPxImage& dst) { return G8toG16(dst, g8); },
                              [](CPxImage& dst) { dst.Create(PXCM_GRAY16, kW + 3, kH + 2, 1); });
    for (int scale : {0, 1}) {
        ExpectSameWithOneAndEight([&](CPxImage& dst) { return G16toG8(dst, g16, scale); },
                                  [](CPxImage& dst) { dst.Create(PXCM_GRAY8, kW, kH, 1); });
    }
}

// The row-table conversions run the caller's rows in parallel only when no row writes what
// another reads or writes: separate images, in place, and tables whose rows collide (one
// destination row for all, or each row writing the next one's source) all give the serial bytes.
TEST_F(ParallelTest, RowTableConversionsSameOnOneAndEightThreads) {
    using RowConv = int (*)(unsigned char**, const unsigned char* const*, int, int, int);
    const struct {
        const char* name;
        RowConv fn;
        int srcStep, dstStep;
    } cases[] = {{"RGBtoG", RGBtoG, 4, 1},
                 {"GtoRGB", GtoRGB, 1, 3},
                 {"RGBtoHSI", RGBtoHSI, 3, 3},
                 {"HSItoRGB", HSItoRGB, 4, 4}};
    constexpr int w = 640, h = 480;
    pxtest::SmallChunks split;
    enum Layout { kSeparate, kInPlace, kOneDstRow, kCascade };
    for (const auto& c : cases) {
        for (Layout layout : {kSeparate, kInPlace, kOneDstRow, kCascade}) {
            if (layout != kSeparate && c.srcStep != c.dstStep) continue;
            SCOPED_TRACE(testing::Message() << c.name << " layout " << layout);
            const int step = std::max(c.srcStep, c.dstStep);
            std::vector<BYTE> result[2];
            for (int run = 0; run < 2; ++run) {
                // One buffer of h + 1 rows as the source, another as the destination.
                const size_t srcRow = size_t(w) * c.srcStep, dstRow = size_t(w) * c.dstStep;
                std::vector<BYTE> srcBuf(srcRow * (h + 1)), dstBuf(dstRow * (h + 1), 7);
                std::mt19937 rng(5);
                for (BYTE& b : srcBuf) b = BYTE(rng());
                std::vector<const unsigned char*> srcRows(h);
                std::vector<unsigned char*> dstRows(h);
                for (int y = 0; y < h; ++y) {
                    srcRows[size_t(y)] = srcBuf.data() + srcRow * size_t(y);
                    switch (layout) {
                        case kSeparate:
                            dstRows[size_t(y)] = dstBuf.data() + dstRow * size_t(y);
                            break;
                        case kInPlace:
                            dstRows[size_t(y)] = srcBuf.data() + srcRow * size_t(y);
                            break;
                        case kOneDstRow:
                            dstRows[size_t(y)] = dstBuf.data();
                            break;
                        case kCascade:
                            dstRows[size_t(y)] = srcBuf.data() + srcRow * size_t(y + 1);
                            break;
                    }
                }
                px::SetThreadCount(run == 0 ? 1 : 8);
                ASSERT_EQ(c.fn(dstRows.data(), srcRows.data(), w, h, step), 1);
                result[run] = srcBuf;
                result[run].insert(result[run].end(), dstBuf.begin(), dstBuf.end());
            }
            EXPECT_TRUE(result[0] == result[1]);
        }
    }
}

TEST_F(ParallelTest, OverlaySameOnOneAndEightThreads) {
    const CPxImage src = Random(PXCM_RGBA32, 21, 640, 480);
    for (float factor : {0.5f, 1.0f}) {
        ExpectSameWithOneAndEight(
            [&](CPxImage& dst) {
                CRect dr(-13, 17, 600, 470), sr(5, 0, 640, 480);
                return PXF_Overlay(dst, dr, src, sr, factor);
            },
            [](CPxImage& dst) {
                dst.Create(PXCM_RGBA32, 700, 500, 1);
                pxtest::FillRandom(dst, 22);
            });
    }
}

TEST_F(ParallelTest, ResizeAndRotationsSameOnOneAndEightThreads) {
    for (PXT_ColorModel model : {PXCM_GRAY8, PXCM_GRAY16, PXCM_RGB24, PXCM_RGBA32}) {
        SCOPED_TRACE(testing::Message() << "model " << model);
        CPxImage src = Random(model, 30 + unsigned(model));
        CPxImageUtil util(&src);
        const std::pair<CSize, CRect> sizes[] = {
            {CSize(1500, 1100), CRect(0, 0, kW, kH)},   // enlarge: repeated source rows
            {CSize(401, 257), CRect(0, 0, kW, kH)},     // shrink
            {CSize(900, 333), CRect(31, 40, 700, 530)}  // part of the image
        };
        for (const auto& [size, rect] : sizes)
            ExpectSameWithOneAndEight([&](CPxImage& dst) { return util.Resize(dst, size, rect); });
        for (int degrees : {90, 180, 270})
            ExpectSameWithOneAndEight([&](CPxImage& dst) { return util.Rotate(dst, degrees); });
        for (float degrees : {33.3f, -120.0f, 271.5f})
            ExpectSameWithOneAndEight([&](CPxImage& dst) { return util.Rotate(dst, degrees); });
    }
}

TEST_F(ParallelTest, BilinearResizeSameOnOneAndEightThreads) {
    px::MessageSink previous = px::SetMessageSink([](const char*, const char*) {});
    for (PXT_ColorModel model :
         {PXCM_GRAY8, PXCM_RGB24, PXCM_RGBA32, PXCM_GRAY16, PXCM_INT32, PXCM_FLOAT32}) {
        SCOPED_TRACE(testing::Message() << "model " << model);
        CPxImage src(model, kW, kH, 1);
        if (model == PXCM_FLOAT32) {
            pxtest::FillRandomFloat(src, 60);
        } else {
            pxtest::FillRandom(src, 60 + unsigned(model));
        }
        const std::pair<CSize, CRect> sizes[] = {
            {CSize(1400, 1003), CRect(0, 0, 0, 0)},      // enlarge: rows with fy = 0 and not
            {CSize(366, 270), CRect(0, 0, 0, 0)},        // halve: whole taps
            {CSize(511, 389), CRect(13, 21, 700, 530)},  // fractional steps over a part
        };
        for (const auto& [size, rect] : sizes) {
            ExpectSameWithOneAndEight([&](CPxImage& dst) {
                CPxImageTransform transform;
                transform.SetImage(&src);
                return transform.Resize(size, rect, &dst);
            });
        }
    }
    px::SetMessageSink(previous);
}

TEST_F(ParallelTest, HistogramSameOnOneAndEightThreads) {
    for (PXT_ColorModel model : {PXCM_GRAY8, PXCM_GRAY16, PXCM_RGB24}) {
        SCOPED_TRACE(testing::Message() << "model " << model);
        CPxImage img = Random(model, 50 + unsigned(model), 1500, 1300);
        const int bins = model == PXCM_GRAY16 ? 65536 : 256;
        for (bool aoi : {false, true}) {
            if (aoi) {
                // A disc as the area of interest: one rectangle per row of the region.
                CPxBImage mask;
                mask.Create(img.Width(), img.Height(), 1);
                for (int y = 0; y < img.Height(); ++y) {
                    for (int x = 0; x < img.Width(); ++x) {
                        const int dx = x - 700, dy = y - 640;
                        mask.GetLineData(y)[x] = dx * dx + dy * dy < 600 * 600 ? 255 : 0;
                    }
                }
                img.GetImageInfo().SetAOIImage(mask);
            }
            CPxHistogram serial, parallel;
            px::SetThreadCount(1);
            serial.SetImage(img);
            px::SetThreadCount(8);
            parallel.SetImage(img);
            int64_t total = 0;
            for (int b = 0; b < bins; ++b) {
                ASSERT_EQ(serial.GetHistogram()[b], parallel.GetHistogram()[b]) << "bin " << b;
                total += serial.GetHistogram()[b];
            }
            if (!aoi) {
                EXPECT_EQ(total, int64_t(img.Width()) * img.Height());
            }
        }
    }
}

}  // namespace
