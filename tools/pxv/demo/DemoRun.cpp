// The stage table of `pxv demo` and the loop that runs it: one line per stage, its checks, and
// the time each stage took.
#include <chrono>
#include <cstdarg>
#include <cstdio>

#include "../Command.h"
#include "DemoStage.h"
#include "pxvision/image/PxImageFile.h"

namespace pxv::demo {

namespace {

std::string format(const char* fmt, va_list args) {
    char buf[512];
    vsnprintf(buf, sizeof buf, fmt, args);
    return buf;
}

}  // namespace

void Result::Check(bool passed, const char* fmt, ...) {
    ++checks;
    if (passed) return;
    va_list args;
    va_start(args, fmt);
    failed.push_back(format(fmt, args));
    va_end(args);
}

void Result::Say(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    line = format(fmt, args);
    va_end(args);
}

std::string Context::Write(const CPxImage& image, const char* name) const {
    const bool png = px::ImageFormatAvailable(px::ImageFormat::kPng);
    const std::string path = dir + "/" + name + (png ? ".png" : ".bmp");
    WriteImage(image, path);
    return path;
}

const std::vector<Stage>& Stages() {
    static const std::vector<Stage> stages = {
        {"scene", "pxv info scene.png",
         "The scene: parts with holes, two touching discs, a tilted bar, a clip cut by the "
         "edge, specks and a knurled patch under light that falls off to the left.",
         SceneStage},
        {"shading", "pxv shading scene.png background.png flat.png",
         "Shading correction divides by the empty background taken under the same light, so "
         "one grey level means the same everywhere.",
         ShadingStage},
        {"threshold", "pxv threshold flat.png parts.png --auto",
         "The automatic threshold (the valley between the histogram's peaks) of the corrected "
         "frame, and the tiled threshold of the uncorrected one.",
         ThresholdStage},
        {"labelling", "pxv label parts.png --min-size 50 --background --out labels.png",
         "Connected-component labelling removes the specks and gives every part its rectangle; "
         "the background components are the holes.",
         LabelStage},
        {"segmentation", "pxv segment parts.png --remove-border --min-size 50 --out tree.png",
         "Segmentation builds the tree of objects and holes with their parents and drops the "
         "clip that the image's edge cuts.",
         SegmentStage},
        {"watershed", "pxv split-objects parts.png split.png 36 --labels pieces.png",
         "Eroding the touching discs into seeds and growing them back splits the blob where "
         "they meet.",
         WatershedStage},
        {"hough", "pxv hough edges.png --aoi 640,410,340,190 --out lines.png",
         "The Hough transform of the bar's edges finds its direction and its two long sides "
         "with their end points.",
         HoughStage},
        {"gauges", "pxv profile flat.png 20,100 330,100",
         "Grey-value profiles measure the plate's width and the washer hole's diameter to a "
         "fraction of a pixel.",
         GaugeStage},
        {"focus", "pxv focus scene.png",
         "Focus measures of the frame and of a blurred copy: the sharp frame scores far higher.",
         FocusStage},
        {"pattern", "pxv pattern flat.png texture.png plane8",
         "The texture search paints 8 x 8 blocks by their spread: the knurled patch is busy, "
         "flat background stays flat.",
         PatternStage},
        {"kmeans", "pxv kmeans features.csv 3",
         "K-means groups the objects by how much of their rectangle they fill: boxes, round "
         "parts and the bar.",
         KMeansStage},
        {"pick", "pxv pick flat.png cam.png 154,465 --tolerance 40 --neighbor 8",
         "The colour picker takes the pixels of the clicked colour that connect to the click: "
         "the cam.",
         PickStage},
    };
    return stages;
}

int RunStages(const px::DemoScene& scene, const px::DemoScene& expected, const std::string& dir) {
    Context context(scene, expected, dir);
    std::vector<double> times;
    int checks = 0, failed = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const Stage& stage : Stages()) {
        if (Interrupted()) throw Failure{"interrupted", 130};
        const auto t0 = std::chrono::steady_clock::now();
        const Result r = stage.run(context);
        times.push_back(std::chrono::duration<double, std::milli>(
                            std::chrono::steady_clock::now() - t0).count());
        checks += r.checks;
        failed += int(r.failed.size());
        printf("[%s] %-12s %s\n", r.failed.empty() ? " ok " : "FAIL", stage.name, r.line.c_str());
        for (const std::string& f : r.failed) printf("       %-12s FAILED: %s\n", "", f.c_str());
        if (!r.picture.empty()) printf("       %-12s %s\n", "", r.picture.c_str());
        fflush(stdout);
    }
    const double total = std::chrono::duration<double, std::milli>(
                             std::chrono::steady_clock::now() - start).count();
    printf("\nTime per stage (ms):");
    for (size_t i = 0; i < times.size(); ++i)
        printf("%s %s %.0f", i ? "," : "", Stages()[i].name, times[i]);
    printf("; total %.0f\n", total);
    printf("%d of %d checks passed\n", checks - failed, checks);
    return failed;
}

int PartAt(const px::DemoScene& expected, const CRect& rect) {
    int best = -1;
    long long bestArea = 0;
    for (size_t i = 0; i < expected.parts.size(); ++i) {
        CRect overlap;
        if (!overlap.IntersectRect(&rect, &expected.parts[i].box)) continue;
        const long long area = (long long)overlap.Width() * overlap.Height();
        if (area > bestArea) {
            bestArea = area;
            best = int(i);
        }
    }
    return best;
}

int HoleCount(const px::DemoScene& scene) {
    int holes = 0;
    for (const px::DemoPart& p : scene.parts) holes += p.blob >= 0 ? p.holes : 0;
    return holes;
}

}  // namespace pxv::demo
