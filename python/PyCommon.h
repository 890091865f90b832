// Shared pieces of the Python module: images as numpy arrays and back, areas of interest from
// Python values, errors as Python exceptions, and the way a long call runs (GIL released,
// progress callback, Ctrl-C as the stop request).
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "pxvision/image/PxImage.h"

namespace pxpy {

namespace py = pybind11;

// --- Errors. ValueError and MemoryError come from std::invalid_argument and std::bad_alloc
// (pybind11's own translation); file errors raise OSError through this type.
struct FileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct LimitError : std::runtime_error {  // an image over the size limits: MemoryError
    using std::runtime_error::runtime_error;
};
[[noreturn]] inline void Refuse(const std::string& message) { throw std::invalid_argument(message); }

// --- Images and numpy.

// A numpy view of the image held by `owner` (a Python CPxImage): rows top-down through a
// negative row stride, shape (h, w) or (h, w, c), no copy; the view keeps the image alive.
py::array ViewOf(const py::object& owner);
// Moves a result into a new Python image object and returns the numpy view of it.
py::array ArrayResult(std::unique_ptr<CPxImage> image);
// A new image of the array's pixels (one copy): uint8, uint16, float32 (2-D, or 3-D with 1, 3
// or 4 channels), float64 and int32 (2-D), bool (2-D, true -> 255).
std::unique_ptr<CPxImage> ImageOfArray(const py::array& array);

// An image argument: a CPxImage (used as it is), a numpy view of a whole CPxImage (the image
// itself, no copy) or any other array (converted with one copy).
class ImageArg {
public:
    ImageArg(const py::handle& value, const char* what = "image");
    CPxImage& operator*() const { return *m_image; }
    CPxImage* operator->() const { return m_image; }
    CPxImage* get() const { return m_image; }
    // True when the image is the caller's own (writing it would change the caller's object).
    bool borrowed() const { return !m_owned; }
    // Replaces a borrowed image by a copy of it (pixels and area of interest) owned here.
    void own() {
        m_owned = std::make_unique<CPxImage>(*m_image);
        m_image = m_owned.get();
    }

private:
    std::unique_ptr<CPxImage> m_owned;
    CPxImage* m_image = nullptr;
    py::object m_keep;
};

// A binary picture for the object operators: a new 8-bit image with 255 where the input is
// non-zero (any grey format), 0 elsewhere, with the area of interest applied.
std::unique_ptr<CPxBImage> BinaryOf(const py::handle& value, const py::object& aoi);

// Sets the image's area of interest from None (the whole image), a rectangle (x, y, w, h), a
// list of such rectangles (their union) or a boolean (or 8-bit) mask array of the image's size.
void ApplyAOI(CPxImage& image, const py::object& aoi);

// "uint8 (h, w)" style description of an image for messages.
std::string Describe(const CPxImage& image);

// --- Long calls.

// What a call reports and how it is stopped: the row progress and stop request of an image,
// and/or the stages of the process-wide progress manager.
struct Watch {
    CPxImage* rows = nullptr;
    bool staged = false;
    int64_t work = 0;  // about one unit per cheap pixel operation; decides whether to watch
};

// Runs body with the GIL released. When a progress callback is given, or the work is large and
// the call comes from the main thread, body runs on a worker thread while this thread calls
// progress(fraction) about every 50 ms and turns Ctrl-C (or an exception of the callback) into
// the stop request; the KeyboardInterrupt is raised once the worker has ended. Otherwise
// body runs on the calling thread. Exceptions of body propagate.
void Run(const Watch& watch, const py::object& progress, const std::function<void()>& body);

// Module parts, one per subsystem.
void BindImage(py::module_& m);
void BindFiles(py::module_& m);
void BindFilter(py::module_& m);
void BindObjects(py::module_& m);
void BindAnalysis(py::module_& m);
void BindDetect(py::module_& m);
void BindMorph(py::module_& m);
void BindLibrary(py::module_& m);
void BindMeasure(py::module_& m);
void BindRun(py::module_& m);

// Gives one call an area of interest: None keeps the image's own area; any other value is set
// on the call's own image, so a caller's CPxImage is copied first (its area stays as it was, and
// calls from several threads on one image never change it under each other).
inline void UseAOI(ImageArg& image, const py::object& aoi) {
    if (aoi.is_none()) return;
    if (image.borrowed()) image.own();
    ApplyAOI(*image, aoi);
}

}  // namespace pxpy
