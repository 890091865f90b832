// Detection: straight lines by the Hough transform, k-means classes of feature vectors.
#include <pybind11/stl.h>

#include <cmath>
#include <string>
#include <vector>

#include "PyCommon.h"
#include "pxvision/detect/PxHoughTransform.h"
#include "pxvision/detect/PxKMeans.h"

namespace pxpy {

namespace {

// Offers line detection and clustering to Python. hough checks its input, runs CPxHoughTransform
// through Run and flattens the lines found per direction into one vector of Line. kmeans feeds
// rows to CPxKMeans with the row number as a tag, then uses the tags to turn class membership back
// into one label per row. In both, the long computation runs without the GIL, and the results are
// read out after it has been taken again.
constexpr double kPi = 3.14159265358979323846;

// Two coordinate systems meet here: theta and rho count y upwards from the bottom-left pixel,
// while start and end are image columns and rows. Flip y before checking end points against the
// line equation.
struct Line {
    double theta, rho;
    std::pair<float, float> start, end;
};

std::vector<Line> hough(const py::handle& value, int theta, const py::object& aoi,
                        const py::object& progress) {
    if (theta < 2 || theta > 65536) Refuse("theta must lie in 2..65536");
    ImageArg image(value);
    if (image->GetColorModel() != PXCM_GRAY8)
        Refuse("the Hough transform reads 8-bit grey images, not " + Describe(*image) +
               " (convert(image, 'gray8') first)");
    // The area must be set before SetImage hands the image to the transform. The model check comes
    // earlier, so a refused image is never copied for its area.
    UseAOI(image, aoi);
    CPxHoughTransform h(theta);
    if (!h.SetImage(image.get())) Refuse(Describe(*image) + " is too large for the transform");
    // The transform reports no progress and takes no stop request: it runs to its end.
    Run({image.get(), false, int64_t(image->Width()) * image->Height() * 16}, progress,
        [&] { h.DetectLine(); });
    std::vector<Line> lines;
    for (int i = 0; i < h.GetThetaRhoArray().GetSize(); ++i) {
        const CPxThetaRho& set = *h.GetThetaRho(i);
        // Shifts the angle by a quarter turn into [-pi, 0). A direction that Y2T maps to 0 gives
        // theta = -pi/2, where the line equation becomes -y = rho: a horizontal line, 10 rows
        // above the bottom one for rho = -10.
        const double t = h.Y2T(set.m_nTheta) - kPi / 2;
        for (int j = 0; j < set.m_RhoArray.GetSize(); ++j) {
            // The rho array and the two point arrays run in parallel: index j picks one line in
            // all three.
            const CPxPointF s = set.m_PtArray[0][j], e = set.m_PtArray[1][j];
            // Subtracting GetRhoMax makes the distance signed; a position that X2R maps to exactly
            // that value is a line through the origin.
            lines.push_back({t, h.X2R(set.m_RhoArray[j]) - h.GetRhoMax(), {s.x, s.y}, {e.x, e.y}});
        }
    }
    return lines;
}

// Class c is row c of centres and spreads, entry c of sizes and the value c in labels, so the four
// must stay in the same order.
struct KMeansResult {
    py::array labels, centres, spreads;
    std::vector<int> sizes;
    int passes;
};

// forcecast accepts other number types by converting them, and c_style guarantees adjacent rows.
// Both the flat loop over data.data() and the row pointers given to AddDataValues depend on that
// layout.
KMeansResult kmeans(const py::array_t<double, py::array::c_style | py::array::forcecast>& data, int k) {
    if (data.ndim() != 2 || data.shape(0) < 1 || data.shape(1) < 1)
        Refuse("the data is a 2-D array of rows (items) by columns (features)");
    if (k < 1 || k > 65536) Refuse("k must lie in 1..65536");
    // Tested before the narrowing to int below, which would otherwise cut off a large row count.
    if (data.shape(0) > INT32_MAX || data.shape(1) > 65536) Refuse("too many items or features");
    const int n = int(data.shape(0)), f = int(data.shape(1));
    // Walks the array as one block: with 3 features, element 5 is row 1, column 2. A single NaN or
    // infinity would upset the range normalisation of its feature.
    for (ssize_t i = 0; i < data.size(); ++i)
        if (!std::isfinite(data.data()[i])) Refuse("the data holds a value that is not finite");
    CPxKMeans km(f);
    // The pointer is a tag and not an address: row 5 goes in as the value 5 and is cast back to 5
    // when the labels are filled. Nothing here dereferences it.
    for (int i = 0; i < n; ++i)
        km.AddDataValues(reinterpret_cast<void*>(intptr_t(i)), data.data(i, 0), f);
    {
        py::gil_scoped_release nogil;
        km.AutoClassification(k);
    }
    // Read after the classification, since fewer than k classes may remain; the result arrays are
    // sized by this count.
    const int classes = km.GetClassCount();
    py::array_t<int32_t> labels(n);
    py::array_t<double> centres({classes, f}), spreads({classes, f});
    KMeansResult r;
    // Inverts the membership lists: if class 0 holds rows 0 and 2 and class 1 holds row 1, labels
    // becomes [0, 1, 0] and sizes [2, 1].
    for (int c = 0; c < classes; ++c) {
        CPxKMClass* cls = km.GetClass(c);
        for (int m = 0; m < cls->GetDataCount(); ++m)
            labels.mutable_data()[reinterpret_cast<intptr_t>(cls->GetData(m)->GetObject())] = c;
        for (int j = 0; j < f; ++j) {
            *centres.mutable_data(c, j) = cls->GetValueMean(j);
            *spreads.mutable_data(c, j) = cls->GetValueStdDev(j);
        }
        r.sizes.push_back(cls->GetDataCount());
    }
    r.labels = labels;
    r.centres = centres;
    r.spreads = spreads;
    r.passes = km.GetPassCount();
    return r;
}

}  // namespace

void BindDetect(py::module_& m) {
    py::class_<Line>(m, "Line", "A straight line: x cos(theta) + y sin(theta) = rho, y pointing up.")
        .def_readonly("theta", &Line::theta, "Angle of the normal from the x axis, radians in [-pi, 0).")
        .def_readonly("rho", &Line::rho, "Signed distance from the origin (bottom-left pixel).")
        .def_readonly("start", &Line::start, "(x, y) image column and row where it enters the area.")
        .def_readonly("end", &Line::end, "(x, y) where it leaves the area.")
        .def("__repr__", [](const Line& l) {
            return "Line(theta=" + std::to_string(l.theta) + ", rho=" + std::to_string(l.rho) + ")";
        });
    // The default of 360 directions over 180 degrees gives steps of half a degree.
    m.def("hough", &hough, py::arg("image"), py::arg("theta") = 360, py::arg("aoi") = py::none(),
          py::arg("progress") = py::none(),
          R"(hough(image, theta=360, aoi=None, progress=None) -> list of Line

Straight lines of an 8-bit edge or binary picture by the Hough transform: every non-zero pixel
of the area of interest votes with its value over theta directions covering 180 degrees. The
strongest directions come first; within a direction the lines run in ascending rho. Each line
carries its end points where it meets the edges of the area of interest. The transform has no
stop request: a Ctrl-C during it raises KeyboardInterrupt once it has ended, and progress
reports only the end.)");
    // sizes is converted to a new list on each access, so changing that list leaves the result as
    // it was.
    py::class_<KMeansResult>(m, "KMeans", "Classes found by k-means.")
        .def_readonly("labels", &KMeansResult::labels, "int32 class of every item (row).")
        .def_readonly("centres", &KMeansResult::centres, "(classes, features) mean of each class.")
        .def_readonly("spreads", &KMeansResult::spreads, "(classes, features) standard deviation.")
        .def_readonly("sizes", &KMeansResult::sizes, "Items per class.")
        .def_readonly("passes", &KMeansResult::passes, "Passes until no item changed class.");
    m.def("kmeans", &kmeans, py::arg("data"), py::arg("k"),
          R"(kmeans(data, k) -> KMeans

k-means classes of the rows of a 2-D array (items by features). The features are
range-normalised to 0..1 and k-means runs from k seeds spread along the diagonal until no item
changes class; classes left empty are not reported, so there may be fewer than k.)");
}

}  // namespace pxpy
