// Histograms with their peaks, valleys and best bin; grey-value profiles with their steps.
#include <pybind11/stl.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "PyCommon.h"
#include "pxvision/analysis/PxHistogram.h"
#include "pxvision/analysis/PxProfile.h"
#include "pxvision/analysis/PxProfileManager.h"
#include "pxvision/geometry/PxGeometryFunc.h"

namespace pxpy {

namespace {

using Extrema = std::vector<std::pair<int, int>>;

// Results copied out of the CPxHistogram, which ends with the call. best_bin and best_bin_peaks
// are Python objects so that they can hold None.
struct Histogram {
    py::array counts;
    Extrema peaks, valleys, valid_peaks;
    py::object best_bin, best_bin_peaks;
};

Extrema extremaOf(CPxHistDensityArray& a) {
    Extrema out;
    for (int i = 0; i < a.GetSize(); ++i) out.emplace_back(a[i]->m_nPos, a[i]->m_nValue);
    return out;
}

Histogram histogram(const py::handle& value, const py::object& aoi) {
    ImageArg image(value);
    if (!image->CheckCreated()) Refuse("the image is empty");
    UseAOI(image, aoi);
    CPxHistogram h;
    int best;
    {
        // Other Python threads may run during the search, so nothing in this block may create or
        // touch a Python object. The arrays are built after the closing brace has taken the
        // interpreter lock back.
        py::gil_scoped_release nogil;
        h.SetImage(*image);
        best = h.FindBestBinPos();
    }
    Histogram r;
    py::array_t<int32_t> counts(h.GetLength());
    // Copies raw bytes, so the bins behind GetHistogram must stay 32 bits wide and GetLength must
    // count bins, not bytes.
    std::memcpy(counts.mutable_data(), h.GetHistogram(), sizeof(int32_t) * size_t(h.GetLength()));
    r.counts = counts;
    r.peaks = extremaOf(h.GetMaximaArray());
    r.valleys = extremaOf(h.GetMinimaArray());
    r.valid_peaks = extremaOf(h.GetValidMaximaArray());
    // Bin 0 is a valid answer, so only a negative result means that no best bin was found. The
    // cast to py::object gives both arms of the conditional one type.
    r.best_bin = best >= 0 ? py::object(py::int_(best)) : py::none();
    r.best_bin_peaks = best >= 0 ? py::object(py::make_tuple(h.GetBestBinPosPrevMaxima(),
                                                             h.GetBestBinPosNextMaxima()))
                                 : py::none();
    return r;
}

// kind points at the literal "rise" or "fall", which lasts as long as the program, so a Step can
// be copied freely.
struct Step {
    float position;
    const char* kind;
    float x, y;
};

// values and points hold the samples even when the profile is not accepted; only steps stays empty
// then.
struct Profile {
    py::array values, points;
    bool accepted;
    std::vector<Step> steps;
};

PXT_ProfileFind findOf(const std::string& find) {
    if (find == "step") return PXPF_STEP;
    if (find == "rise") return PXPF_RISE;
    if (find == "fall") return PXPF_FALL;
    // The function ends here without a return value, so it relies on Refuse not returning. The
    // match is exact: "Rise" is refused.
    Refuse("find is 'step', 'rise' or 'fall', not '" + find + "'");
}

// Shared by profile and the gauges, so that both check settings alike. Widths 1 and 255 pass, 0
// and 256 are refused; contrast is handed on unchecked.
CPxProfileInfo settingsOf(int width, bool autoWidth, float contrast, const std::string& find) {
    if (width < 1 || width > 255) Refuse("width must lie in 1..255");
    CPxProfileInfo info;
    info.SetLineWidth(width);
    info.SetAutoLineWidth(autoWidth ? 1 : 0);
    info.SetMinIntervalRatio(contrast);
    info.SetFindType(findOf(find));
    return info;
}

void greyOf(CPxBImage& grey, const py::handle& value) {
    ImageArg image(value);
    // Checked before Create, so that a colour or 16-bit image gives an error that names the
    // conversion to use.
    if (image->GetColorModel() != PXCM_GRAY8)
        Refuse("profiles read 8-bit grey images, not " + Describe(*image) +
               " (convert(image, 'gray8') first)");
    grey.Create(*image);
}

Profile profile(const py::handle& value, std::pair<float, float> start, std::pair<float, float> end,
                int width, bool autoWidth, float contrast, const std::string& find) {
    // Settings are checked before the image is read, so a bad width or find is reported first.
    CPxProfileInfo info = settingsOf(width, autoWidth, contrast, find);
    CPxBImage grey;
    greyOf(grey, value);
    const CPxPointF p1(start.first, start.second), p2(end.first, end.second);
    CPxProfile p;
    int accepted;
    {
        py::gil_scoped_release nogil;
        accepted = p.Create(&grey, p1, p2, &info);
        // Steps are searched only in an accepted profile with samples; the early return further
        // down matches this, so the step array is not read otherwise.
        if (accepted && p.GetLength() > 0) p.FindSteps();
    }
    const int n = p.GetLength();
    Profile r;
    // A profile without samples counts as not accepted, whatever Create returned.
    r.accepted = accepted != 0 && n > 0;
    py::array_t<int64_t> values(n);
    py::array_t<float> points({n, 2});
    if (n > 0) {
        // Also a byte copy: the raw samples must stay 64-bit integers for this size to be right.
        std::memcpy(values.mutable_data(), p.GetData(PXPT_BASE, PXPD_RAW), sizeof(int64_t) * size_t(n));
        for (int i = 0; i < n; ++i) {
            *points.mutable_data(i, 0) = p.GetPoint(i).x;
            *points.mutable_data(i, 1) = p.GetPoint(i).y;
        }
    }
    r.values = values;
    r.points = points;
    if (!r.accepted) return r;
    // Chosen by the same find value that settingsOf put into info, so the array read belongs to
    // the kind that was asked for.
    CArray<float, float>& steps = p.GetFindArray(findOf(find));
    const float angle = PXF_GetAngle(p1, p2);
    for (int k = 0; k < steps.GetSize(); ++k) {
        // Steps lie between samples, and GetFindType takes a sample index, so the position is
        // rounded and clamped. With n = 13, 11.6 becomes 12, while 12.6 rounds to 13 and is pulled
        // back to 12, the last sample.
        const int at = std::max(0, std::min(n - 1, int(steps[k] + 0.5f)));
        // Uses the unrounded position as a distance from the start point, which works because
        // samples are one unit apart: a step at 12.6 lies 12.6 units from p1 towards p2.
        const CPxPointF where = PXF_GetDisplacementPoint(p1, angle, steps[k]);
        r.steps.push_back({steps[k], p.GetFindType(at) == PXPF_RISE ? "rise" : "fall", where.x, where.y});
    }
    return r;
}

using Point = std::pair<float, float>;

CPxPointF pointOf(Point p) { return CPxPointF(p.first, p.second); }

// Bounds the work of a gauge before any image is read. span and step must share a unit: pixels for
// the box, degrees for the circle and arc.
void checkStep(float step, double span) {
    // Written as a negated comparison so that NaN is refused too; step < 0.01f would let it
    // through.
    if (!(step >= 0.01f)) Refuse("step must be at least 0.01");
    // A box side of 1500 at step 0.01 would need about 150000 lines and is refused; at step 0.02
    // it needs about 75000 and passes.
    if (span / step > 100000) Refuse("more than 100000 scan lines: use a larger step");
}

// The edge points of one scan as an (n, 2) float32 array.
py::array scan(const py::handle& value, const py::kwargs& settings,
               const std::function<void(CPxProfileManager&, CArray<CPxPointF, CPxPointF>&,
                                        CPxProfileInfo&)>& run) {
    // The type of the fallback decides the cast: 5 reads an int, 0.3f a float. That is why the
    // fallback for find is a std::string and not a bare literal. A value that does not convert
    // makes cast throw.
    auto get = [&](const char* key, auto fallback) {
        return settings.contains(key) ? settings[key].cast<decltype(fallback)>() : fallback;
    };
    // Without this loop a misspelt keyword such as widht=9 would be ignored and the default width
    // used unnoticed.
    for (const auto& item : settings) {
        const std::string key = py::str(item.first);
        if (key != "width" && key != "auto_width" && key != "contrast" && key != "find")
            Refuse("unknown setting '" + key + "' (width, auto_width, contrast, find)");
    }
    CPxProfileInfo info = settingsOf(get("width", 5), get("auto_width", false),
                                     get("contrast", 0.3f), get("find", std::string("step")));
    CPxBImage grey;
    greyOf(grey, value);
    CPxProfileManager manager;
    // The manager is given the address of grey, which is declared first and so is destroyed after
    // it.
    manager.SetImage(&grey);
    CArray<CPxPointF, CPxPointF> points;
    {
        // run is called without the interpreter lock, so the functions passed in may use plain C++
        // values only.
        py::gil_scoped_release nogil;
        run(manager, points, info);
    }
    // When no scan line finds an edge the result is an empty array of shape (0, 2), not None.
    py::array_t<float> out({points.GetSize(), 2});
    for (int i = 0; i < points.GetSize(); ++i) {
        *out.mutable_data(i, 0) = points[i].x;
        *out.mutable_data(i, 1) = points[i].y;
    }
    return std::move(out);
}

// Each gauge follows one pattern: checkStep limits the number of lines, a lambda supplies the
// geometry, and scan does the settings, the image and the output array. The lambdas capture by
// reference, which holds because scan calls them before it returns.
void bindGauges(py::module_& m) {
    // Appended to each docstring below. pybind11 keeps its own copy of a docstring, so the
    // temporary strings need to last only for the def call.
    const char* settings =
        "\nSettings (keywords) as profile(): width=5, auto_width=False, contrast=0.3, find='step'; each\n"
        "scan line gives the image position of its first edge of that kind, or none.";
    m.def("gauge_box", [](const py::handle& image, Point p1, Point p2, Point p3, float step, const py::kwargs& kw) {
        // Lines are spaced along p1 to p2, so that side alone sets their number; p3 sets how long
        // each one is. A side of 200 at step 2 gives about 100 lines.
        checkStep(step, PXF_GetDistance(pointOf(p1), pointOf(p2)));
        return scan(image, kw, [&](CPxProfileManager& g, CArray<CPxPointF, CPxPointF>& pts, CPxProfileInfo& info) {
            g.FindProfileBox(pts, pointOf(p1), pointOf(p2), pointOf(p3), step, &info);
        });
    }, py::arg("image"), py::arg("p1"), py::arg("p2"), py::arg("p3"), py::arg("step"),
       (std::string("gauge_box(image, p1, p2, p3, step, **settings) -> (n, 2) float32 array\n\n"
                    "Edge points of parallel profiles across the box p1, p2, p3: lines step apart along\n"
                    "p1 -> p2, each running in the direction p2 -> p3 for |p2 p3|.") + settings).c_str());
    m.def("gauge_circle", [](const py::handle& image, Point centre, float r1, float r2, float step,
                             bool inward, const py::kwargs& kw) {
        // A full turn at the smallest step is about 36000 rays, under the limit, so only the lower
        // bound on step can refuse here.
        checkStep(step, 360.0);
        return scan(image, kw, [&](CPxProfileManager& g, CArray<CPxPointF, CPxPointF>& pts, CPxProfileInfo& info) {
            g.FindProfileCircle(pts, pointOf(centre), r1, r2, step, inward ? 1 : 0, &info);
        });
    }, py::arg("image"), py::arg("centre"), py::arg("r1"), py::arg("r2"), py::arg("step"),
       py::arg("inward") = false,
       (std::string("gauge_circle(image, centre, r1, r2, step, inward=False, **settings) -> (n, 2) float32 array\n\n"
                    "Edge points of radial profiles from radius r1 to r2 (r2 to r1 with inward) on rays\n"
                    "step degrees apart around centre.") + settings).c_str());
    m.def("gauge_arc", [](const py::handle& image, Point centre, float r1, float r2, float start,
                          float sweep, float step, bool inward, const py::kwargs& kw) {
        // Only the swept angle counts: 90 degrees at step 0.5 is about 180 rays.
        checkStep(step, sweep);
        return scan(image, kw, [&](CPxProfileManager& g, CArray<CPxPointF, CPxPointF>& pts, CPxProfileInfo& info) {
            g.FindProfileArc(pts, pointOf(centre), r1, r2, start, sweep, step, inward ? 1 : 0, &info);
        });
    }, py::arg("image"), py::arg("centre"), py::arg("r1"), py::arg("r2"), py::arg("start"),
       py::arg("sweep"), py::arg("step"), py::arg("inward") = false,
       (std::string("gauge_arc(image, centre, r1, r2, start, sweep, step, inward=False, **settings) -> (n, 2) float32 array\n\n"
                    "As gauge_circle on the rays from start to start + sweep degrees.") + settings).c_str());
}

}  // namespace

void BindAnalysis(py::module_& m) {
    bindGauges(m);
    // Registered before histogram(), so that the signature pybind11 generates shows the Python
    // class name. The peak and valley lists are converted on access, so each read gives a new list
    // and editing it leaves the Histogram unchanged.
    py::class_<Histogram>(m, "Histogram", "A histogram with its peaks, valleys and best bin.")
        .def_readonly("counts", &Histogram::counts, "int32 counts: 256 bins (65536 for 16-bit images).")
        .def_readonly("peaks", &Histogram::peaks, "(bin, value) of every peak found.")
        .def_readonly("valleys", &Histogram::valleys, "(bin, value) of every valley found.")
        .def_readonly("valid_peaks", &Histogram::valid_peaks, "(bin, value) of the significant peaks.")
        .def_readonly("best_bin", &Histogram::best_bin,
                      "The valley between the two main peaks (the automatic threshold), or None.")
        .def_readonly("best_bin_peaks", &Histogram::best_bin_peaks,
                      "The bins of the two peaks around the best bin, or None.");
    m.def("histogram", &histogram, py::arg("image"), py::arg("aoi") = py::none(),
          R"(histogram(image, aoi=None) -> Histogram

Counts the pixels of the area of interest: 65536 bins of the sample for 16-bit images,
otherwise 256 bins of the pixel's first byte (grey; blue of colour pixels). Finds the peaks and
valleys of the smoothed counts and the best bin, the valley separating the two most
significant peaks.)");
    // Must be registered before the steps of a Profile are read, since each element is converted
    // to this class.
    py::class_<Step>(m, "Step", "A step (edge) on a profile.")
        .def_readonly("position", &Step::position, "In samples from the start point.")
        .def_readonly("kind", &Step::kind, "'rise' (values increase along the segment) or 'fall'.")
        .def_readonly("x", &Step::x)
        .def_readonly("y", &Step::y)
        .def("__repr__", [](const Step& s) {
            // std::to_string prints six decimals, so a position of 12.5 shows as 12.500000.
            return "Step(position=" + std::to_string(s.position) + ", kind='" + s.kind + "')";
        });
    py::class_<Profile>(m, "Profile", "A grey-value profile along a segment and its steps.")
        .def_readonly("values", &Profile::values, "int64 samples, each the sum of the band's lines.")
        .def_readonly("points", &Profile::points, "(n, 2) float32 sample points x, y.")
        .def_readonly("accepted", &Profile::accepted,
                      "False when the contrast (max - min) / max is below the limit: no steps.")
        .def_readonly("steps", &Profile::steps, "The steps found.");
    // The same four defaults stand in scan and in the settings text of the gauges; change them
    // together.
    m.def("profile", &profile, py::arg("image"), py::arg("start"), py::arg("end"),
          py::arg("width") = 5, py::arg("auto_width") = false, py::arg("contrast") = 0.3f,
          py::arg("find") = "step",
          R"(profile(image, start, end, width=5, auto_width=False, contrast=0.3, find="step") -> Profile

Samples an 8-bit grey image one unit apart from start (x, y) towards end, each sample the sum
of a band of width lines across the segment (points outside the image read the nearest edge
pixel). Steps are the zero crossings of the smoothed Laplacian: find="step" lists all (the
rising ones, then the falling ones), "rise" or "fall" one kind. A profile whose contrast
(max - min) / max is below contrast is not accepted and has no steps.)");
}

}  // namespace pxpy
