// Images as numpy arrays and numpy arrays as images; areas of interest from Python values.
//
// A view needs no copy because an image's rows are evenly spaced: the top row is the last one
// in memory, so the view starts there and steps back by the stride. An array becomes an image
// by one copy, row by row (the image's rows are padded to 4 bytes and stored bottom-up).
#include <cstring>

#include "PyCommon.h"
#include "pxvision/image/PxImageInfo.h"
#include "pxvision/platform/PxRgn.h"

namespace pxpy {

namespace {

// Describes one pixel format in numpy's terms. layoutOf picks the entry for an image, and ViewOf
// builds dtype, shape and strides from it: kind and sampleBytes joined make the type name, so 'f'
// and 4 give "f4".
struct Layout {
    PXT_IDataFormat format;
    char kind;  // numpy kind: 'u' unsigned, 'i' signed, 'f' float
    int sampleBytes;
    int channels;
};

// This table serves the way out, from image to array, and kModels in modelOf serves the way in.
// They are kept apart on purpose of neither direction covering the other: PXDF_64 can be viewed as
// int64, but an int64 array finds no model, and a bool array comes back as uint8.
const Layout kLayouts[] = {
    {PXDF_8U, 'u', 1, 1},      {PXDF_8U_C3, 'u', 1, 3},   {PXDF_8U_C4, 'u', 1, 4},
    {PXDF_16U, 'u', 2, 1},     {PXDF_16U_C3, 'u', 2, 3},  {PXDF_16U_C4, 'u', 2, 4},
    {PXDF_32, 'i', 4, 1},      {PXDF_64, 'i', 8, 1},      {PXDF_32F, 'f', 4, 1},
    {PXDF_32F_C3, 'f', 4, 3},  {PXDF_32F_C4, 'f', 4, 4},  {PXDF_64F, 'f', 8, 1},
};

// The array layout of an image, or null when its pixels are no numpy type (24- and 48-bit
// integers, 1- and 4-bit palettes, empty images).
const Layout* layoutOf(const CPxImage& image) {
    for (const Layout& l : kLayouts) {
        if (l.format != image.GetDataFormat()) continue;
        // The format alone does not settle the pixel size, so the byte count must agree as well.
        // PXDF_16U_C3 needs 2 * 3 = 6 bytes; with any other count the view's strides would step
        // across pixel borders.
        if (image.GetByteCount() != l.sampleBytes * l.channels) return nullptr;
        return &l;
    }
    return nullptr;
}

// The model an array of this kind, sample size and channel count becomes.
PXT_ColorModel modelOf(char kind, int bytes, int channels) {
    struct Entry {
        char kind;
        int bytes, channels;
        PXT_ColorModel model;
    };
    // The 'b' row stores numpy bools as 8-bit grey; ImageOfArray then turns their 1 into 255. A
    // combination without a row, such as two channels or a zero-length channel axis, yields
    // PXCM_NONE, which the caller has to refuse.
    static const Entry kModels[] = {
        {'u', 1, 1, PXCM_GRAY8},    {'u', 1, 3, PXCM_RGB24},     {'u', 1, 4, PXCM_RGBA32},
        {'u', 2, 1, PXCM_GRAY16},   {'u', 2, 3, PXCM_RGB48},     {'u', 2, 4, PXCM_RGBA64},
        {'i', 4, 1, PXCM_INT32},    {'f', 4, 1, PXCM_FLOAT32},   {'f', 4, 3, PXCM_FLOAT96},
        {'f', 4, 4, PXCM_FLOAT128}, {'f', 8, 1, PXCM_DOUBLE64}, {'b', 1, 1, PXCM_GRAY8},
    };
    for (const Entry& e : kModels)
        if (e.kind == kind && e.bytes == bytes && e.channels == channels) return e.model;
    return PXCM_NONE;
}

std::string dtypeName(const py::array& a) {
    return py::str(a.dtype()).cast<std::string>();
}

}  // namespace

std::string Describe(const CPxImage& image) {
    return std::string(px::ColorModelName(image.GetColorModel())) + " " +
           std::to_string(image.Width()) + " x " + std::to_string(image.Height());
}

// The caller passes the Python object and not just the image, because that object becomes the base
// of the array. With a base, numpy takes the pointer as it is and holds a reference, so the pixels
// live as long as the view does.
py::array ViewOf(const py::object& owner) {
    CPxImage& image = owner.cast<CPxImage&>();
    const Layout* l = layoutOf(image);
    // Tested before the layout, since an empty image has no layout either and would otherwise get
    // the message about pixel types.
    if (!image.CheckCreated()) Refuse("the image is empty");
    if (!l) Refuse(std::string("no numpy type holds the pixels of ") + Describe(image));
    const char code[2] = {l->kind, 0};
    const py::dtype dtype(std::string(code) + std::to_string(l->sampleBytes));
    // Negative because row 0 has the highest address. With the 4-byte padding, an RGB24 image 5
    // pixels wide has 15 bytes of pixels in a 16-byte row, so the step is -16.
    const ssize_t stride = -static_cast<ssize_t>(image.GetDataWidthBytes());
    // One-channel images become 2-dimensional arrays, without a trailing axis of length 1.
    if (l->channels == 1) {
        return py::array(dtype, {image.Height(), image.Width()}, {stride, ssize_t(l->sampleBytes)},
                         image.GetLineData(0), owner);
    }
    return py::array(dtype, {ssize_t(image.Height()), ssize_t(image.Width()), ssize_t(l->channels)},
                     {stride, ssize_t(image.GetByteCount()), ssize_t(l->sampleBytes)},
                     image.GetLineData(0), owner);
}

// Ownership moves from the unique_ptr to a new Python object, and the view holds the reference to
// it. The image is therefore freed when the last array that refers to it goes.
py::array ArrayResult(std::unique_ptr<CPxImage> image) {
    return ViewOf(py::cast(std::move(image)));
}

// Checks dimensions, type and size before allocating, then copies row by row. The result shares no
// memory with the array, and the array's own strides may be anything, including negative ones.
std::unique_ptr<CPxImage> ImageOfArray(const py::array& array) {
    const int nd = static_cast<int>(array.ndim());
    if (nd != 2 && nd != 3)
        Refuse("an image array has 2 or 3 dimensions, not " + std::to_string(nd));
    const int channels = nd == 3 ? static_cast<int>(array.shape(2)) : 1;
    const PXT_ColorModel model =
        modelOf(array.dtype().kind(), static_cast<int>(array.itemsize()), channels);
    if (model == PXCM_NONE) {
        Refuse("no image holds an array of " + dtypeName(array) + " with " +
               std::to_string(channels) +
               " channels (uint8, uint16 or float32 with 1, 3 or 4; float64, int32 or bool with 1)");
    }
    if (array.shape(0) < 1 || array.shape(1) < 1 || array.shape(0) > INT32_MAX ||
        array.shape(1) > INT32_MAX)
        Refuse("an image array needs at least one row and one column");
    const int h = static_cast<int>(array.shape(0)), w = static_cast<int>(array.shape(1));
    const std::string size = std::to_string(w) + " x " + std::to_string(h) + " " +
                             px::ColorModelName(model) + " image";
    auto image = std::make_unique<CPxImage>();
    try {
        image->Create(model, w, h, 0);  // raises std::bad_alloc beyond 32-bit blocks too
    } catch (const std::bad_alloc&) {
        // Create reports both causes by the same exception, so the size is worked out again in 64
        // bits to choose the message. For 8-bit grey, 70000 x 70000 needs 4.9e9 bytes and is over
        // the limit, while 60000 x 60000 needs 3.6e9 and is reported as lack of memory.
        const int64_t stride = (int64_t(w) * PXF_GetBitCount(model) + 31) / 32 * 4;
        if (stride * h > int64_t(UINT32_MAX) - 2048)
            throw LimitError("a " + size + " does not fit the library's 4 GiB image block");
        throw LimitError("not enough memory for a " + size);
    }
    const ssize_t pixelBytes = array.itemsize() * channels;
    // Only the layout within a row matters here, because each row's start is computed from
    // strides(0). A flipped array a[::-1] still copies whole rows; a[:, ::2] has twice the pixel
    // step and goes element by element. With a single channel the third stride is never stepped,
    // so it is not compared.
    const bool packedRows = array.strides(1) == pixelBytes &&
                            (nd == 2 || channels == 1 || array.strides(2) == array.itemsize());
    const bool binary = array.dtype().kind() == 'b';
    const size_t rowBytes = size_t(w) * size_t(pixelBytes);
    const char* base = static_cast<const char*>(array.data());
    for (int y = 0; y < h; ++y) {
        BYTE* dst = image->GetLineData(y);
        const char* row = base + ssize_t(y) * array.strides(0);
        if (packedRows) {
            std::memcpy(dst, row, rowBytes);
        } else {  // any strides: element by element
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < channels; ++c)
                    std::memcpy(dst + (ssize_t(x) * channels + c) * array.itemsize(),
                                row + x * array.strides(1) + (nd == 3 ? c * array.strides(2) : 0),
                                size_t(array.itemsize()));
        }
        // numpy stores True as 1, but binary pictures here use 255. A uint8 array is not rescaled,
        // so its values arrive unchanged.
        if (binary)
            for (int x = 0; x < w; ++x) dst[x] = dst[x] ? 255 : 0;
    }
    return image;
}

