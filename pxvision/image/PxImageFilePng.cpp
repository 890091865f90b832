// PNG files through libpng (the classic interface: the simplified one converts 16-bit samples
// to linear light, which would change the values).
//
// libpng reports errors by longjmp back to the setjmp in each function; no C++ object with a
// destructor is created between setjmp and the libpng calls that may jump, and the image being
// filled belongs to the caller, who discards it on failure. A write error of the file layer
// (an exception) is caught in the write callback and turned into a libpng error.
#include "pxvision/image/PxImageFileCodecs.h"

#ifdef PXV_HAVE_PNG

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "pxvision/platform/PxFile.h"

namespace px {
namespace detail {

namespace {

struct PngReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
    bool truncated;
    char message[200];
};

void readBytes(png_structp png, png_bytep out, png_size_t n) {
    PngReader* r = static_cast<PngReader*>(png_get_io_ptr(png));
    if (n > r->size - r->pos) {
        r->truncated = true;
        png_error(png, "truncated");
    }
    std::memcpy(out, r->data + r->pos, n);
    r->pos += n;
}

void onError(png_structp png, png_const_charp msg) {
    char* buffer = static_cast<char*>(png_get_error_ptr(png));
    std::snprintf(buffer, 200, "%s", msg);
    png_longjmp(png, 1);
}
void onWarning(png_structp, png_const_charp) {}

// The model and the libpng transformations for the file's colour type and depth.
PXT_ColorModel chooseModel(png_structp png, png_infop info, bool& indexed) {
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    indexed = false;
    if (depth == 16) png_set_swap(png);  // samples little-endian, as the image holds them
    if (type & PNG_COLOR_MASK_COLOR) png_set_bgr(png);
    switch (type) {
        case PNG_COLOR_TYPE_GRAY:
            if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
            return depth == 16 ? PXCM_GRAY16 : PXCM_GRAY8;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            png_set_gray_to_rgb(png);
            return depth == 16 ? PXCM_RGBA64 : PXCM_RGBA32;
        case PNG_COLOR_TYPE_RGB: return depth == 16 ? PXCM_RGB48 : PXCM_RGB24;
        case PNG_COLOR_TYPE_RGB_ALPHA: return depth == 16 ? PXCM_RGBA64 : PXCM_RGBA32;
        default: break;  // palette
    }
    if (depth < 8) png_set_packing(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_palette_to_rgb(png);
        png_set_tRNS_to_alpha(png);
        png_set_bgr(png);
        return PXCM_RGBA32;
    }
    // Indices with the palette; the entry expands them to grey or colour afterwards.
    indexed = true;
    return PXCM_GRAY8;
}

void copyPalette(png_structp png, png_infop info, CPxImage& image) {
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    RGBQUAD* pal = image.GetPalette();
    std::memset(pal, 0, 256 * sizeof(RGBQUAD));
    for (int i = 0; i < count && i < 256; ++i) {
        pal[i].rgbRed = colours[i].red;
        pal[i].rgbGreen = colours[i].green;
        pal[i].rgbBlue = colours[i].blue;
    }
    image.CheckColorModel();
}

// The body of DecodePng after setjmp; the gates' result in r.
void decode(png_structp png, png_infop info, CPxImage& image, ImageFileResult& r) {
    png_read_info(png, info);
    bool indexed = false;
    const PXT_ColorModel model = chooseModel(png, info, indexed);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    r = CreateChecked(image, model, png_get_image_width(png, info),
                      png_get_image_height(png, info), ImageFormat::kPng);
    if (!r) return;
    if (png_get_rowbytes(png, info) > image.GetDataWidthBytes()) {
        r = FileFailure(ImageFileError::kCorrupt, ImageFormat::kPng, "unexpected PNG row size");
        return;
    }
    if (indexed) copyPalette(png, info, image);
    png_uint_32 xppm = 0, yppm = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &xppm, &yppm, &unit) && unit == PNG_RESOLUTION_METER &&
        xppm <= INT32_MAX && yppm <= INT32_MAX) {
        image.GetBIH()->biXPelsPerMeter = LONG(xppm);
        image.GetBIH()->biYPelsPerMeter = LONG(yppm);
    }
    png_read_image(png, image.Get2DData());
    png_read_end(png, nullptr);
}

struct PngWriter {
    CFile* file;
    char message[200];
};

void writeBytes(png_structp png, png_bytep data, png_size_t n) {
    PngWriter* w = static_cast<PngWriter*>(png_get_io_ptr(png));
    char reason[200] = {0};  // copied into the writer's message by onError
    try {
        w->file->Write(data, static_cast<UINT>(n));
        return;
    } catch (const CFileException& e) {
        std::snprintf(reason, sizeof reason, "%s",
                      e.m_lOsError > 0 ? std::strerror(int(e.m_lOsError)) : e.what());
    }
    png_error(png, reason);  // outside the handler: longjmp must not leave a catch block
}
void flushBytes(png_structp) {}

struct PngLayout {
    int type, depth, significant;
};

