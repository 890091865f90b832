// Measures and corrections: focus (sharpness) measures, shading correction by a background,
// texture patterns and the robust line fit through points.
#include <pybind11/stl.h>

#include <cmath>
#include <map>
#include <string>

#include "PyCommon.h"
#include "pxvision/detect/PxLineFitHT.h"
#include "pxvision/detect/PxPattern.h"
#include "pxvision/filter/PxBKCorrection.h"
#include "pxvision/filter/PxFocus.h"
#include "pxvision/image/PxImageUtil.h"

namespace pxpy {

namespace {

// The names are the keys of the dictionary that focus returns. The loop there runs over this
// table, so a new row adds a key without further changes, provided GetFocusValue can compute the
// method.
const std::pair<const char*, PXT_FocusMethod> kFocusMethods[] = {
    {"abs-gradient", PXFM_ABS_GRADIENT},     {"ag-bright", PXFM_AG_BRIGHT},
    {"abs-variation", PXFM_ABS_VARIATION},   {"av-division", PXFM_AV_DIVISION},
    {"hist-variation", PXFM_HIST_VARIATION}, {"laplacian", PXFM_LAPLACIAN},
};

// Every measure is taken from one grey picture made at the start, so colour input is converted
// once and the caller's image is only read.
std::map<std::string, float> focus(const py::handle& value, int grid) {
    if (grid < 1 || grid > 1024) Refuse("grid must lie in 1..1024");
    ImageArg image(value);
    CPxImage grey;
    if (image->GetColorModel() == PXCM_GRAY8) {
        grey.Create(*image);
    } else if (!CPxImageUtil::ChangeCM(grey, PXCM_GRAY8, *image)) {
        Refuse("no grey picture of " + Describe(*image));
    }
    std::map<std::string, float> values;
    // Declared after image, so it is destroyed before it: the lock is back when ImageArg drops its
    // Python reference. Moving this line above image would release that reference without the
    // lock. The map becomes a dict only after the return.
    py::gil_scoped_release nogil;
    CPxFocus f;
    // The measure receives grey's own row pointers, so grey has to be declared earlier and outlive
    // it.
    f.SetImage(grey.Width(), grey.Height(), grey.Get2DData());
    for (const auto& m : kFocusMethods) {
        CRect whole = grey.GetRect();
        // Only av-division depends on grid, which needs a separate call; with grid = 3 the picture
        // is divided into 3 x 3 = 9 parts.
        values[m.first] = m.second == PXFM_AV_DIVISION ? f.GetAV_Division(whole, nullptr, grid, grid)
                                                        : f.GetFocusValue(m.second, whole, nullptr);
    }
    return values;
}

py::array shading(const py::handle& value, const py::handle& background, const py::object& aoi) {
    ImageArg image(value), bk(background, "background");
    const PXT_IDataFormat f = image->GetDataFormat();
    if (f != PXDF_8U && f != PXDF_8U_C3)
        Refuse("shading corrects 8-bit grey and 24-bit colour pictures, not " + Describe(*image));
    // Only the format has to agree. A difference in size is let through, since a smaller
    // background is allowed.
    if (bk->GetDataFormat() != f)
        Refuse("the background (" + Describe(*bk) + ") is not of the image's format");
    UseAOI(image, aoi);
    // The output starts as a copy, so pixels that the correction does not write keep the image's
    // values.
    auto out = std::make_unique<CPxImage>(*image);
    int ok;
    {
        // The inner block ends the release before Refuse and ArrayResult, which need the lock to
        // create Python objects. It also destroys the correction object, which refers to out,
        // before out is moved away.
        py::gil_scoped_release nogil;
        CPxBKCorrection correction(*out, *image);
        correction.SetBKImage(bk.get());
        ok = correction.ShadingCorrect();
    }
    if (!ok) Refuse("cannot correct " + Describe(*image));
    return ArrayResult(std::move(out));
}

py::array pattern(const py::handle& value, const std::string& which, const py::object& progress) {
    if (which != "plane5" && which != "plane8") Refuse("the pattern is 'plane5' or 'plane8'");
    ImageArg image(value);
    const int bytes = image->GetChannelByte();
    // The second test makes sure that a pixel is nothing but its channels: three channels of one
    // byte must fill exactly 3 bytes. Formats that pack channels differently are refused.
    if ((bytes != 1 && bytes != 2 && bytes != 4) ||
        image->GetByteCount() != bytes * image->GetChannelCount())
        Refuse("the patterns take channels of 1, 2 or 4 bytes, not " + Describe(*image));
    auto out = std::make_unique<CPxImage>(*image);
    CPxPattern p;
    p.SetImage(*image);
    p.SetDstImage(out.get());
    // The work estimate is computed in 64 bits, since 10000 x 10000 * 25 is 2.5e9 and would
    // overflow an int. The wait belongs inside the callback: the result is read and out is given
    // away right after Run.
    Run({&p.GetImage(), false, int64_t(image->Width()) * image->Height() * 25}, progress, [&] {
        p.PatternSearch(which == "plane5" ? PATTERN_PLANE5 : PATTERN_PLANE8);
        p.WaitForEndThread();
    });
    // pybind11 turns std::bad_alloc into MemoryError, so a search without a result appears to the
    // caller as an allocation failure.
    if (!p.GetSearchResult()) throw std::bad_alloc();
    return ArrayResult(std::move(out));
}

// The parameter type makes numpy convert the input to contiguous float32 first, so lists and
// integer or float64 arrays are accepted, at single precision.
py::object fitLine(const py::array_t<float, py::array::c_style | py::array::forcecast>& points,
                   int size, float cell) {
    if (points.ndim() != 2 || points.shape(1) != 2) Refuse("the points are an (n, 2) array of x, y");
    // The count is passed on as an int, so it must fit before the points are copied.
    if (points.shape(0) > INT32_MAX) Refuse("too many points");
    if (size < 1 || size > 100000) Refuse("size must lie in 1..100000");
    std::vector<CPxPointF> pts;
    for (ssize_t i = 0; i < points.shape(0); ++i) pts.emplace_back(points.at(i, 0), points.at(i, 1));
    CPxPointF start, end;
    int r;
    {
        py::gil_scoped_release nogil;
        // Only a positive cell chooses the overload with a fixed cell size; zero, negative values
        // and NaN fail the comparison and leave the resolution to size. With size = 1000, points
        // whose box is 500 units long get cells of 0.5.
        r = cell > 0 ? PXF_GetLineBestFitHT(start, end, pts.data(), int(pts.size()), cell, size)
                     : PXF_GetLineBestFitHT(start, end, pts.data(), int(pts.size()), size);
    }
    if (r == 0) return py::none();
    return py::make_tuple(py::make_tuple(start.x, start.y), py::make_tuple(end.x, end.y));
}

}  // namespace

// The module switches off generated signatures before calling this, so the first line of each
// docstring is written by hand and has to change together with the py::arg names and defaults.
void BindMeasure(py::module_& m) {
    m.def("focus", &focus, py::arg("image"), py::arg("grid") = 3, R"(focus(image, grid=3) -> dict

The six sharpness measures of the image's 8-bit grey version, by name: abs-gradient (diagonal
differences), ag-bright (vertical differences times brightness), abs-variation (deviation from
the mean), av-division (abs-variation averaged over a grid x grid division), hist-variation
(grows as the histogram flattens) and laplacian (vertical second differences squared).
Larger values mean sharper pictures, except hist-variation.)");
    m.def("shading", &shading, py::arg("image"), py::arg("background"), py::arg("aoi") = py::none(),
          R"(shading(image, background, aoi=None) -> numpy.ndarray

Corrects uneven lighting: every pixel (8-bit grey, or each byte of 24-bit colour) is multiplied
by the background's mean level over the background pixel at the same place; results above 255
become 255, a background byte of 0 gives 255 (0 where the image is 0). The background has the
image's format; pixels beyond a smaller background, and outside the area, keep their values.)");
    m.def("pattern", &pattern, py::arg("image"), py::arg("which"), py::arg("progress") = py::none(),
          R"(pattern(image, which, progress=None) -> numpy.ndarray

Marks texture. "plane5": every pixel receives the spread of its 5 x 5 neighbourhood,
floor(sqrt(S)) with S the sum of squared differences from the integer mean, cut to the
channel's bytes. "plane8": every whole 8 x 8 block is painted 0, 128 or the channel's maximum
when its spread is below 50, below 200 or larger; part-blocks at the right and bottom keep
their pixels. The first three channels of colour images are marked.)");
    m.def("fit_line", &fitLine, py::arg("points"), py::arg("size") = 1000, py::arg("cell") = 0.0f,
          R"(fit_line(points, size=1000, cell=0) -> ((x0, y0), (x1, y1)) or None

A straight segment through (n, 2) points found by the Hough transform instead of least
squares, so outliers do not pull it away: the points are rasterised (the longer side of their
box over size cells, or one cell per cell units up to size cells), the strongest line is taken
and the segment runs between the points' extreme projections on it. None for fewer than two
distinct finite points or when no line is found.)");
}

}  // namespace pxpy