// Resolves the argument in three ways: a CPxImage is used directly, an array that is a complete
// view of one leads back to that image, and other arrays are copied. In the first two cases m_keep
// holds a Python reference and the caller's own image is worked on; in the last, m_owned owns the
// copy. m_image points to the result in each case.
ImageArg::ImageArg(const py::handle& value, const char* what) {
    if (py::isinstance<CPxImage>(value)) {
        m_keep = py::reinterpret_borrow<py::object>(value);
        m_image = &value.cast<CPxImage&>();
        return;
    }
    if (!py::isinstance<py::array>(value)) {
        Refuse(std::string("the ") + what + " must be a numpy array or a CPxImage, not " +
               py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>());
    }
    py::array array = py::reinterpret_borrow<py::array>(value);
    // A whole-image view made by this module is that image: no copy.
    py::handle base = array.base();
    // The first pixel, both lengths and the negative row step must all match. A crop or a flipped
    // view fails one of these tests and is copied, so an operator does not run on the full image
    // when given part of it.
    if (base && py::isinstance<CPxImage>(base)) {
        CPxImage& image = base.cast<CPxImage&>();
        if (image.CheckCreated() && array.data() == image.GetLineData(0) &&
            array.shape(0) == image.Height() && array.shape(1) == image.Width() &&
            array.strides(0) == -ssize_t(image.GetDataWidthBytes())) {
            m_keep = py::reinterpret_borrow<py::object>(base);
            m_image = &image;
            return;
        }
    }
    m_owned = ImageOfArray(array);
    m_image = m_owned.get();
}

