// The stage table of `pxv demo` and the loop that runs it: one line per stage, its checks, and
// the time each stage took.
#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>

#include "../Command.h"
#include "DemoStage.h"
#include "pxvision/image/PxImageFile.h"

namespace pxv::demo {

namespace {

// Runs the demo's stages in table order against one shared Context and prints what they found. A
// stage returns a Result, in which Check counts checks and keeps the messages of failed ones,
// while Say sets the summary line; RunStages prints these, adds them up and returns the number of
// failures. Other helpers write pictures and compare findings with the expected scene. Messages
// pass through a 512-byte buffer, so longer text is cut to 511 characters.
std::string format(const char* fmt, va_list args) {
    char buf[512];
    vsnprintf(buf, sizeof buf, fmt, args);
    return buf;
}

}  // namespace

// The message is formatted only on failure, so it should describe what went wrong. A failed check
// does not stop the stage.
void Result::Check(bool passed, const char* fmt, ...) {
    ++checks;
    if (passed) return;
    va_list args;
    va_start(args, fmt);
    failed.push_back(format(fmt, args));
    va_end(args);
}

// Replaces the line, so the last call in a stage wins.
void Result::Say(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    line = format(fmt, args);
    va_end(args);
}

// name comes without an extension; the returned path carries the one chosen here.
std::string Context::Write(const CPxImage& image, const char* name) const {
    const bool png = px::ImageFormatAvailable(px::ImageFormat::kPng);
    const std::string path = dir + "/" + name + (png ? ".png" : ".bmp");
    WriteImage(small ? Shown(image) : image, path);
    return path;
}

// In small mode, averages blocks of 4 x 4 pixels channel by channel, reading each channel as one
// byte. Integer division drops leftover columns and rows: a width of 642 gives 160 and leaves the
// last 2 columns out.
CPxImage Context::Shown(const CPxImage& image) const {
    if (!small) return image;
    const int bytes = image.GetByteCount(), W = image.Width() / 4, H = image.Height() / 4;
    CPxImage out;
    out.Create(image.GetColorModel(), W, H, 0);
    for (int y = 0; y < H; ++y) {
        BYTE* row = out.GetLineData(y);
        for (int x = 0; x < W * bytes; ++x) {
            // x counts bytes, not pixels: with 3 bytes per pixel, x = 7 is channel 1 of output
            // pixel 2, whose block starts at source column 8.
            const int b = x % bytes, px0 = (x / bytes) * 4;
            int sum = 0;
            for (int j = 0; j < 4; ++j) {
                const BYTE* src = image.GetLineData(4 * y + j);
                for (int i = 0; i < 4; ++i) sum += src[(px0 + i) * bytes + b];
            }
            // Rounds the mean to the nearest multiple of 8: 99 gives 96 and 100 gives 104. A mean
            // of 252 would give 256, which min holds at 255 so that the byte does not wrap to 0.
            row[x] = BYTE(std::min(255, (sum / 16 + 4) / 8 * 8));
        }
    }
    return out;
}

const std::vector<Stage>& Stages() {
    static const std::vector<Stage> stages = {
        {"scene", SceneStage},           {"shading", ShadingStage}, {"threshold", ThresholdStage},
        {"morphology", MorphologyStage}, {"labelling", LabelStage}, {"segmentation", SegmentStage},
        {"watershed", WatershedStage},   {"hough", HoughStage},     {"gauges", GaugeStage},
        {"focus", FocusStage},           {"matching", MatchStage},  {"pattern", PatternStage},
        {"kmeans", KMeansStage},         {"pick", PickStage},
    };
    return stages;
}

int RunStages(const px::DemoScene& scene, const px::DemoScene& expected, const std::string& dir,
              bool small) {
    Context context(scene, expected, dir, small);
    std::vector<double> times;
    int checks = 0, failed = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const Stage& stage : Stages()) {
        if (Interrupted()) throw Failure{"interrupted", 130};
        const auto t0 = std::chrono::steady_clock::now();
        const Result r = stage.run(context);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
        checks += r.checks;
        failed += int(r.failed.size());
        printf("[%s] %-12s %s\n", r.failed.empty() ? " ok " : "FAIL", stage.name, r.line.c_str());
        for (const std::string& f : r.failed) printf("       %-12s FAILED: %s\n", "", f.c_str());
        if (!r.picture.empty()) printf("       %-12s %s\n", "", r.picture.c_str());
        // Shows a stage's lines as soon as it ends, even when standard output is buffered into a
        // pipe or file.
        fflush(stdout);
    }
    // Includes the printing between stages, so it can exceed the sum of the stage times.
    const double total =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    printf("\nTime per stage (ms):");
    for (size_t i = 0; i < times.size(); ++i)
        printf("%s %s %.0f", i ? "," : "", Stages()[i].name, times[i]);
    printf("; total %.0f\n", total);
    printf("%d of %d checks passed\n", checks - failed, checks);
    return failed;
}

// Returns the index of the part whose box shares the largest area with rect, or -1 if none
// overlaps. On a tie the earlier part stays, because a later one must be strictly larger.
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

// Compares zero against nonzero, so 1 and 255 count as equal. The loops follow truth's size: mask
// must be at least as large, and truth must not be empty because its area is the divisor.
double MaskAgreement(const CPxBImage& mask, const CPxBImage& truth) {
    long long same = 0;
    for (int y = 0; y < truth.Height(); ++y) {
        const BYTE* m = mask.GetLineData(y);
        const BYTE* t = truth.GetLineData(y);
        for (int x = 0; x < truth.Width(); ++x) same += (m[x] != 0) == (t[x] != 0);
    }
    return 100.0 * double(same) / (double(truth.Width()) * truth.Height());
}

int HoleCount(const px::DemoScene& scene) {
    int holes = 0;
    // A part with a negative blob adds nothing, whatever its holes field says.
    for (const px::DemoPart& p : scene.parts) holes += p.blob >= 0 ? p.holes : 0;
    return holes;
}

}  // namespace pxv::demo
