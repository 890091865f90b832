// JPEG files through libjpeg(-turbo): 8-bit grey and colour (YCbCr or RGB), decoded straight into
// the image's rows in blue-green-red order; CMYK and 12-bit files are refused by name. A file
// that ends early (libjpeg's "premature end" warning, which it would otherwise fill with grey)
// is reported as truncated.
//
// libjpeg reports errors through error_exit, which longjmps back to the setjmp of the guarded
// functions; the results live in the callers' frames, and the write callback leaves its catch
// block before raising the error.
#include "pxvision/image/PxImageFileCodecs.h"

#ifdef PXV_HAVE_JPEG

#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <memory>
#include <cstring>

#include "pxvision/platform/PxFile.h"

namespace px {
namespace detail {

namespace {

// Shared by the callbacks and the guarded functions. libjpeg knows only the manager, and the
// callbacks cast cinfo->err back to the whole state, so manager must stay the first member.
struct ErrorState {
    jpeg_error_mgr manager;  // first: libjpeg's pointer to it is a pointer to this state
    jmp_buf jump;
    bool truncated;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit never returns. The text is formatted before the jump, while
// cinfo still holds the error's code and parameters.
void onErrorExit(j_common_ptr cinfo) {
    ErrorState* e = reinterpret_cast<ErrorState*>(cinfo->err);
    if (e->message[0] == 0) (*cinfo->err->format_message)(cinfo, e->message);
    longjmp(e->jump, 1);
}

// Replaces the default handler, which prints to stderr. Negative levels are warnings; of these
// only the premature end is recorded, and decoding goes on, so DecodeJpeg must look at the flag
// even after a normal finish.
void onMessage(j_common_ptr cinfo, int level) {
    ErrorState* e = reinterpret_cast<ErrorState*>(cinfo->err);
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) e->truncated = true;
}

// jpeg_std_error fills in the whole manager, so the two overrides have to come after it.
void initErrors(ErrorState& e) {
    jpeg_std_error(&e.manager);
    e.manager.error_exit = onErrorExit;
    e.manager.emit_message = onMessage;
    e.truncated = false;
    e.message[0] = 0;
}

ImageFileResult jpegFailure(ImageFileError e, const std::string& message) {
    return FileFailure(e, ImageFormat::kJpeg, message);
}

// Between the guard's setjmp and the end of decoding; the gates' result in r.
void decode(jpeg_decompress_struct& cinfo, const uint8_t* data, size_t size, CPxImage& image,
            ImageFileResult& r) {
    // libjpeg reads from data in place, so the buffer must stay alive until decoding ends.
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        r = jpegFailure(ImageFileError::kUnsupported, "CMYK JPEG files are not supported");
        return;
    }
    const bool grey = cinfo.num_components == 1;
    // Set after jpeg_read_header, which fills in a default output space, and before
    // jpeg_start_decompress, which acts on it. JCS_EXT_BGR is a libjpeg-turbo extension that
    // delivers the image's byte order without a swap per row.
    cinfo.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    // The size gate runs before jpeg_start_decompress, so a refused size costs neither pixel
    // memory nor libjpeg's decoding buffers.
    r = CreateChecked(image, grey ? PXCM_GRAY8 : PXCM_RGB24, cinfo.image_width,
                      cinfo.image_height, ImageFormat::kJpeg);
    if (!r) return;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = image.GetLineData(int(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    // Unit 1 is dots per inch, unit 2 dots per centimetre; other units give only an aspect ratio,
    // so the resolution is left alone. 300 dpi becomes 300 / 0.0254 + 0.5, cut to 11811 pixels per
    // metre; 118 per centimetre becomes 11800.
    if (cinfo.density_unit == 1 || cinfo.density_unit == 2) {
        const double perMetre = cinfo.density_unit == 1 ? 1 / 0.0254 : 100.0;
        image.GetBIH()->biXPelsPerMeter = LONG(cinfo.X_density * perMetre + 0.5);
        image.GetBIH()->biYPelsPerMeter = LONG(cinfo.Y_density * perMetre + 0.5);
    }
}

// The setjmp frame must still be active when libjpeg jumps, so all decoding runs beneath it. It
// has only pointer parameters and no changing locals, whose values would be indeterminate after
// the jump. On 1, *r may still hold the success of CreateChecked, and the caller must overwrite
// it.
int guardedDecode(jpeg_decompress_struct* cinfo, ErrorState* e, const uint8_t* data, size_t size,
                  CPxImage* image, ImageFileResult* r) {
    if (setjmp(e->jump)) return 1;
    decode(*cinfo, data, size, *image, *r);
    return 0;
}

// The destination: a buffer emptied into the file.
struct FileDestination {
    jpeg_destination_mgr manager;  // first, as above
    CFile* file;
    JOCTET buffer[1 << 16];
    char reason[200];
};

// Called by jpeg_start_compress, and again by emptyDestination to rewind the buffer after each
// flush.
void initDestination(j_compress_ptr cinfo) {
    FileDestination* d = reinterpret_cast<FileDestination*>(cinfo->dest);
    d->manager.next_output_byte = d->buffer;
    d->manager.free_in_buffer = sizeof d->buffer;
}

// Reports failure by its return value instead of jumping, because a longjmp out of the catch block
// would skip the cleanup of the caught exception. The text is kept in reason, since e is gone once
// the block ends.
bool flushDestination(j_compress_ptr cinfo, size_t n) {
    FileDestination* d = reinterpret_cast<FileDestination*>(cinfo->dest);
    try {
        d->file->Write(d->buffer, static_cast<UINT>(n));
        return true;
    } catch (const CFileException& e) {
        std::snprintf(d->reason, sizeof d->reason, "%s",
                      e.m_lOsError > 0 ? std::strerror(int(e.m_lOsError)) : e.what());
        return false;
    }
}

void raiseWriteError(j_compress_ptr cinfo) {
    ErrorState* e = reinterpret_cast<ErrorState*>(cinfo->err);
    FileDestination* d = reinterpret_cast<FileDestination*>(cinfo->dest);
    std::snprintf(e->message, sizeof e->message, "%s", d->reason);
    longjmp(e->jump, 1);  // outside the catch block of flushDestination
}

// libjpeg calls this when the buffer is full and expects all of it to be written, whatever
// free_in_buffer says. TRUE means the output was taken and compression can continue.
boolean emptyDestination(j_compress_ptr cinfo) {
    if (!flushDestination(cinfo, sizeof reinterpret_cast<FileDestination*>(cinfo->dest)->buffer))
        raiseWriteError(cinfo);
    initDestination(cinfo);
    return TRUE;
}

// Called by jpeg_finish_compress to write the part-filled buffer: with 60000 bytes free, 65536 -
// 60000 = 5536 bytes go out. Without it the end of the file would be lost.
void termDestination(j_compress_ptr cinfo) {
    FileDestination* d = reinterpret_cast<FileDestination*>(cinfo->dest);
    if (!flushDestination(cinfo, sizeof d->buffer - d->manager.free_in_buffer)) raiseWriteError(cinfo);
}

void encode(jpeg_compress_struct& cinfo, const CPxImage& image) {
    const bool grey = image.GetColorModel() == PXCM_GRAY8;
    cinfo.image_width = JDIMENSION(image.Width());
    cinfo.image_height = JDIMENSION(image.Height());
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    // Needs in_color_space to be set already, as it picks the file's colour space from it. It also
    // resets the density and quality settings, so those follow.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    const BITMAPINFOHEADER* h = image.GetBIH();
    const long xdpi = PelsPerMeterToDPI(h->biXPelsPerMeter), ydpi = PelsPerMeterToDPI(h->biYPelsPerMeter);
    // JFIF stores densities in 16 bits, hence the upper bound. If either axis is unset or out of
    // range, both are left at the library's default of no unit.
    if (xdpi > 0 && ydpi > 0 && xdpi <= 65535 && ydpi <= 65535) {
        cinfo.density_unit = 1;
        cinfo.X_density = UINT16(xdpi);
        cinfo.Y_density = UINT16(ydpi);
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // The cast is needed because libjpeg's row type is not const; the compressor only reads
        // the samples.
        JSAMPROW row = const_cast<JSAMPROW>(image.GetLineData(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
}

int guardedEncode(jpeg_compress_struct* cinfo, ErrorState* e, const CPxImage* image) {
    if (setjmp(e->jump)) return 1;
    encode(*cinfo, *image);
    return 0;
}

}  // namespace

// Must accept exactly the models encode can describe: it treats anything but PXCM_GRAY8 as three
// 8-bit samples per pixel.
ImageFileResult JpegHolds(PXT_ColorModel model) {
    if (model == PXCM_GRAY8 || model == PXCM_RGB24) return FileSuccess(ImageFormat::kJpeg);
    return jpegFailure(ImageFileError::kCannotHold,
                       std::string("JPEG holds 8-bit grey and RGB images, not ") +
                           ColorModelName(model) + "; convert --to gray8 or rgb24 first");
}

ImageFileResult DecodeJpeg(CPxImage& image, const uint8_t* data, size_t size) {
    jpeg_decompress_struct cinfo;
    ErrorState errors;
    initErrors(errors);
    cinfo.err = &errors.manager;
    jpeg_create_decompress(&cinfo);
    ImageFileResult r;
    // After a jump, a premature end seen earlier takes precedence: the error that followed is
    // reported as truncation, not corruption.
    if (guardedDecode(&cinfo, &errors, data, size, &image, &r) != 0)
        r = jpegFailure(errors.truncated ? ImageFileError::kTruncated : ImageFileError::kCorrupt,
                        std::string(errors.truncated ? "truncated" : "corrupt") +
                            " JPEG file: " + errors.message);
    else if (r && errors.truncated)
        r = jpegFailure(ImageFileError::kTruncated, "truncated JPEG file: it ends before its image data does");
    jpeg_destroy_decompress(&cinfo);
    return r;
}

ImageFileResult EncodeJpeg(const CPxImage& image, CFile& file) {
    ImageFileResult r = JpegHolds(image.GetColorModel());
    if (!r) return r;
    jpeg_compress_struct cinfo;
    ErrorState errors;
    initErrors(errors);
    cinfo.err = &errors.manager;
    jpeg_create_compress(&cinfo);
    // Held on the heap for its 64 KiB buffer, and owned by this frame, which longjmp does not
    // unwind, so it is freed normally on success and failure alike.
    std::unique_ptr<FileDestination> dest(new FileDestination());
    dest->file = &file;
    dest->manager.init_destination = initDestination;
    dest->manager.empty_output_buffer = emptyDestination;
    dest->manager.term_destination = termDestination;
    cinfo.dest = &dest->manager;
    if (guardedEncode(&cinfo, &errors, &image) != 0)
        r = jpegFailure(ImageFileError::kCannotWrite, errors.message);
    jpeg_destroy_compress(&cinfo);
    return r;
}

}  // namespace detail
}  // namespace px

#else  // no libjpeg in this build

namespace px {
namespace detail {

// The model is ignored; the decode and encode stubs below pass PXCM_NONE just to obtain this same
// kNotBuilt result.
ImageFileResult JpegHolds(PXT_ColorModel) {
    return FileFailure(ImageFileError::kNotBuilt, ImageFormat::kJpeg, "this build has no JPEG support");
}
ImageFileResult DecodeJpeg(CPxImage&, const uint8_t*, size_t) { return JpegHolds(PXCM_NONE); }
ImageFileResult EncodeJpeg(const CPxImage&, CFile&) { return JpegHolds(PXCM_NONE); }

}  // namespace detail
}  // namespace px

#endif
