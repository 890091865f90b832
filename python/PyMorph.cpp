// Morphology, block matching, splitting touching objects and picking a colour's pixels.
#include <pybind11/stl.h>

#include <string>

#include "PyCommon.h"
#include "pxvision/detect/PxBMA.h"
#include "pxvision/filter/PxMorphology.h"
#include "pxvision/objects/PxColorPicker.h"
#include "pxvision/objects/PxWaterShed.h"

namespace pxpy {

namespace {

// Whatever is not one of the four names ends in thinning, so the caller must have checked op
// already, as morph does. Thinning ignores size.
int runMorph(CPxIPMorphology& m, const std::string& op, int size) {
    if (op == "erode") return m.Erode(size);
    if (op == "dilate") return m.Dilate(size);
    if (op == "open") return m.Open(size);
    if (op == "close") return m.Close(size);
    return m.Thining_ZhangSuen();
}

// Refuses bad names, sizes and pixel types before anything is allocated, then runs the operation
// from the image into a separate output, so the caller's pixels are only read.
py::array morph(const py::handle& value, const std::string& op, int size, const py::object& aoi,
                const py::object& progress) {
    if (op != "erode" && op != "dilate" && op != "open" && op != "close" && op != "thin")
        Refuse("unknown morphology operation '" + op + "' (erode, dilate, open, close or thin)");
    // This applies to "thin" too: although it does not use the size, a size of 0 is still refused.
    if (size < 1 || size > CPxIPMorphology::kMaxSize) Refuse("the size must lie in 1..46340");
    ImageArg image(value);
    const PXT_ColorModel m = image->GetColorModel();
    // Thinning needs a single grey channel, while the other operations also take 3 or 4 channels
    // of one byte each.
    const bool accepted = op == "thin" ? m == PXCM_GRAY8
                                       : (m == PXCM_GRAY8 || m == PXCM_RGB24 || m == PXCM_RGBA32);
    if (!accepted) {
        Refuse(op + " works on 8-bit grey" + (op == "thin" ? "" : " and 8-bit colour") +
               " images, not " + Describe(*image));
    }
    UseAOI(image, aoi);
    auto out = std::make_unique<CPxImage>(*image);  // erosion and dilation keep the outside
    // Starts as the refused value, so the test after the block fails unless the operation really
    // reported 1.
    int result = 0;
    {
        // The operator refers to out and image, so it lives in a block of its own and is gone
        // before out is moved into the result. The estimate is 64-bit because 30000 x 30000 * 4 is
        // 3.6e9, more than an int holds.
        CPxIPMorphology morphology(*out, *image);
        Run({image.get(), false, int64_t(image->Width()) * image->Height() * 4}, progress,
            [&] { result = runMorph(morphology, op, size); });
    }
    if (result != 1) Refuse(op + " gave no result for " + Describe(*image));
    return ArrayResult(std::move(out));
}

// An 8-bit grey frame for block matching: grey arrays as they are, others by conversion.
std::unique_ptr<CPxBImage> greyFrame(const py::handle& value, const char* which) {
    // Models other than PXCM_GRAY8 are refused with a hint to convert. The frame is returned as a
    // picture of its own because ImageArg, and any copy it owns, ends with this function.
    ImageArg image(value, which);
    if (image->GetColorModel() != PXCM_GRAY8)
        Refuse(std::string("frame ") + which + " must be 8-bit grey, not " + Describe(*image) +
               " (convert(image, 'gray8') first)");
    auto grey = std::make_unique<CPxBImage>();
    grey->Create(*image);
    return grey;
}

// Plain values copied out of the matcher, which does not outlive the call to match.
struct Shift {
    int dx, dy;
    float score;
    int blocks;
};

// Both frames are brought to grey pictures first, then compared in size, and only then searched
// without the lock.
Shift match(const py::handle& a, const py::handle& b, bool twoLevel, int range, int block) {
    if (range < 0 || range > 1024) Refuse("range must lie in 0..1024");
    if (block < 1 || block > 4096) Refuse("block must lie in 1..4096");
    std::unique_ptr<CPxBImage> first = greyFrame(a, "a"), second = greyFrame(b, "b");
    if (first->GetSize() != second->GetSize()) Refuse("the two frames differ in size");
    // Declared after the frames, since it receives bare pointers to them and must be destroyed
    // first. Block size and search range are set before Process, which does the search.
    CPxBMAManager manager;
    manager.GetInfo().m_BlockSize = CSize(block, block);
    manager.GetInfo().m_SearchRange = CSize(range, range);
    CPoint mv;
    {
        py::gil_scoped_release nogil;
        manager.SetImage(first.get(), second.get(), nullptr);
        mv = manager.Process(twoLevel ? 1 : 0);
    }
    // The failure is signalled in the x component alone, so mv must not be used as a displacement
    // before this test.
    if (mv.x == px::kBMANoMotion) {
        Refuse("no displacement found: the frames need at least two blocks across and down and "
               "some texture");
    }
    // A reference into the manager, so score and block count are read here, while the manager
    // still exists.
    const CPxFSBMA& last = manager.GetLastMatcher();
    return {mv.x, mv.y, last.GetScore(), int(last.GetSearchedBlocks().size())};
}

// Works on the new picture from BinaryOf, so the caller's array stays as it was. The water shed
// object splits that picture in place, and the same picture is returned as the first result.
py::tuple splitObjects(const py::handle& value, int iterations) {
    if (iterations < 0 || iterations > 100000) Refuse("iterations must lie in 0..100000");
    std::unique_ptr<CPxBImage> binary = BinaryOf(value, py::none());
    CPxWaterShed ws;
    py::array_t<int32_t> labels;
    {
        py::gil_scoped_release nogil;
        ws.Create(binary.get(), nullptr);
        ws.AutoSplit(iterations);
    }
    CPxLabel& label = ws.GetLabel();
    py::array_t<int32_t> index({binary->Height(), binary->Width()});
    // Rows can be null and the label picture can be smaller than the binary one. Both cases are
    // tested for each pixel and give -1, the value for no label, so every element of index is
    // written.
    int** rows = label.Get2DIndex();
    for (int y = 0; y < binary->Height(); ++y)
        for (int x = 0; x < binary->Width(); ++x)
            *index.mutable_data(y, x) = rows && y < label.Height() && x < label.Width() ? rows[y][x] : -1;
    // The move comes last because the loops above still read the size from binary. The labels are
    // a numpy array of their own and do not depend on the label object after the return.
    return py::make_tuple(ArrayResult(std::move(binary)), index);
}

// The point is (x, y), the reverse of numpy's index order: the pixel a[20, 10] is picked with (10,
// 20). With tolerance 32 and a picked grey value of 100, values from 68 to 132 match.
py::array pick(const py::handle& value, std::pair<int, int> point, int tolerance, bool contiguous,
               int neighbor) {
    if (tolerance < 0) Refuse("tolerance must not be negative");
    if (neighbor != 4 && neighbor != 8) Refuse("neighbor is 4 or 8");
    ImageArg image(value);
    const PXT_ColorModel model = image->GetColorModel();
    if (model != PXCM_GRAY8 && model != PXCM_RGB24 && model != PXCM_RGBA32)
        Refuse("pick needs 8-bit grey, RGB or RGBA pixels, not " + Describe(*image));
    const CPoint p(point.first, point.second);
    // The picked pixel supplies the reference colour, so a point outside the picture has to be
    // refused before the search reads it.
    if (!image->PtInImage(p)) Refuse("the point lies outside the image");
    auto mask = std::make_unique<CPxBImage>();
    mask->Create(image->Width(), image->Height(), 1);
    {
        // The picker holds pointers to image and mask. Closing the block destroys it and takes the
        // lock back before mask is handed to Python.
        py::gil_scoped_release nogil;
        CPxColorPicker picker;
        picker.Create(image.get(), 1, mask.get(), 1);
        picker.SelectPoint(p, contiguous ? 1 : 0, tolerance, neighbor == 8 ? NEIGHBOR_8 : NEIGHBOR_4);
    }
    return ArrayResult(std::move(mask));
}

}  // namespace

// The ranges given in these docstrings repeat the checks at the top of morph, match, split_objects
// and pick, so a changed limit has to be changed in both places.
void BindMorph(py::module_& m) {
    m.def("morph", &morph, py::arg("image"), py::arg("operation"), py::arg("size") = 3,
          py::arg("aoi") = py::none(), py::arg("progress") = py::none(),
          R"(morph(image, operation, size=3, aoi=None, progress=None) -> numpy.ndarray

operation is "erode" (minimum), "dilate" (maximum), "open" (erode, then dilate), "close"
(dilate, then erode) over a size x size square (1 .. 46340; offsets -size//2 .. size-1-size//2,
so even sizes reach one pixel further left and up; neighbours outside the image read the
nearest edge pixel), or "thin" (Zhang-Suen thinning of an 8-bit grey picture, non-zero being
foreground; size unused). erode .. close take 8-bit grey and 8-bit colour images, every byte
on its own. With an area of interest erode and dilate change only its pixels; open and close
write the whole picture, the second step working on black outside the area.)");
    // match returns this type by value, and pybind11 can convert it only if the class is
    // registered; otherwise the call would end in a TypeError. The fields are read-only, so a
    // result cannot be altered from Python.
    py::class_<Shift>(m, "Shift", "The translation found by block matching.")
        .def_readonly("dx", &Shift::dx)
        .def_readonly("dy", &Shift::dy)
        .def_readonly("score", &Shift::score, "The winner's votes / (weighted cost + 1).")
        .def_readonly("blocks", &Shift::blocks, "Blocks searched.")
        .def("__repr__", [](const Shift& s) {
            // Shows the displacement only, for example Shift(dx=3, dy=-2); score and blocks have
            // to be read as attributes.
            return "Shift(dx=" + std::to_string(s.dx) + ", dy=" + std::to_string(s.dy) + ")";
        });
    m.def("match", &match, py::arg("a"), py::arg("b"), py::arg("two_level") = false,
          py::arg("range") = 64, py::arg("block") = 8,
          R"(match(a, b, two_level=False, range=64, block=8) -> Shift

The displacement (dx, dy) that carries frame b onto frame a (8-bit grey, same size): the block
of b at (x, y) is found in a at (x + dx, y + dy). The most textured tenth of b's blocks is
searched over every displacement up to range; two_level matches half-resolution frames first
and refines by +-3. ValueError when no displacement is found.)");
    m.def("split_objects", &splitObjects, py::arg("binary"), py::arg("iterations") = 5,
          R"(split_objects(binary, iterations=5) -> (binary, labels)

Separates touching objects of a binary picture (non-zero is object): every object loses its
border ring iterations times, the seeds grow back inside the objects, and a pixel two seeds
reach at once stays background. Returns the split picture (uint8, 255 objects) and the int32
labels of the seeds' objects (-1 elsewhere).)");
    m.def("pick", &pick, py::arg("image"), py::arg("point"), py::arg("tolerance") = 32,
          py::arg("contiguous") = true, py::arg("neighbor") = 4,
          R"(pick(image, point, tolerance=32, contiguous=True, neighbor=4) -> numpy.ndarray (uint8)

The pixels of the colour at point (x, y) as a mask (255 selected): a pixel is selected when
each of its channels (grey, or blue, green and red) lies within tolerance of the picked
pixel's; contiguous keeps only those connected to the point (neighbor 4 or 8).)");
}

}  // namespace pxpy
