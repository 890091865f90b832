// The stages of `pxv demo`: each inspects the built-in scene with one part of the library,
// writes its picture, prints one line of results and checks them against what the scene was
// built with.
//
// A stage is a function of the shared context (demo/Stage*.cpp, one file each). It reads the
// scene and the results of earlier stages from the context, stores what later stages need,
// and reports through Result: one line of text, the checks, the picture's path.
#pragma once

#include <string>
#include <vector>

#include "pxvision/image/PxDemoScene.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/objects/PxLabel.h"

namespace pxv::demo {

// What one stage found.
struct Result {
    std::string line;                 // one line of results
    std::vector<std::string> failed;  // the checks that failed, each saying what and by how much
    int checks = 0;                   // how many checks the stage made
    std::string picture;              // the picture it wrote

    // Counts a check; a failed one is kept with its explanation (printf format).
    void Check(bool passed, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Sets the line (printf format).
    void Say(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// Shared by the stages, filled as they run.
struct Context {
    const px::DemoScene& scene;     // the scene inspected
    const px::DemoScene& expected;  // what it was built with: the checks compare with this
    std::string dir;                // where the pictures go
    bool small = false;             // pictures at a quarter of the size (Shown)

    CPxImage corrected;  // the frame after shading correction (shading)
    CPxBImage parts;     // the parts as 255 on 0, after the automatic threshold (threshold)
    CPxLabel labels;     // objects and background components of `parts` (labelling)

    Context(const px::DemoScene& s, const px::DemoScene& e, std::string d, bool sm)
        : scene(s), expected(e), dir(std::move(d)), small(sm) {}
    // The path of a picture called name (PNG when the build writes PNG, else BMP), after the
    // picture has been written there as Shown(image).
    std::string Write(const CPxImage& image, const char* name) const;
    // The picture as written: the image itself, or with `small` its 4 x 4 pixel means with
    // every byte rounded to a multiple of 8 (so the small pictures compress to a few KB).
    CPxImage Shown(const CPxImage& image) const;
};

struct Stage {
    const char* name;  // one word, e.g. "shading"
    Result (*run)(Context&);
};

// The stages, in the order they run (DemoRun.cpp), and their functions (Stage*.cpp).
const std::vector<Stage>& Stages();
Result SceneStage(Context& c);
Result ShadingStage(Context& c);
Result ThresholdStage(Context& c);
Result MorphologyStage(Context& c);
Result LabelStage(Context& c);
Result SegmentStage(Context& c);
Result WatershedStage(Context& c);
Result HoughStage(Context& c);
Result GaugeStage(Context& c);
Result FocusStage(Context& c);
Result MatchStage(Context& c);
Result PatternStage(Context& c);
Result KMeansStage(Context& c);
Result PickStage(Context& c);

// Runs every stage on scene, checked against expected, with pictures in dir; prints the
// lines, the number of checks passed and the time of each stage. Returns the number of failed
// checks. Throws Failure{.., 130} when Ctrl-C stops it.
int RunStages(const px::DemoScene& scene, const px::DemoScene& expected, const std::string& dir,
              bool small);

// The part of `expected` whose box overlaps rect most, or -1.
int PartAt(const px::DemoScene& expected, const CRect& rect);
// Per cent of pixels where mask and truth agree (both set or both clear).
double MaskAgreement(const CPxBImage& mask, const CPxBImage& truth);
// Number of holes of all parts of the scene.
int HoleCount(const px::DemoScene& scene);

}  // namespace pxv::demo
