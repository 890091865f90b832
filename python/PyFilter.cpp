// Neighbourhood filters and thresholds.
#include <cstring>
#include <string>

#include "PyCommon.h"
#include "pxvision/analysis/PxImageThreshold.h"
#include "pxvision/filter/PxImageFilter.h"

namespace pxpy {

namespace {

// Runs the library's neighbourhood filters and thresholds on numpy arrays or images. filter finds
// the operation code for a name in a table and executes it through Run, while threshold makes a
// binary picture from fixed levels or from the histogram. Both set the area of interest through
// UseAOI before the image reaches the library, so the caller's own image keeps its area, and both
// return a new array. The table also supplies the names for the help text and the error message,
// so a new row appears in both.
struct NamedOperation {
    const char* name;
    PXT_ImageProcessor op;
};

// The operations by the names the pxv filter command gives them.
const NamedOperation kOperations[] = {
    {"gauss", PXIP_GAUSS},           {"laplace", PXIP_LAPLACE},
    {"log", PXIP_LOG},               {"smooth", PXIP_SMOOTH},
    {"sharpen", PXIP_SHARPEN},       {"emboss", PXIP_EMBOSS},
    {"highpass", PXIP_HIGHPASS},     {"highpass-neg", PXIP_HIGHPASS_NEG},
    {"roberts", PXIP_ROBERTS},       {"prewitt", PXIP_PREWITT},
    {"sobel", PXIP_SOBEL},           {"kirsch", PXIP_KIRSCH},
    {"compass", PXIP_COMPASS},       {"line", PXIP_EDGE_MISC},
    {"max", PXIP_MAX},               {"min", PXIP_MIN},
    {"mean", PXIP_MEAN},             {"median", PXIP_MEDIAN},
    {"variance", PXIP_VARIANCE},     {"variance-s", PXIP_VARIANCE_S},
    {"diff", PXIP_DIFF},             {"diff-max", PXIP_DIFF_MAX},
    {"brightness", PXIP_BRIGHTNESS}, {"contrast", PXIP_CONTRAST},
    {"bright-contrast", PXIP_BRIGHT_CONTRAST},
};

// Collects the names while searching, so that a failed search has passed the whole table and the
// message can list all of them.
PXT_ImageProcessor operationOf(const std::string& name) {
    std::string known;
    for (const NamedOperation& o : kOperations) {
        if (name == o.name) return o.op;
        known += known.empty() ? "" : ", ";
        known += o.name;
    }
    Refuse("unknown filter operation '" + name + "' (one of " + known + ")");
}

py::array filter(const py::handle& value, const std::string& name, int size, int variant,
                 const py::object& aoi, const py::object& progress) {
    const PXT_ImageProcessor op = operationOf(name);
    // A negative size would wrap round in the unsigned conversion below: -1 would become
    // 4294967295.
    if (size < 0) Refuse("the size must not be negative");
    ImageArg image(value);
    UseAOI(image, aoi);
    auto out = std::make_unique<CPxImage>();
    // Pixels outside an explicit area keep the input's values; without one every pixel is
    // written and the destination need not be copied first.
    if (image->GetImageInfo().CheckAOI()) out->Create(*image);
    int result = 0;
    {
        // The filter works on references to both images. The enclosing block ends its life before
        // out is moved into the result.
        CPxImageFilter f(*out, *image);
        // Estimates size * size operations per pixel, and at least one, since size 0 stands for
        // the default. Size 5 on a 1000 x 1000 image counts as 25 million. The 64-bit casts keep
        // large products from overflowing, and the figure only guides how Run executes the call.
        const int64_t taps = std::max<int64_t>(1, int64_t(size) * size);
        Run({image.get(), false, int64_t(image->Width()) * image->Height() * taps}, progress, [&] {
            f.FilterDirect(op, unsigned(size), variant);
            result = f.GetResult();
        });
    }
    // Only a result of exactly 1 counts as success; the initial 0 stands for a body that set
    // nothing.
    if (result != 1) {
        Refuse("'" + name + "' (size " + std::to_string(size) + ", variant " +
               std::to_string(variant) + ") gave no result for " + Describe(*image));
    }
    return ArrayResult(std::move(out));
}

py::array threshold(const py::handle& value, const py::object& low, int high, int tiles,
                    const py::object& aoi) {
    // low arrives as a Python object so that None, the automatic mode, can be told apart from the
    // valid level 0.
    const bool automatic = low.is_none();
    const int lowLevel = automatic ? 0 : low.cast<int>();
    // high is checked only together with low, because the automatic mode never uses it.
    if (!automatic && (lowLevel < 0 || lowLevel > 255 || high < 0 || high > 255))
        Refuse("the levels must lie in 0..255");
    if (tiles < 1 || tiles > 4096) Refuse("tiles must lie in 1..4096");
    if (!automatic && tiles != 1) Refuse("tiles goes with the automatic threshold (low=None)");
    ImageArg image(value);
    UseAOI(image, aoi);
    auto binary = std::make_unique<CPxBImage>();
    // Carries three outcomes out of the block: 0 when no grey picture could be made, -1 when the
    // automatic threshold failed, and a positive value for success. The exceptions are raised
    // later, once the GIL is held again.
    int ok;
    {
        // Releases the GIL directly instead of going through Run, so this call has no progress
        // callback and no stop on Ctrl-C.
        py::gil_scoped_release nogil;
        CPxImageThreshold t;
        ok = t.SetImage(image.get());
        if (ok) {
            // tiles counts along one side: 4 gives a grid of 16 tiles, each with its own
            // threshold.
            ok = automatic ? t.GetPartialBinaryImage(*binary, tiles)
                           : t.GetBinaryImage(*binary, lowLevel, high, 1);
            if (!ok && automatic) ok = -1;
        }
    }
    if (ok == 0) Refuse("cannot make a grey picture of " + Describe(*image));
    if (ok < 0) Refuse("the histogram of " + Describe(*image) + " has no automatic threshold");
    return ArrayResult(std::move(binary));
}

}  // namespace

void BindFilter(py::module_& m) {
    std::string names;
    for (const NamedOperation& o : kOperations) names += std::string(names.empty() ? "" : ", ") + o.name;
    // The text is assembled at import time from the table. Passing doc.c_str() from a local string
    // works because pybind11 keeps its own copy of a docstring.
    const std::string doc = R"(filter(image, operation, size=0, variant=0, aoi=None, progress=None) -> numpy.ndarray

Runs one neighbourhood operation of the image filter by name and returns the filtered image
(same shape and type). operation is one of: )" + names + R"(.
size and variant are the operation's two parameters (a kernel or neighbourhood size; a
direction, second dimension or second value), 0 meaning the operation's default. Neighbours
outside the image read the nearest edge pixel. With an area of interest only its pixels are
filtered; the others keep the input's values. ValueError for an unknown name or when the
operation refuses the image's format or the parameters.)";
    m.def("filter", &filter, py::arg("image"), py::arg("operation"), py::arg("size") = 0,
          py::arg("variant") = 0, py::arg("aoi") = py::none(), py::arg("progress") = py::none(),
          doc.c_str());
    m.def("threshold", &threshold, py::arg("image"), py::arg("low") = py::none(),
          py::arg("high") = 255, py::arg("tiles") = 1, py::arg("aoi") = py::none(),
          R"(threshold(image, low=None, high=255, tiles=1, aoi=None) -> numpy.ndarray (uint8)

A binary picture (255 object, 0 background) from the image's 8-bit grey version. With low,
the pixels whose grey value lies in [low, high] inside the area of interest become 255. With
low=None the threshold is the histogram's best bin (the valley between its two main peaks):
pixels at least that grey become 255; with tiles=N each tile of an N x N grid of the area's
rectangle takes its own best bin, limited to the whole area's two peaks. ValueError when the
image has no grey version or its histogram no best bin.)");
}

}  // namespace pxpy
