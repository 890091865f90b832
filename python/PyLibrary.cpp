// A few of the library's classes under their own names, for code that follows the C++
// interface: the image filter, morphology, labelling and the histogram, with the constants
// they take. Calls that run an operation release the GIL. The objects keep the images they are
// bound to alive.
#include "PyCommon.h"
#include "pxvision/analysis/PxHistogram.h"
#include "pxvision/filter/PxImageFilter.h"
#include "pxvision/filter/PxMorphology.h"
#include "pxvision/objects/PxLabel.h"

namespace pxpy {

namespace {

// Gives corners, unlike the (x, y, width, height) that areas of interest take. The corners (10,
// 20, 30, 50) would have to be passed as the area (10, 20, 20, 30).
py::tuple cornerTuple(const CRect& r) {
    return py::make_tuple(int(r.left), int(r.top), int(r.right), int(r.bottom));
}

// A member call on the operator with the GIL released.
template <class T, class... A>
auto released(int (T::*method)(A...)) {
    // pybind11 converts the arguments before this lambda runs and the result after it returns, so
    // no Python object is touched while the lock is released. That holds only while A... are plain
    // C++ values. The guard's destructor takes the lock back, also when the method throws.
    return [method](T& self, A... args) {
        py::gil_scoped_release nogil;
        return (self.*method)(args...);
    };
}

// The enumerators are published as plain integers, not as a Python enum. That is why the bindings
// below take int parameters and cast them back to the library's types.
void bindConstants(py::module_& m) {
    const std::pair<const char*, int> kConstants[] = {
        {"PXIP_GAUSS", PXIP_GAUSS},       {"PXIP_LAPLACE", PXIP_LAPLACE},
        {"PXIP_LOG", PXIP_LOG},           {"PXIP_SMOOTH", PXIP_SMOOTH},
        {"PXIP_SHARPEN", PXIP_SHARPEN},   {"PXIP_EMBOSS", PXIP_EMBOSS},
        {"PXIP_SOBEL", PXIP_SOBEL},       {"PXIP_PREWITT", PXIP_PREWITT},
        {"PXIP_ROBERTS", PXIP_ROBERTS},   {"PXIP_KIRSCH", PXIP_KIRSCH},
        {"PXIP_MAX", PXIP_MAX},           {"PXIP_MIN", PXIP_MIN},
        {"PXIP_MEAN", PXIP_MEAN},         {"PXIP_MEDIAN", PXIP_MEDIAN},
        {"PXIP_VARIANCE", PXIP_VARIANCE}, {"PXIP_BRIGHTNESS", PXIP_BRIGHTNESS},
        {"NEIGHBOR_4", NEIGHBOR_4},       {"NEIGHBOR_8", NEIGHBOR_8},
        {"PXCM_GRAY8", PXCM_GRAY8},       {"PXCM_RGB24", PXCM_RGB24},
        {"PXCM_RGBA32", PXCM_RGBA32},     {"PXCM_GRAY16", PXCM_GRAY16},
        {"PXCM_FLOAT32", PXCM_FLOAT32},   {"PXCM_DOUBLE64", PXCM_DOUBLE64},
    };
    for (const auto& c : kConstants) m.attr(c.first) = c.second;
}

}  // namespace

void BindLibrary(py::module_& m) {
    bindConstants(m);
    // In keep_alive, 1 is the object being built, 2 is dst and 3 is src. Without these two
    // policies Python could free an image while the filter still refers to it, for example when
    // the caller passes a temporary.
    py::class_<CPxImageFilter>(m, "CPxImageFilter", R"(The neighbourhood filter operator.

CPxImageFilter(dst, src) binds two CPxImage objects (an empty dst is created at src's model and
size); FilterDirect(op, first, second) runs operation op (a PXIP_ constant) on the calling
thread and GetResult() gives its result (1 done, 0 refused, -1 no source).)")
        .def(py::init<CPxImage&, CPxImage&>(), py::arg("dst"), py::arg("src"),
             py::keep_alive<1, 2>(), py::keep_alive<1, 3>())
        .def("FilterDirect", [](CPxImageFilter& f, int op, unsigned first, int second) {
                 // Other Python threads may run during the filter, so they can also reach dst and
                 // src. The lock is held again before the returned value is converted.
                 py::gil_scoped_release nogil;
                 return f.FilterDirect(PXT_ImageProcessor(op), first, second);
             }, py::arg("op"), py::arg("first") = 0, py::arg("second") = 0)
        .def("GetResult", &CPxImageFilter::GetResult)
        .def("ApplyImage", &CPxImageFilter::ApplyImage,
             "Copies the destination into the source inside the source's area rectangle.");
    // The same lifetime policies as for the filter apply. The five operations go through
    // released(), which fits them because each is a member returning int; an operation with
    // another return type would need its own lambda.
    py::class_<CPxIPMorphology>(m, "CPxIPMorphology", R"(Erosion, dilation, opening, closing and thinning.

CPxIPMorphology(dst, src) binds two CPxImage objects; each operation returns 1 on completion
and 0 when refused.)")
        .def(py::init<CPxImage&, CPxImage&>(), py::arg("dst"), py::arg("src"),
             py::keep_alive<1, 2>(), py::keep_alive<1, 3>())
        .def("Erode", released(&CPxIPMorphology::Erode), py::arg("size"))
        .def("Dilate", released(&CPxIPMorphology::Dilate), py::arg("size"))
        .def("Open", released(&CPxIPMorphology::Open), py::arg("size"))
        .def("Close", released(&CPxIPMorphology::Close), py::arg("size"))
        .def("Thining_ZhangSuen", released(&CPxIPMorphology::Thining_ZhangSuen));
    // Here the image arrives with Create and not with the constructor, so keep_alive stands on
    // that method: 1 is the label object, 2 the source. Calling Create again with another source
    // adds a further reference, and the earlier source is held until the label object goes.
    py::class_<CPxLabel>(m, "CPxLabel", R"(Connected-component labelling of one pixel value of a CPxBImage.

Create(source, nb, minSize, labelBackground, value) labels (removing objects of fewer than
minSize pixels from source first) and returns the total count. GetMER(label) is the
rectangle (left, top, right, bottom), right and bottom exclusive.)")
        .def(py::init<>())
        .def("Create", [](CPxLabel& l, CPxBImage& source, int nb, int minSize, int background, int value) {
                 // Both arguments are checked before the casts, because a cast would hide a bad
                 // one: BYTE(256) is 0, and the call would label the pixels of value 0 instead of
                 // failing.
                 if (nb != NEIGHBOR_4 && nb != NEIGHBOR_8) Refuse("nb is NEIGHBOR_4 or NEIGHBOR_8");
                 if (value < 0 || value > 255) Refuse("value must lie in 0..255");
                 py::gil_scoped_release nogil;
                 return l.Create(&source, PXT_IPNeighbor(nb), minSize, background, BYTE(value));
             }, py::arg("source"), py::arg("nb") = int(NEIGHBOR_4), py::arg("minSize") = 0,
             py::arg("labelBackground") = 0, py::arg("value") = 255, py::keep_alive<1, 2>())
        .def("GetObjectCount", &CPxLabel::GetObjectCount)
        .def("GetTotalCount", &CPxLabel::GetTotalCount)
        .def("GetMER", [](const CPxLabel& l, int label) { return cornerTuple(l.GetMER(label)); })
        .def("GetPixelCount", &CPxLabel::GetPixelCount)
        .def("GetIndex", &CPxLabel::GetIndex, py::arg("x"), py::arg("y"))
        .def("GetIndexImage", [](CPxLabel& l) {
                 // ArrayResult takes ownership of what it is given, and the index image belongs to
                 // the label object, so a copy is handed over. The returned array therefore keeps
                 // its labels when the object is used for another picture or is deleted.
                 auto copy = std::make_unique<CPxImage>(l.GetIndexImage());
                 return py::array(ArrayResult(std::move(copy)));
             }, "A copy of the index image (int32, -1 where no label is).");
    // The bin count depends on the image that was set, so callers should ask GetLength() before
    // walking the bins and not assume 256.
    py::class_<CPxHistogram>(m, "CPxHistogram", R"(An integer histogram with its peaks, valleys and best bin.

SetImage(image) counts the pixels of the image's area of interest (256 bins, 65536 for 16-bit
images); FindBestBinPos() finds the valley between the two main peaks (-1 for none).)")
        .def(py::init<int>(), py::arg("circular") = 0)
        .def("SetImage", [](CPxHistogram& h, CPxImage& image) {
                 py::gil_scoped_release nogil;
                 return h.SetImage(image);
             })
        .def("GetLength", &CPxHistogram::GetLength)
        .def("GetAt", [](const CPxHistogram& h, int bin) {
                 // Negative bins are refused as well, so -1 does not mean the last bin as it would
                 // in a Python list. IndexError is what Python code expects from an access by
                 // position.
                 if (bin < 0 || bin >= h.GetLength()) throw py::index_error("bin outside the histogram");
                 return h.GetAt(bin);
             })
        .def("FindBestBinPos", [](CPxHistogram& h) { return h.FindBestBinPos(); })
        .def("GetBestBinPos", &CPxHistogram::GetBestBinPos)
        .def("GetBestBinPosPrevMaxima", &CPxHistogram::GetBestBinPosPrevMaxima)
        .def("GetBestBinPosNextMaxima", &CPxHistogram::GetBestBinPosNextMaxima);
}

}  // namespace pxpy
