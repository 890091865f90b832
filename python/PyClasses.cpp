// The image classes under their library names: CPxImage (and CPxBImage, the byte mask image),
// seen from numpy without a copy through the buffer protocol and __array__.
#include <pybind11/stl.h>

#include "PyCommon.h"
#include "pxvision/image/PxColorModel.h"

namespace pxpy {

namespace {

// Publishes the library's images to Python. Constructors copy numpy arrays in through
// ImageOfArray, while "array" and __array__ hand out ViewOf views that share the pixels, so a
// write through a view lands in the image. The other methods are mostly thin wrappers that turn
// library values into plain ints, tuples and strings, several of them by way of GetImageInfo.
// CPxImage has to be registered before CPxBImage, because pybind11 looks up a base class when the
// derived one is declared.
py::tuple rectTuple(const CRect& r) {
    return py::make_tuple(int(r.left), int(r.top), int(r.Width()), int(r.Height()));
}

}  // namespace

void BindImage(py::module_& m) {
    // The unique_ptr holder makes the Python object the sole owner of its image. That is why
    // "copy" can return a std::unique_ptr and hand over the new image without copying the pixels a
    // second time.
    py::class_<CPxImage, std::unique_ptr<CPxImage>> image(m, "CPxImage", R"(
The library's image: one block of bottom-up rows (padded to 4 bytes) with an area of interest.

CPxImage()         an empty image
CPxImage(array)    a copy of a numpy array: uint8, uint16 or float32 (h, w) or (h, w, c) with
                   c = 3 or 4, float64, int32 or bool (h, w); 3 channels of uint8 are stored as
                   blue, green, red (as the library and OpenCV keep them)

numpy.asarray(image) is a view of the pixels without a copy (rows top-down through a negative
stride); writing the view writes the image. Every function of the module takes a CPxImage or an
array wherever it takes an image.)");
    image.def(py::init<>())
        .def(py::init([](const py::array& a) { return ImageOfArray(a); }), py::arg("array"))
        .def_property_readonly("array", [](py::object self) { return ViewOf(self); },
                               "The numpy view of the pixels (no copy).")
        .def("__array__", [](py::object self, py::object dtype) {
                 // The lambda takes self as a py::object and not as a CPxImage&, because ViewOf
                 // needs the Python owner to keep the image alive for as long as the view exists.
                 py::array view = ViewOf(self);
                 // Without a dtype the caller gets the sharing view. With one, astype copies by
                 // default even if the type already matches, so writes to that array do not reach
                 // the image.
                 return dtype.is_none() ? py::object(view) : py::object(view.attr("astype")(dtype));
             }, py::arg("dtype") = py::none())
        .def("Width", &CPxImage::Width, "Width in pixels (0 when empty).")
        .def("Height", &CPxImage::Height, "Height in pixels (0 when empty).")
        .def("GetColorModel", [](const CPxImage& i) { return int(i.GetColorModel()); },
             "The colour model number (110 grey 8, 130 RGB24, 300 grey 16, ...).")
        .def("GetBitCount", &CPxImage::GetBitCount, "Bits per pixel.")
        .def("GetChannelCount", &CPxImage::GetChannelCount, "Channels per pixel.")
        .def("GetDataWidthBytes", &CPxImage::GetDataWidthBytes, "Bytes per row, padding included.")
        .def("CheckCreated", &CPxImage::CheckCreated, "The height: non-zero once created.")
        .def_property_readonly("model", [](const CPxImage& i) { return px::ColorModelName(i.GetColorModel()); },
                               "The colour model's name, e.g. 'PXCM_GRAY8'.")
        .def_property_readonly("shape", [](const CPxImage& i) { return py::make_tuple(i.Height(), i.Width()); },
                               "(height, width).")
        .def("SetAOI", [](CPxImage& i, const py::object& aoi) { ApplyAOI(i, aoi); }, py::arg("aoi"),
             "Sets the area of interest: None (the whole image), (x, y, w, h), a list of such\n"
             "rectangles (their union) or a bool/uint8 mask array of the image's shape.")
        .def("GetAOIRect", [](const CPxImage& i) { return rectTuple(i.GetImageInfo().GetAOIRect(1)); },
             "The area's bounding rectangle clipped to the image, as (x, y, w, h).")
        .def("GetAOIMask", [](const CPxImage& i) {
                 auto mask = std::make_unique<CPxBImage>();
                 i.GetImageInfo().GetAOIMask(*mask);
                 // astype turns each non-zero byte into True and copies, so the returned array no
                 // longer depends on the mask image.
                 return py::array(ArrayResult(std::move(mask)).attr("astype")("bool"));
             }, "The area of interest as a bool array of the image's shape.")
        .def("GetRowPos", [](const CPxImage& i) { return i.GetImageInfo().GetRowPos(); },
             "Row position of the operation running on the image (readable from any thread).")
        .def("GetRowTotal", [](const CPxImage& i) { return i.GetImageInfo().GetRowTotal(); },
             "Row total of the operation running (or last run) on the image.")
        .def("SetStopRequest", [](CPxImage& i, int stop) { i.GetImageInfo().SetStopRequest(stop); },
             py::arg("stop") = 1, "Asks the operation running on the image to end at its next row.")
        .def("copy", [](const CPxImage& i) { return std::make_unique<CPxImage>(i); },
             "A copy of the pixels and the area of interest.")
        .def("__repr__", [](const CPxImage& i) {
                 // CheckCreated gives the height, so 0 selects the text for an empty image and
                 // Describe only sees created ones.
                 return i.CheckCreated() ? "<CPxImage " + Describe(i) + ">" : std::string("<CPxImage empty>");
             });
    // Naming CPxImage as the base gives masks all the methods above and lets them pass wherever a
    // CPxImage is expected.
    py::class_<CPxBImage, CPxImage, std::unique_ptr<CPxBImage>>(m, "CPxBImage",
        "The 8-bit byte image (model 110), the library's mask type: 0 outside, 255 inside.")
        .def(py::init<>())
        .def(py::init([](int w, int h) {
                 // A size such as (0, 5) raises ValueError here; an empty mask comes from the
                 // constructor without arguments.
                 if (w < 1 || h < 1) Refuse("the width and height must be positive");
                 auto b = std::make_unique<CPxBImage>();
                 b->Create(w, h, 1);
                 return b;
             }), py::arg("width"), py::arg("height"), "A cleared width x height byte image.")
        .def(py::init([](const py::array& a) {
                 // ImageOfArray also takes colour and wider types, which do not fit a byte image,
                 // so they are stopped first: a float32 (h, w) array has an itemsize of 4 and is
                 // refused.
                 if (a.ndim() != 2 || a.itemsize() != 1)
                     Refuse("a CPxBImage is made of a 2-D uint8 or bool array");
                 auto b = std::make_unique<CPxBImage>();
                 // ImageOfArray yields a plain CPxImage, so its content is carried into the
                 // CPxBImage by Create and the temporary is freed at the end of the statement.
                 b->Create(*ImageOfArray(a));
                 return b;
             }), py::arg("array"), "A copy of a 2-D uint8 (or bool: 255 for true) array.");
}

}  // namespace pxpy
