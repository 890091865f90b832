// Connected objects: labelling and segmentation into the tree of objects and holes.
#include <pybind11/stl.h>

#include <cstring>
#include <string>
#include <vector>

#include "PyCommon.h"
#include "pxvision/objects/PxLabel.h"
#include "pxvision/objects/PxSegmentation.h"

namespace pxpy {

namespace {

// The last two numbers are sizes, not the right and bottom edges: a CRect of (3, 2, 30, 19)
// becomes (3, 2, 27, 17).
py::tuple rectTuple(const CRect& r) {
    return py::make_tuple(int(r.left), int(r.top), int(r.Width()), int(r.Height()));
}

// Both entry points call this before they convert the picture, so a wrong connectivity is refused
// before any image work. Only 4 and 8 get past the check, which is why the last line needs just
// one test.
PXT_IPNeighbor neighborOf(int n) {
    if (n != 4 && n != 8) Refuse("neighbor is 4 or 8, not " + std::to_string(n));
    return n == 8 ? NEIGHBOR_8 : NEIGHBOR_4;
}

// One labelled component, as label() lists them.
struct Component {
    // Equals the component's index in the list and the value its pixels carry in the label array.
    int label;
    bool background;
    py::tuple rect;
    int area;
};

// One segment of the object tree, as segment() lists them.
struct Segment {
    // Five ints in a row: segment() fills them by position, so a changed order here would still
    // compile and silently swap values. parent has to stay signed because -1 means none.
    int id, object_number, value, area, parent;
    bool touches_edge;
    py::tuple rect;
    // pybind11 turns the vector into a new Python list at each read, so changing that list in
    // Python leaves the segment as it was.
    std::vector<unsigned> children;
    py::array boundary;
};

// The index image as an int32 array (one copy), -1 where no label is.
py::array labelArray(CPxLabel& label) {
    // The array's shape is (rows, columns), so height comes first.
    const int w = label.Width(), h = label.Height();
    py::array_t<int32_t> out({h, w});
    // Rows are reached through one pointer each, so they are copied one by one and nothing here
    // relies on their being adjacent in memory.
    int** rows = label.Get2DIndex();
    for (int y = 0; y < h; ++y)
        std::memcpy(out.mutable_data(y, 0), rows[y], size_t(w) * sizeof(int32_t));
    // Moving hands the same array over as the base type py::array; the pixels are not copied
    // again.
    return std::move(out);
}

// Checks the arguments, converts the picture, labels it through Run, and only then builds the
// Python results, because the body given to Run executes without the GIL.
py::tuple label(const py::handle& value, int neighbor, int minSize, bool background,
                const py::object& aoi, const py::object& progress) {
    const PXT_IPNeighbor nb = neighborOf(neighbor);
    if (minSize < 0) Refuse("min_size must not be negative");
    std::unique_ptr<CPxBImage> binary = BinaryOf(value, aoi);
    // The labelling, the picture and the total live outside the lambda, which uses them by
    // reference. That holds even on a worker thread, since Run does not return or throw before the
    // body has ended.
    CPxLabel labelling;
    int total = 0;
    // With no image to take rows from, progress and cancelling go through the progress manager.
    // The widening to int64_t comes before the product so that large pictures don't overflow int.
    // Without a callback, a main-thread call is watched from 4194304 pixels, for example 2048 x
    // 2048.
    Run({nullptr, true, int64_t(binary->Width()) * binary->Height()}, progress, [&] {
        total = labelling.Create(binary.get(), nb, minSize, background ? 1 : 0, 255);
    });
    py::list components;
    // Objects hold the low labels and background the rest: with 3 objects and a total of 5, labels
    // 3 and 4 are background. A total of 0 gives an empty list.
    for (int l = 0; l < total; ++l) {
        components.append(Component{l, l >= labelling.GetObjectCount(),
                                    rectTuple(labelling.GetMER(l)), labelling.GetPixelCount(l)});
    }
    return py::make_tuple(labelArray(labelling), components);
}

// Copies the points, because the segmentation that owns them is destroyed when segment() returns.
// With no points the result is an empty (0, 2) array.
py::array boundaryOf(CPxSegObject& so) {
    const int n = so.GetBoundaryPtCount();
    py::array_t<int32_t> points({n, 2});
    const CPoint* p = so.GetBoundaryPoints();
    for (int i = 0; i < n; ++i) {
        *points.mutable_data(i, 0) = p[i].x;
        *points.mutable_data(i, 1) = p[i].y;
    }
    return std::move(points);
}

py::list segment(const py::handle& value, int neighbor, int minSize, bool removeBorder,
                 bool fillHoles, const py::object& aoi, const py::object& progress) {
    const PXT_IPNeighbor nb = neighborOf(neighbor);
    if (minSize < 0) Refuse("min_size must not be negative");
    std::unique_ptr<CPxBImage> binary = BinaryOf(value, aoi);
    CPxSegmentation seg;
    // A reference into seg, so the four settings below reach it; they have to be in place before
    // Create runs.
    CPxSegmentationInfo& info = seg.GetSegInfo();
    info.neighbor = nb;
    info.minSize = minSize;
    info.removeBorder = removeBorder;
    info.fillHoles = fillHoles;
    int ok = 0;
    // Each pixel counts as four units of work, so a main-thread call is already watched from 1024
    // x 1024 pixels.
    Run({nullptr, true, int64_t(binary->Width()) * binary->Height() * 4}, progress,
        [&] { ok = seg.Create(binary.get(), 1); });
    // A cancelled run never gets here, as Run throws the interrupt or the callback's exception
    // first. pybind11 raises this one as RuntimeError.
    if (!ok) throw std::runtime_error("the segmentation did not settle");
    py::list tree;
    for (int i = 0; i < seg.GetSOCount(); ++i) {
        CPxSegObject& so = *seg.GetSO(i);
        CUIntArray& children = so.GetChildren();
        std::vector<unsigned> kids(children.GetData(), children.GetData() + children.GetSize());
        tree.append(Segment{so.GetID(), so.GetObjectNumber(), so.GetValue(), so.GetPixelCount(),
                            so.GetParent(), so.GetConnectBorder() != 0, rectTuple(so.GetMER()),
                            kids, boundaryOf(so)});
    }
    return tree;
}

}  // namespace

// The two classes have to be registered before label() or segment() is called, since appending a
// Component or Segment to a list converts it through its registered type. Neither has an init, so
// Python code can read them but not construct them.
void BindObjects(py::module_& m) {
    py::class_<Component>(m, "Component", "One labelled component: label, background, rect (x, y, w, h), area.")
        .def_readonly("label", &Component::label)
        .def_readonly("background", &Component::background,
                      "True for a background component (labelled with the other connectivity).")
        .def_readonly("rect", &Component::rect, "Enclosing rectangle (x, y, w, h).")
        .def_readonly("area", &Component::area, "Pixel count.")
        .def("__repr__", [](const Component& c) {
            return "Component(label=" + std::to_string(c.label) + ", background=" +
                   (c.background ? "True" : "False") + ", rect=" +
                   py::repr(c.rect).cast<std::string>() + ", area=" + std::to_string(c.area) + ")";
        });
    py::class_<Segment>(m, "Segment", "One segment of the object tree (an object or a background component).")
        .def_readonly("id", &Segment::id, "Its label (objects first, then background).")
        .def_readonly("object_number", &Segment::object_number, "1, 2, ... for objects; -1 for background.")
        .def_readonly("value", &Segment::value, "255 for objects, 0 for background.")
        .def_readonly("area", &Segment::area, "Pixel count (holes merged in with fill_holes).")
        .def_readonly("parent", &Segment::parent, "id of the segment around it, -1 for none.")
        .def_readonly("children", &Segment::children, "ids of the segments it encloses.")
        .def_readonly("touches_edge", &Segment::touches_edge,
                      "The border touches the edge of the image or of the area of interest.")
        .def_readonly("rect", &Segment::rect, "Enclosing rectangle (x, y, w, h).")
        .def_readonly("boundary", &Segment::boundary, "The closed border chain, an (n, 2) array of x, y.")
        .def("__repr__", [](const Segment& s) {
            return "Segment(id=" + std::to_string(s.id) + ", object_number=" +
                   std::to_string(s.object_number) + ", area=" + std::to_string(s.area) +
                   ", parent=" + std::to_string(s.parent) + ")";
        });
    // The defaults exist only here, not in the C++ function, and the signature in the docstring
    // repeats them by hand, so change both together.
    m.def("label", &label, py::arg("binary"), py::arg("neighbor") = 8, py::arg("min_size") = 0,
          py::arg("background") = false, py::arg("aoi") = py::none(), py::arg("progress") = py::none(),
          R"(label(binary, neighbor=8, min_size=0, background=False, aoi=None, progress=None) -> (labels, components)

Connected-component labelling of the non-zero pixels of a binary picture inside the area of
interest. neighbor is the connectivity, 4 or 8. Objects of fewer than min_size pixels are
removed before the final labelling. With background=True the background components (the
other connectivity) are labelled after the objects.
Returns labels, an int32 array of the picture's shape (-1 where no label is), and a list of
Component(label, background, rect=(x, y, w, h), area), one per label. Labels are 0, 1, ...
in the raster order (top to bottom, then left to right) of each component's first pixel.)");
    // The defaults differ from those of label(): a blob of 20 pixels is listed there but deleted
    // here, as it is below 32.
    m.def("segment", &segment, py::arg("binary"), py::arg("neighbor") = 4, py::arg("min_size") = 32,
          py::arg("remove_border") = false, py::arg("fill_holes") = false, py::arg("aoi") = py::none(),
          py::arg("progress") = py::none(),
          R"(segment(binary, neighbor=4, min_size=32, remove_border=False, fill_holes=False, aoi=None, progress=None) -> list of Segment

The object tree of a binary picture (non-zero pixels are objects): every object and background
component with its rectangle, pixel count, border chain, parent and children. An object's
parent is the background component around it, a hole's parent the object around it. Objects
of fewer than min_size pixels are deleted first; remove_border drops objects touching the
edge of the image or of the area; fill_holes merges holes into their objects. Segments are
listed by id (label), objects first. RuntimeError when the rules do not settle.)");
}

}  // namespace pxpy
