// A synthetic inspection scene: a few bright parts with holes on an unevenly lit background.
// Used by `pxv demo`, the benchmarks and tests that need a realistic 8-bit picture whose
// content is known (how many parts, where, how many holes each).
#pragma once

#include <cstdint>
#include <vector>

#include "pxvision/image/PxImage.h"

namespace px {

struct DemoPart {
    const char* name;  // "plate", "washer", ...
    CRect box;         // bounding box of its pixels in the scene
    int holes;         // holes through the part
};

// Re-creates image as a model-110 (8-bit grey) scene of width x height (each at least 32;
// smaller values are raised to 32) and returns its parts, top-left first. The background
// brightness falls from about 105 at the right to about 65 at the left with a soft vignette;
// the parts are about 2.4 times brighter than the background under them, and their holes show
// the background. A deterministic noise of +-3 grey levels (from seed) covers everything.
// The same arguments always give the same pixels.
PX_API std::vector<DemoPart> MakeDemoScene(CPxImage& image, int width = 640, int height = 480,
                                           uint32_t seed = 1);

}  // namespace px
