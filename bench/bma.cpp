// Block matching: the full search of 480 blocks of 8 x 8 over +-16 on a 2048 x 2048 8-bit pair
// (the second frame shifted by (5, -3)) beside the same search done with OpenCV's
// matchTemplate, one call per block over the block's 40 x 40 neighbourhood. TM_SQDIFF sums
// squared differences where the matcher sums absolute ones, so only the time compares; the
// check asks both for the known shift (ours: the vote; OpenCV: the most frequent per-block
// minimum). BM_SearchKernels times the search with the baseline kernel and with the
// processor's; BM_Process the whole matcher (texture filters, ranking, search, vote) and
// BM_TwoLevel the manager's two-level search of the default +-64.
// ratio = pxvision time / OpenCV time, both on one thread (threads:1) and both on eight
// (threads:8). Mpix: millions of candidate pixels compared per second (blocks x window x 64).
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "bench/PxBenchSupport.h"
#include "pxvision/detect/PxBMA.h"
#include "pxvision/image/PxCpu.h"

#if defined(PXV_HAVE_OPENCV)
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kSide = 2048, kRange = 16, kBlock = 8;
const CPoint kShift(5, -3);

// first(x + 5, y - 3) == second(x, y), both cut from one larger scene.
struct Frames {
    CPxBImage first, second;
    Frames() {
        const CPxImage scene = pxbench::MakeImage(PXCM_GRAY8, kSide + 16, kSide + 16, pxbench::kScene);
        first.Create(kSide, kSide);
        second.Create(kSide, kSide);
        for (int y = 0; y < kSide; ++y) {
            std::memcpy(first.GetLineData(y), scene.GetLineData(y + 8 - kShift.y) + 8 - kShift.x, kSide);
            std::memcpy(second.GetLineData(y), scene.GetLineData(y + 8) + 8, kSide);
        }
    }
};

Frames& TheFrames() {
    static Frames frames;
    return frames;
}

// 24 x 20 blocks spread over the grid, their windows inside the image.
std::vector<CPoint> TheBlocks() {
    std::vector<CPoint> blocks;
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 24; ++c) blocks.push_back(CPoint(4 + c * 10, 4 + r * 12));
    return blocks;
}

double CandidatePixels(size_t blocks) {
    return double(blocks) * (2 * kRange + 1) * (2 * kRange + 1) * kBlock * kBlock;
}

struct Search {
    CPxFSBMA matcher;
    std::vector<CPoint> blocks = TheBlocks();
    Search() {
        matcher.GetInfo().m_SearchRange = CSize(kRange, kRange);
        matcher.SetImage(&TheFrames().first, &TheFrames().second, CPoint(0, 0), nullptr);
        matcher.Process();  // the block textures
    }
    // The search alone: fresh votes, the blocks, the vote.
    CPoint Run() {
        matcher.ClearVotes();
        matcher.SearchBlocks(blocks);
        return matcher.GetBestTransMV();
    }
};

void BM_SearchKernels(benchmark::State& state) {
    pxbench::BothOnThreads threads(int(state.range(0)));
    const bool previous = px::GetBaselineKernelsOnly();
    px::SetBaselineKernelsOnly(state.range(1) == 0);
    Search s;
    for (auto _ : state) benchmark::DoNotOptimize(s.Run());
    if (s.Run() != kShift) state.SkipWithError("the search missed the shift");
    px::SetBaselineKernelsOnly(previous);
    pxbench::SetMpix(state, CandidatePixels(s.blocks.size()));
}
BENCHMARK(BM_SearchKernels)
    ->ArgNames({"threads", "fast"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({8, 1})
    ->UseRealTime();

void BM_Process(benchmark::State& state) {
    pxbench::BothOnThreads threads(int(state.range(0)));
    CPxFSBMA m;
    m.GetInfo().m_SearchRange = CSize(kRange, kRange);
    CPoint result;
    for (auto _ : state) {
        m.SetImage(&TheFrames().first, &TheFrames().second, CPoint(0, 0), nullptr);
        result = m.Process();
    }
    if (result != kShift) state.SkipWithError("the matcher missed the shift");
    pxbench::SetMpix(state, pxbench::Pixels(TheFrames().first));
}
BENCHMARK(BM_Process)->Apply(pxbench::ThreadFigures);

void BM_TwoLevel(benchmark::State& state) {
    pxbench::BothOnThreads threads(int(state.range(0)));
    CPxBMAManager manager;
    manager.SetImage(&TheFrames().first, &TheFrames().second, nullptr);
    CPoint result;
    for (auto _ : state) result = manager.Process(1);
    if (result != kShift) state.SkipWithError("the two-level search missed the shift");
    pxbench::SetMpix(state, pxbench::Pixels(TheFrames().first));
}
BENCHMARK(BM_TwoLevel)->Apply(pxbench::ThreadFigures);

#if defined(PXV_HAVE_OPENCV)
// matchTemplate per block over its window; the displacement of each block's minimum.
void CvSearch(const cv::Mat& first, const cv::Mat& second, const std::vector<CPoint>& blocks,
              std::vector<CPoint>& best) {
    best.assign(blocks.size(), CPoint());
    cv::parallel_for_(cv::Range(0, int(blocks.size())), [&](const cv::Range& range) {
        cv::Mat result;
        for (int k = range.start; k < range.end; ++k) {
            const int x0 = blocks[size_t(k)].x * kBlock, y0 = blocks[size_t(k)].y * kBlock;
            const cv::Mat block = second(cv::Rect(x0, y0, kBlock, kBlock));
            const cv::Mat window = first(cv::Rect(x0 - kRange, y0 - kRange, kBlock + 2 * kRange,
                                                  kBlock + 2 * kRange));
            cv::matchTemplate(window, block, result, cv::TM_SQDIFF);
            cv::Point at;
            cv::minMaxLoc(result, nullptr, nullptr, &at);
            best[size_t(k)] = CPoint(at.x - kRange, at.y - kRange);
        }
    });
}

void BM_SideBySide(benchmark::State& state) {
    Search s;
    // Top-down copies: the views of bottom-up images are upside down, which changes the shift.
    cv::Mat first(kSide, kSide, CV_8UC1), second(kSide, kSide, CV_8UC1);
    for (int y = 0; y < kSide; ++y) {
        std::memcpy(first.ptr(y), TheFrames().first.GetLineData(y), kSide);
        std::memcpy(second.ptr(y), TheFrames().second.GetLineData(y), kSide);
    }
    CPoint ours;
    std::vector<CPoint> theirs;
    pxbench::SideBySide(
        state, CandidatePixels(s.blocks.size()), [&] { ours = s.Run(); },
        [&] { CvSearch(first, second, s.blocks, theirs); },
        [&]() -> std::string {
            std::map<std::pair<int, int>, int> votes;
            for (const CPoint& p : theirs) ++votes[{p.x, p.y}];
            int most = 0;
            std::pair<int, int> mode;
            for (const auto& v : votes)
                if (v.second > most) most = v.second, mode = v.first;
            if (ours != kShift) return "the matcher missed the shift";
            if (mode != std::make_pair(kShift.x, kShift.y)) return "matchTemplate missed the shift";
            return "";
        });
}
BENCHMARK(BM_SideBySide)->Apply(pxbench::ThreadFigures);
#endif

}  // namespace

BENCHMARK_MAIN();
