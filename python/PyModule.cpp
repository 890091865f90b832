// The module `pxvision`: the library's operators for numpy images, one function per
// capability, plus the library's classes under their own names.
#include "PyCommon.h"
#include "pxvision/PxVersion.h"
#include "pxvision/platform/PxFile.h"

PYBIND11_MODULE(pxvision, m) {
    namespace py = pybind11;
    py::options options;
    m.doc() = R"(pxvision: image processing and analysis for inspection and machine vision.

Images are numpy arrays (uint8, uint16, float32 with 1, 3 or 4 channels; float64; bool for
binary pictures) or CPxImage objects; results come back as numpy arrays that view the library's
result image without a copy. Areas of interest (aoi=) are a rectangle (x, y, w, h), a list of
rectangles or a boolean mask. Long calls release the GIL, report to progress=callable(fraction)
and stop on Ctrl-C (KeyboardInterrupt). Bad arguments and refused formats raise ValueError,
file errors OSError, size limits and allocation failures MemoryError.)";
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const pxpy::FileError& e) {
            PyErr_SetString(PyExc_OSError, e.what());
        } catch (const CFileException& e) {
            PyErr_SetString(PyExc_OSError, e.what());
        } catch (const pxpy::LimitError& e) {
            PyErr_SetString(PyExc_MemoryError, e.what());
        }
    });
    pxpy::BindImage(m);
    pxpy::BindLibrary(m);
    // The functions' docstrings start with their own signature line, in Python's terms.
    options.disable_function_signatures();
    pxpy::BindRun(m);
    pxpy::BindFiles(m);
    pxpy::BindFilter(m);
    pxpy::BindObjects(m);
    pxpy::BindAnalysis(m);
    pxpy::BindDetect(m);
    pxpy::BindMorph(m);
    pxpy::BindMeasure(m);
    m.attr("__version__") = PXF_GetVersionString();
}