bool layoutOf(PXT_ColorModel m, PngLayout& l) {
    switch (m) {
        case PXCM_GRAY8: l = {PNG_COLOR_TYPE_GRAY, 8, 8}; return true;
        case PXCM_INDEX8: l = {PNG_COLOR_TYPE_PALETTE, 8, 8}; return true;
        case PXCM_GRAY10: l = {PNG_COLOR_TYPE_GRAY, 16, 10}; return true;
        case PXCM_GRAY12: l = {PNG_COLOR_TYPE_GRAY, 16, 12}; return true;
        case PXCM_GRAY16: l = {PNG_COLOR_TYPE_GRAY, 16, 16}; return true;
        case PXCM_RGB24: l = {PNG_COLOR_TYPE_RGB, 8, 8}; return true;
        case PXCM_RGBA32: l = {PNG_COLOR_TYPE_RGB_ALPHA, 8, 8}; return true;
        case PXCM_RGB48: l = {PNG_COLOR_TYPE_RGB, 16, 16}; return true;
        case PXCM_RGBA64: l = {PNG_COLOR_TYPE_RGB_ALPHA, 16, 16}; return true;
        default: return false;
    }
}

void encode(png_structp png, png_infop info, const CPxImage& image, const PngLayout& l) {
    png_set_IHDR(png, info, image.Width(), image.Height(), l.depth, l.type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (l.type == PNG_COLOR_TYPE_PALETTE) {
        png_color colours[256];
        for (int i = 0; i < 256; ++i) {
            colours[i].red = image.GetPalette()[i].rgbRed;
            colours[i].green = image.GetPalette()[i].rgbGreen;
            colours[i].blue = image.GetPalette()[i].rgbBlue;
        }
        png_set_PLTE(png, info, colours, 256);
    }
    if (l.significant != l.depth) {
        png_color_8 bits{};
        bits.gray = static_cast<png_byte>(l.significant);
        png_set_sBIT(png, info, &bits);
    }
    const BITMAPINFOHEADER* h = image.GetBIH();
    if (h->biXPelsPerMeter > 0 && h->biYPelsPerMeter > 0)
        png_set_pHYs(png, info, h->biXPelsPerMeter, h->biYPelsPerMeter, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    if (l.depth == 16) png_set_swap(png);
    if (l.type & PNG_COLOR_MASK_COLOR) png_set_bgr(png);
    png_write_image(png, const_cast<png_bytepp>(image.Get2DData()));
    png_write_end(png, info);
}

// The setjmp frames: 0 when libpng finished, 1 after a libpng error. The results live in the
// callers' frames, never in a frame that longjmp returns to.
int guardedDecode(png_structp png, png_infop info, PngReader* reader, CPxImage* image,
                  ImageFileResult* r) {
    if (setjmp(png_jmpbuf(png))) return 1;
    png_set_read_fn(png, reader, readBytes);
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);  // the size gate is CreateChecked
    png_set_chunk_malloc_max(png, 64u << 20);
    decode(png, info, *image, *r);
    return 0;
}

int guardedEncode(png_structp png, png_infop info, PngWriter* writer, const CPxImage* image,
                  const PngLayout* layout) {
    if (setjmp(png_jmpbuf(png))) return 1;
    png_set_write_fn(png, writer, writeBytes, flushBytes);
    encode(png, info, *image, *layout);
    return 0;
}

}  // namespace

ImageFileResult PngHolds(PXT_ColorModel model) {
    PngLayout l;
    if (layoutOf(model, l)) return FileSuccess(ImageFormat::kPng);
    return FileFailure(ImageFileError::kCannotHold, ImageFormat::kPng,
                       std::string("PNG holds grey, RGB, RGBA and palette images, not ") +
                           ColorModelName(model) + "; write a .bmp or convert first");
}

ImageFileResult DecodePng(CPxImage& image, const uint8_t* data, size_t size) {
    PngReader reader{data, size, 0, false, {0}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, reader.message, onError, onWarning);
    if (!png) return FileFailure(ImageFileError::kNoMemory, ImageFormat::kPng, "not enough memory");
    png_infop info = png_create_info_struct(png);
    ImageFileResult r = FileFailure(ImageFileError::kNoMemory, ImageFormat::kPng, "not enough memory");
    if (info && guardedDecode(png, info, &reader, &image, &r) != 0) {
        if (reader.truncated)
            r = FileFailure(ImageFileError::kTruncated, ImageFormat::kPng,
                            "truncated PNG file: it ends before its image data does");
        else
            r = FileFailure(ImageFileError::kCorrupt, ImageFormat::kPng,
                            std::string("corrupt PNG file: ") + reader.message);
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return r;
}

ImageFileResult EncodePng(const CPxImage& image, CFile& file) {
    PngLayout layout;
    if (!layoutOf(image.GetColorModel(), layout)) return PngHolds(image.GetColorModel());
    PngWriter writer{&file, {0}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, writer.message, onError, onWarning);
    if (!png) return FileFailure(ImageFileError::kNoMemory, ImageFormat::kPng, "not enough memory");
    png_infop info = png_create_info_struct(png);
    ImageFileResult r = FileFailure(ImageFileError::kNoMemory, ImageFormat::kPng, "not enough memory");
    if (info) {
        r = guardedEncode(png, info, &writer, &image, &layout) == 0
                ? FileSuccess(ImageFormat::kPng)
                : FileFailure(ImageFileError::kCannotWrite, ImageFormat::kPng, writer.message);
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return r;
}

}  // namespace detail
}  // namespace px

#else  // no libpng in this build

namespace px {
namespace detail {

ImageFileResult PngHolds(PXT_ColorModel) {
    return FileFailure(ImageFileError::kNotBuilt, ImageFormat::kPng, "this build has no PNG support");
}
ImageFileResult DecodePng(CPxImage&, const uint8_t*, size_t) { return PngHolds(PXCM_NONE); }
ImageFileResult EncodePng(const CPxImage&, CFile&) { return PngHolds(PXCM_NONE); }

}  // namespace detail
}  // namespace px

#endif