// Gives back a new picture of 0 and 255, so callers may change it without touching the argument.
std::unique_ptr<CPxBImage> BinaryOf(const py::handle& value, const py::object& aoi) {
    ImageArg image(value, "binary picture");
    if (image->GetChannelCount() != 1 || image->GetByteCount() > 8 || !layoutOf(*image))
        Refuse("a binary picture is one channel, not " + Describe(*image));
    auto binary = std::make_unique<CPxBImage>();
    binary->Create(image->Width(), image->Height(), 0);
    const int bytes = image->GetByteCount(), w = image->Width();
    for (int y = 0; y < image->Height(); ++y) {
        const BYTE* src = image->GetLineData(y);
        BYTE* dst = binary->GetLineData(y);
        for (int x = 0; x < w; ++x) {
            BYTE any = 0;
            // All bytes of a sample are combined, which makes the test independent of sample size.
            // A 16-bit 256 consists of the bytes 0 and 1; looking at the low byte alone would call
            // it background.
            for (int b = 0; b < bytes; ++b) any |= src[x * bytes + b];
            dst[x] = any ? 255 : 0;
        }
    }
    // Without an explicit area the source's image information is copied, so an area already set on
    // a CPxImage stays in force.
    if (aoi.is_none()) {
        binary->GetImageInfo() = image->GetImageInfo();
    } else {
        ApplyAOI(*binary, aoi);
    }
    return binary;
}

