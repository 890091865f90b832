// A synthetic inspection scene: bright parts with holes on an unevenly lit background, with
// everything an inspection needs to show its worth and whose answer is known because the scene
// was built with it:
//   - the frame itself, the background alone under the same light (for shading correction)
//     and a second frame with the whole view moved by a known number of pixels;
//   - parts with holes (plate, washer, cam, bracket), two discs that touch (one blob, two
//     parts), a bar tilted by a known angle (straight edges), a clip cut by the image's bottom
//     edge, a few specks smaller than any part, and a knurled (checkered) strip on the
//     bracket;
//   - edges drawn by their pixel coverage, so widths and diameters are known to a fraction of a
//     pixel, and a deterministic noise of +-3 grey levels over everything.
// Used by `pxv demo`, the benchmarks and tests that need a realistic 8-bit picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pxvision/image/PxImage.h"
#include "pxvision/platform/PxExport.h"

namespace px {

// The outline a part has, for grouping parts by their shape.
enum class DemoShape { kBox, kRound, kBar };

struct DemoPart {
    const char* name;    // "plate", "washer", ...
    CRect box;           // bounding box of its pixels in the scene (empty when left out)
    int holes;           // holes through the part
    DemoShape shape;     // box-like, round, or a long thin bar
    int blob;            // index of the connected blob the part belongs to (touching parts
                         // share one); -1 when the part is not in the scene
    bool touchesBorder;  // cut by the image's edge
};

// How to build the scene. The defaults are the demo's scene; the other values change one
// thing each, so an inspection can be shown to notice it.
struct DemoSceneOptions {
    int width = 1024, height = 768;  // each at least 32 (smaller values are raised to 32)
    uint32_t seed = 1;               // of the noise
    int shiftX = 7, shiftY = -5;     // of the second frame's content, pixels (right, down)
    double barAngle = 20.0;          // degrees of the bar's long side, anticlockwise from x
    double plateExtra = 0.0;         // pixels added to the plate's width
    double washerHoleExtra = 0.0;    // pixels added to the washer hole's diameter
    double pairSpacing = 1.8;        // distance between the discs' centres in radii (< 2: touch)
    int bracketHoles = 3;            // 0 .. 3
    int speckSize = 3;               // side of the square specks, pixels
    std::string omit;                // name of a part left out ("" none)
    bool texture = true;             // the knurled strip on the bracket
    bool matchedBackground = true;   // false: the background frame has other (even) light
    int defocus = 0;                 // radius of a box blur over the frame before the noise
};

struct DemoScene {
    CPxImage image;       // the frame to inspect (model 110, 8-bit grey)
    CPxImage background;  // the same light without parts or specks (other noise)
    CPxImage shifted;     // the frame's content moved by (shiftX, shiftY) (other noise)
    CPxBImage truth;      // 255 where a part covers the pixel centre, else 0
    std::vector<DemoPart> parts;
    int blobs = 0;   // connected blobs of part pixels (touching parts count once)
    int specks = 0;  // square specks on the background (speckSize on a side)
    CRect texture;   // the knurled strip (on 8 x 8 block boundaries)
    int shiftX = 0, shiftY = 0;
    double plateWidth = 0;            // pixels, along a row above the plate's holes
    double plateGaugeY = 0;           // the row (scene y) to gauge it on
    double washerHoleDiameter = 0;    // pixels
    double washerX = 0, washerY = 0;  // centre of the washer and its hole
    double barAngle = 0;              // degrees, as built
    double barWidth = 0;              // pixels across the bar
    CRect barBox;                     // bounding box of the bar's pixels
};

// Builds the scene the options describe. The same options always give the same pixels.
PX_API DemoScene BuildDemoScene(const DemoSceneOptions& options = DemoSceneOptions());

// Re-creates image as the frame of the default scene at width x height with the noise of seed
// and returns its parts, top-left first.
PX_API std::vector<DemoPart> MakeDemoScene(CPxImage& image, int width = 640, int height = 480,
                                           uint32_t seed = 1);

}  // namespace px
