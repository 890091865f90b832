// Image files, colour conversions and geometric transforms.
#include <pybind11/stl.h>

#include <cmath>
#include <string>

#include "PyCommon.h"
#include "pxvision/image/PxColorConvert.h"
#include "pxvision/image/PxImageFile.h"
#include "pxvision/image/PxImageTransform.h"
#include "pxvision/image/PxImageUtil.h"

namespace pxpy {

namespace {

// A failed load or save as the Python exception its cause calls for.
[[noreturn]] void raiseFileError(const px::ImageFileResult& r, const std::string& path) {
    const std::string message = "'" + path + "': " + r.message;
    // Limits and memory become LimitError, bad requests by the caller become ValueError through
    // Refuse, and any other cause, including one added to the enum later, becomes FileError.
    switch (r.error) {
        case px::ImageFileError::kTooLarge:
        case px::ImageFileError::kNoMemory: throw LimitError(message);
        case px::ImageFileError::kUnknownExtension:
        // Refuse never returns, so this case cannot run on into the default.
        case px::ImageFileError::kCannotHold: Refuse(message);
        default: throw FileError(message);
    }
}

py::array load(const std::string& path, bool expandPalette) {
    auto image = std::make_unique<CPxImage>();
    px::ImageLoadOptions options;
    options.expandPalette = expandPalette;
    px::ImageFileResult r;
    {
        // Only C++ objects are touched while the GIL is released. The scope closes before
        // ArrayResult, which creates Python objects and needs the GIL.
        py::gil_scoped_release nogil;
        r = px::LoadImageFile(*image, path.c_str(), options);
    }
    if (!r) raiseFileError(r, path);
    return ArrayResult(std::move(image));
}

void save(const std::string& path, const py::handle& value) {
    // Built while the GIL is still held, because converting an array reads a Python object. A
    // CPxImage is used as it is, without a copy.
    ImageArg image(value);
    px::ImageFileResult r;
    {
        py::gil_scoped_release nogil;
        r = px::SaveImageFile(*image, path.c_str());
    }
    if (!r) raiseFileError(r, path);
}

struct ModelName {
    const char* name;
    PXT_ColorModel model;
};
// A new target needs more than a row here: convertTo needs a case for it unless ChangeCM covers
// it, and the message in targetModel lists the names by hand.
const ModelName kTargets[] = {{"gray8", PXCM_GRAY8},   {"rgb24", PXCM_RGB24},
                              {"rgba32", PXCM_RGBA32}, {"hsi24", PXCM_HSI24},
                              {"hsia32", PXCM_HSIA32}, {"gray16", PXCM_GRAY16}};

// The match is exact and case-sensitive, so "Gray8" is refused.
PXT_ColorModel targetModel(const std::string& name) {
    for (const ModelName& t : kTargets)
        if (name == t.name) return t.model;
    Refuse("unknown target model '" + name + "' (gray8, rgb24, rgba32, hsi24, hsia32 or gray16)");
}

// The library's conversion from src's model to target: the colour-model change of the image
// utilities first, then the direct conversions it does not cover.
int convertTo(CPxImage& dst, const CPxImage& src, PXT_ColorModel target, bool scale) {
    // The same model still gives a copy, so the result of convert never shares pixels with its
    // input.
    if (src.GetColorModel() == target) return dst.Create(src);
    // Must come before ChangeCM, which would otherwise get this pair first. Without scale a 16-bit
    // value of 300 ends as 255; with scale the pair goes on to ChangeCM.
    if (src.GetColorModel() == PXCM_GRAY16 && target == PXCM_GRAY8 && !scale) {
        dst.Create(PXCM_GRAY8, src.Width(), src.Height(), 1);
        return G16toG8(dst, src, 0);
    }
    if (CPxImageUtil::ChangeCM(dst, target, src)) return 1;
    // Reached only when ChangeCM returned 0. Each || chain tries the next converter only if the
    // one before it failed, and reduces the outcome to 0 or 1.
    switch (target) {
        case PXCM_GRAY8: return RGBtoG(dst, src) || RGBAtoG(dst, src);
        case PXCM_RGB24: return RGBA2RGB(dst, src) || HSItoRGB(dst, src);
        case PXCM_RGBA32: return MakeRGBA(dst, src) || RGBtoRGBA(dst, src);
        case PXCM_HSI24: return RGBtoHSI(dst, src);
        case PXCM_HSIA32: return RGBA2HSIA(dst, src);
        // gray16 ends up here: it has no direct converter, so ChangeCM is its only way.
        default: return 0;
    }
}

py::array convert(const py::handle& value, const std::string& to, bool scale) {
    ImageArg image(value);
    const PXT_ColorModel target = targetModel(to);
    auto out = std::make_unique<CPxImage>();
    int ok;
    {
        py::gil_scoped_release nogil;
        ok = convertTo(*out, *image, target, scale);
    }
    // Raised after the GIL scope has closed. Any zero from convertTo, whichever step gave it,
    // leads to this one message.
    if (!ok) Refuse("no conversion from " + Describe(*image) + " to " + to);
    return ArrayResult(std::move(out));
}

py::array rotate(const py::handle& value, double degrees, const py::object& progress) {
    // isfinite is needed besides the range test, because a comparison with NaN is false and would
    // let it through.
    if (!std::isfinite(degrees) || std::fabs(degrees) > 1e9)
        Refuse("the angle must be a finite number of degrees");
    ImageArg image(value);
    // fmod keeps the sign of its argument, so negative angles are lifted by a full turn: -90
    // becomes 270 and 450 becomes 90.
    double turn = std::fmod(degrees, 360.0);
    if (turn < 0) turn += 360.0;
    auto out = std::make_unique<CPxImage>();
    // Written by the lambda through a reference, which is sound because Run does not return before
    // the body has ended, even if it ran on a worker thread.
    int ok = 0;
    CPxImageUtil util(image.get());
    Run({image.get(), false, int64_t(image->Width()) * image->Height()}, progress, [&] {
        // Comparing doubles with == works here because fmod is exact and whole degrees stay whole.
        // The casts choose between the int and float overloads of Rotate; a turn of 0, as from
        // 360, takes the float one.
        if (turn == 90.0 || turn == 180.0 || turn == 270.0) {
            ok = util.Rotate(*out, static_cast<int>(turn));
        } else {
            ok = util.Rotate(*out, static_cast<float>(degrees));
        }
    });
    if (!ok) Refuse("cannot rotate " + Describe(*image) + " by " + std::to_string(degrees) + " degrees");
    return ArrayResult(std::move(out));
}

py::array resize(const py::handle& value, int width, int height, bool bilinear,
                 const py::object& progress) {
    if (width <= 0 || height <= 0) Refuse("the width and height must be positive");
    ImageArg image(value);
    auto out = std::make_unique<CPxImage>();
    int ok = 0;
    // The work is estimated from the target size and not the source size, since the cost grows
    // with the pixels written.
    Run({image.get(), false, int64_t(width) * height}, progress, [&] {
        if (bilinear) {
            // Created inside the body, so the transform lives entirely on the thread that Run
            // picks for it.
            CPxImageTransform t;
            t.SetImage(image.get());
            ok = t.Resize(CSize(width, height), CRect(0, 0, 0, 0), out.get());
        } else {
            ok = CPxImageUtil(image.get()).Resize(*out, CSize(width, height), CRect(0, 0, 0, 0));
        }
    });
    if (!ok) {
        Refuse("cannot resize " + Describe(*image) + " to " + std::to_string(width) + " x " +
               std::to_string(height));
    }
    return ArrayResult(std::move(out));
}

}  // namespace

void BindFiles(py::module_& m) {
    m.def("load", &load, py::arg("path"), py::arg("expand_palette") = true, R"(load(path, expand_palette=True) -> numpy.ndarray

Loads a BMP, PNG, TIFF or JPEG file (found by its content, not its name). Grey files give
(h, w) arrays, colour files (h, w, 3) or (h, w, 4) with the channels blue, green, red (alpha);
16-bit files uint16. Palette images load as the colours they show (grey when the palette is
grey); with expand_palette=False an 8-bit BMP palette image loads as its indices.
Raises OSError naming the cause (missing file, unknown or unsupported format, truncated or
corrupt data) and MemoryError beyond the pixel and byte limits.)");
    m.def("save", &save, py::arg("path"), py::arg("image"), R"(save(path, image)

Saves in the format the extension names (.bmp .dib, .png, .tif .tiff, .jpg .jpeg). The file is
written beside the target and renamed over it, so a failed save leaves an existing file as it
was. ValueError for an unknown extension or a model the format cannot hold (HSI, floats,
alpha in JPEG); OSError when the file cannot be written.)");
    // scale matters only for gray16 to gray8; convertTo ignores it for other pairs. The luma
    // weights add up to 1024, so white stays 255, and pure red gives 306 * 255 >> 10 = 76.
    m.def("convert", &convert, py::arg("image"), py::arg("to"), py::arg("scale") = false, R"(convert(image, to, scale=False) -> numpy.ndarray

The image in another colour model: to is "gray8", "rgb24", "rgba32", "hsi24", "hsia32" or
"gray16". Colour to grey is the luma (306 R + 601 G + 117 B) >> 10. 16-bit grey to 8 bits is
limited to 255, or with scale=True stretched by the image's maximum. ValueError when the
library has no conversion for the pair.)");
    m.def("rotate", &rotate, py::arg("image"), py::arg("degrees"), py::arg("progress") = py::none(), R"(rotate(image, degrees, progress=None) -> numpy.ndarray

Turns the image clockwise as seen on screen. Multiples of 90 degrees turn exactly (h x w
becomes w x h); other angles turn about the centre, nearest neighbour, onto a canvas that
holds the whole picture, zero outside it.)");
    m.def("resize", &resize, py::arg("image"), py::arg("width"), py::arg("height"),
          py::arg("bilinear") = false, py::arg("progress") = py::none(), R"(resize(image, width, height, bilinear=False, progress=None) -> numpy.ndarray

Resamples the image to width x height: the nearest pixel (enlarging maps pixel centres onto
pixel centres, so an integer enlargement repeats each pixel), or with bilinear=True the four
nearest pixels weighted (not for 24-, 48- and 64-bit integer pixels).)");
}

}  // namespace pxpy