namespace {

CRect rectOf(const py::handle& value) {
    py::sequence s = py::reinterpret_borrow<py::sequence>(value);
    if (s.size() != 4) Refuse("a rectangle is (x, y, width, height)");
    // Read as 64-bit numbers so that the far edges can be compared before narrowing: x =
    // 2147483000 with w = 1000 ends at 2147484000, above INT32_MAX, and is refused. Negative
    // origins are allowed, as ApplyAOI clips to the image.
    const int64_t x = s[0].cast<int64_t>(), y = s[1].cast<int64_t>();
    const int64_t w = s[2].cast<int64_t>(), h = s[3].cast<int64_t>();
    if (w <= 0 || h <= 0) Refuse("a rectangle's width and height must be positive");
    if (x < INT32_MIN || y < INT32_MIN || x + w > INT32_MAX || y + h > INT32_MAX)
        Refuse("the rectangle does not fit 32-bit coordinates");
    return CRect(int(x), int(y), int(x + w), int(y + h));
}

bool isRectangle(const py::handle& value) {
    if (!py::isinstance<py::sequence>(value) || py::isinstance<py::str>(value)) return false;
    py::sequence s = py::reinterpret_borrow<py::sequence>(value);
    // The first element tells one rectangle from a list of four: (10, 20, 30, 40) starts with a
    // number, whereas a list of rectangles starts with another sequence.
    return s.size() == 4 && !py::isinstance<py::sequence>(s[0]);
}

}  // namespace

void ApplyAOI(CPxImage& image, const py::object& aoi) {
    CPxImageInfo& info = image.GetImageInfo();
    if (aoi.is_none()) {
        info.InitAOI();
        return;
    }
    // Arrays are tested first because they also pass as sequences. An array is thus always taken
    // as a mask, and four coordinates in a numpy array are refused for their shape.
    if (py::isinstance<py::array>(aoi)) {
        py::array mask = py::reinterpret_borrow<py::array>(aoi);
        if (mask.ndim() != 2 || mask.shape(0) != image.Height() || mask.shape(1) != image.Width())
            Refuse("the area-of-interest mask must have the image's shape (" +
                   std::to_string(image.Height()) + ", " + std::to_string(image.Width()) + ")");
        const char kind = mask.dtype().kind();
        if (mask.itemsize() != 1 || (kind != 'b' && kind != 'u'))
            Refuse("the area-of-interest mask must be bool or uint8, not " + dtypeName(mask));
        std::unique_ptr<CPxImage> bytes = ImageOfArray(mask);
        CPxBImage m;
        m.Create(static_cast<const CPxImage&>(*bytes));
        if (!info.SetAOIImage(m)) Refuse("the area-of-interest mask selects no pixel");
        return;
    }
    if (isRectangle(aoi)) {
        const CRect r = rectOf(aoi), whole = image.GetRect();
        CRect clipped;
        // IntersectRect returns zero when nothing is left. In a 640 x 480 image, (600, 400, 100,
        // 100) has the corners 600, 400, 700, 500 and is clipped to 600, 400, 640, 480.
        if (!clipped.IntersectRect(&r, &whole))
            Refuse("the area-of-interest rectangle lies outside the image");
        info.SetAOIRect(clipped);
        return;
    }
    if (!py::isinstance<py::sequence>(aoi) || py::isinstance<py::str>(aoi))
        Refuse("an area of interest is a rectangle (x, y, w, h), a list of them or a mask array");
    CRgn area;
    // CombineRgn needs an existing region to write to, so the union starts as an empty one.
    // Overlapping rectangles merge in it.
    area.CreateRectRgn(0, 0, 0, 0);
    for (const py::handle item : py::reinterpret_borrow<py::sequence>(aoi)) {
        if (!isRectangle(item)) Refuse("every area-of-interest rectangle is (x, y, w, h)");
        const CRect r = rectOf(item);
        CRgn one;
        one.CreateRectRgn(r.left, r.top, r.right, r.bottom);
        area.CombineRgn(&area, &one, RGN_OR);
    }
    CRgn whole;
    // Clipping happens once, after the union, so single rectangles may lie outside as long as some
    // part of the whole list falls inside. An empty list also ends here with no rectangles and is
    // refused.
    whole.CreateRectRgn(0, 0, image.Width(), image.Height());
    area.CombineRgn(&area, &whole, RGN_AND);
    if (area.GetRectCount() == 0) Refuse("the area-of-interest rectangles lie outside the image");
    info.SetAOIRgn(&area);
}

}  // namespace pxpy
