// TIFF files through libtiff, read from and written to memory through client procedures.
//
// Reading: the first image of the file, in strips (uncompressed, LZW, deflate, PackBits, CCITT
// fax and the other codecs libtiff has), chunky samples of 8 or 16 bits: grey (min-is-black or
// min-is-white; also 1, 2 and 4 bits, scaled to 0..255), grey with alpha, RGB, RGBA, and
// palettes of up to 8 bits. Tiled files, separate colour
// planes, floating-point samples and other photometric interpretations are refused by name.
// Messages of libtiff go to the result through the per-file handler (never to standard error).
// Writing: deflate with horizontal differencing, one strip per 64 KiB or so.
#include "pxvision/image/PxImageFileCodecs.h"

#ifdef PXV_HAVE_TIFF

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pxvision/platform/PxFile.h"

namespace px {
namespace detail {

namespace {

// The file in memory: a read-only view, or a growing buffer for writing.
struct MemoryTiff {
    // Reading uses data, which stays the caller's memory; writing uses out instead. A non-null out
    // is what tells the procedures below which of the two is in use.
    const uint8_t* data = nullptr;
    std::vector<uint8_t>* out = nullptr;
    // For writing, size is the furthest byte written so far. pos may lie beyond size after a seek.
    uint64_t size = 0, pos = 0;
    std::string message;
};

tmsize_t readProc(thandle_t h, void* buf, tmsize_t n) {
    MemoryTiff* m = static_cast<MemoryTiff*>(h);
    const uint8_t* base = m->out ? m->out->data() : m->data;
    // A read at or past the end gives 0 bytes, and one that crosses the end is shortened: with
    // size 100, pos 90 and n 20, 10 bytes are copied. libtiff sees the short count and reports the
    // read error itself.
    if (n < 0 || m->pos >= m->size) return 0;
    const uint64_t got = std::min<uint64_t>(uint64_t(n), m->size - m->pos);
    std::memcpy(buf, base + m->pos, size_t(got));
    m->pos += got;
    return tmsize_t(got);
}

tmsize_t writeProc(thandle_t h, void* buf, tmsize_t n) {
    MemoryTiff* m = static_cast<MemoryTiff*>(h);
    if (!m->out || n < 0) return -1;
    // libtiff is C code, so a failed allocation is turned into a failed write here instead of
    // passing through its frames as an exception.
    try {
        // After a seek past the end, resize fills the gap with zeros. Writing inside the existing
        // bytes, as when libtiff goes back to patch an offset, leaves the length alone.
        if (m->pos + uint64_t(n) > m->out->size()) m->out->resize(size_t(m->pos + n));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    std::memcpy(m->out->data() + m->pos, buf, size_t(n));
    m->pos += uint64_t(n);
    if (m->pos > m->size) m->size = m->pos;
    return n;
}

toff_t seekProc(thandle_t h, toff_t off, int whence) {
    MemoryTiff* m = static_cast<MemoryTiff*>(h);
    // off is unsigned, so a negative relative offset arrives wrapped, and the 64-bit addition
    // wraps it back: pos 100 with off equal to -20 gives 80. The position is not limited to size;
    // readProc and writeProc deal with one beyond it.
    const uint64_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
    m->pos = base + off;
    return m->pos;
}
// Nothing to release: the bytes belong to whoever filled in the MemoryTiff.
int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t h) { return static_cast<MemoryTiff*>(h)->size; }
// Returning 0 declines mapping, so libtiff fetches the data through readProc.
int mapProc(thandle_t, void**, toff_t*) { return 0; }
void unmapProc(thandle_t, void*, toff_t) {}

// Keeps only the first message, cut to 255 characters, because later ones tend to be consequences
// of it. The non-zero return tells libtiff that the message is handled, so its global handler is
// not called.
int onError(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
    MemoryTiff* m = static_cast<MemoryTiff*>(user);
    if (m->message.empty()) {
        char text[256];
        std::vsnprintf(text, sizeof text, fmt, ap);
        m->message = text;
        if (m->message.rfind("memory: ", 0) == 0) m->message.erase(0, 8);  // the client name
    }
    return 1;
}
int onWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The returned handle keeps the address of m for its I/O and its messages, so m must stay in place
// until TIFFClose. Null means that the options could not be allocated or the open failed; in the
// latter case m.message may hold the reason.
TIFF* openMemory(MemoryTiff& m, const char* mode) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, onError, &m);
    TIFFOpenOptionsSetWarningHandlerExtR(options, onWarning, &m);
    // Limits one allocation inside libtiff to 1 GiB, so that a damaged header cannot make it ask
    // for an arbitrary amount.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(1) << 30);
    TIFF* tif = TIFFClientOpenExt("memory", mode, &m, readProc, writeProc, seekProc, closeProc,
                                  sizeProc, mapProc, unmapProc, options);
    // The options are needed only during the open call; libtiff has taken over their values by
    // then.
    TIFFOpenOptionsFree(options);
    return tif;
}

ImageFileResult tiffFailure(ImageFileError e, const std::string& message) {
    return FileFailure(e, ImageFormat::kTiff, message);
}

// What the first directory holds.
struct TiffLayout {
    uint32_t width = 0, height = 0;
    uint16_t bits = 1, samples = 1, photometric = 0, planar = PLANARCONFIG_CONTIG,
             sampleFormat = SAMPLEFORMAT_UINT;
    PXT_ColorModel model = PXCM_NONE;
};

// Checks the layout and picks the image model that storeRow will fill. A success therefore
// promises storeRow one of the combinations it can convert; a new case here needs its counterpart
// there.
ImageFileResult readLayout(TIFF* tif, TiffLayout& l) {
    // A missing width or height leaves the 0 from TiffLayout, which then goes to CreateChecked
    // like any other size.
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &l.sampleFormat);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric))
        return tiffFailure(ImageFileError::kCorrupt, "TIFF without a photometric interpretation");
    if (TIFFIsTiled(tif)) return tiffFailure(ImageFileError::kUnsupported, "tiled TIFF files are not supported");
    // With one sample per pixel, separate and chunky storage are the same, so the planar tag
    // matters only above one sample.
    if (l.planar != PLANARCONFIG_CONTIG && l.samples > 1)
        return tiffFailure(ImageFileError::kUnsupported,
                           "TIFF files with separate colour planes are not supported");
    if (l.sampleFormat != SAMPLEFORMAT_UINT)
        return tiffFailure(ImageFileError::kUnsupported,
                           "TIFF files with signed or floating-point samples are not supported");
    const bool wide = l.bits == 16;
    const bool grey = l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE;
    const bool packed = l.bits == 1 || l.bits == 2 || l.bits == 4;
    // The packed depths must be tested before the 8-or-16 check below, which would refuse them. A
    // 16-bit palette passes that check and is refused by the last branch.
    if (l.photometric == PHOTOMETRIC_PALETTE && l.samples == 1 && (packed || l.bits == 8))
        l.model = PXCM_GRAY8;  // indices with the colour map
    else if (grey && l.samples == 1 && packed)
        l.model = PXCM_GRAY8;  // bilevel and 2- or 4-bit grey, scaled to 0..255
    else if (l.bits != 8 && l.bits != 16)
        return tiffFailure(ImageFileError::kUnsupported,
                           std::to_string(l.bits) + "-bit TIFF samples are not supported");
    else if (grey && l.samples == 1)
        l.model = wide ? PXCM_GRAY16 : PXCM_GRAY8;
    else if (grey && l.samples == 2)
        l.model = wide ? PXCM_RGBA64 : PXCM_RGBA32;
    else if (l.photometric == PHOTOMETRIC_RGB && (l.samples == 3 || l.samples == 4))
        l.model = l.samples == 3 ? (wide ? PXCM_RGB48 : PXCM_RGB24) : (wide ? PXCM_RGBA64 : PXCM_RGBA32);
    else
        return tiffFailure(ImageFileError::kUnsupported,
                           "TIFF photometric interpretation " + std::to_string(l.photometric) +
                               " with " + std::to_string(l.samples) + " samples is not supported");
    return FileSuccess(ImageFormat::kTiff);
}

// Colour map entries have 16 bits, of which the high byte is kept: 0x8000 becomes 128. Only 1 <<
// bits entries are read, 16 for a 4-bit file; the rest of the palette, or all of it if the file
// has no map, stays black. The three arrays belong to libtiff and are not freed here.
void copyColourMap(TIFF* tif, const TiffLayout& l, CPxImage& image) {
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    RGBQUAD* pal = image.GetPalette();
    std::memset(pal, 0, 256 * sizeof(RGBQUAD));
    if (TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue)) {
        for (int i = 0; i < (1 << l.bits); ++i) {
            pal[i].rgbRed = BYTE(red[i] >> 8);
            pal[i].rgbGreen = BYTE(green[i] >> 8);
            pal[i].rgbBlue = BYTE(blue[i] >> 8);
        }
    }
    image.CheckColorModel();
}

// One decoded scanline into image row y: samples reordered into the image's layout.
void storeRow(const TiffLayout& l, const uint8_t* src, BYTE* dst, int width) {
    const int sampleBytes = l.bits == 16 ? 2 : 1;
    // An 8-bit palette comes this way too: perByte is 1 and the shift 0, so the indices are copied
    // unchanged.
    if (l.photometric == PHOTOMETRIC_PALETTE || l.bits < 8) {
        // The first pixel sits in the highest bits. For 2 bits and x = 5 the byte is src[1] and
        // the shift 8 - 2 * 2 = 4; a byte 0x60 gives the value 2.
        const int perByte = 8 / l.bits, mask = (1 << l.bits) - 1;
        // Grey is stretched so that the largest value becomes 255: the factor is 255, 85 or 17 for
        // 1, 2 or 4 bits. The 2-bit value 2 becomes 170, or 85 after the flip for min-is-white.
        // Palette indices must not be scaled.
        const int scale = l.photometric == PHOTOMETRIC_PALETTE ? 1 : 255 / mask;
        const BYTE flip = l.photometric == PHOTOMETRIC_MINISWHITE ? 255 : 0;
        for (int x = 0; x < width; ++x)
            dst[x] = BYTE(((src[x / perByte] >> (8 - l.bits * (1 + x % perByte))) & mask) * scale ^ flip);
        return;
    }
    if (l.samples == 2) {  // grey and alpha -> grey in each colour, then alpha
        // Colours 0 to 2 take source sample 0 and the fourth takes sample 1: grey 40 with alpha
        // 200 becomes 40, 40, 40, 200.
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                std::memcpy(dst + (4 * x + c) * sampleBytes, src + (2 * x + (c == 3)) * sampleBytes,
                            sampleBytes);
    } else {
        std::memcpy(dst, src, size_t(width) * l.samples * sampleBytes);
        // The file has red first, the image blue first.
        if (l.samples >= 3) SwapRedBlue(dst, width, l.samples, sampleBytes);
    }
    if (l.photometric == PHOTOMETRIC_MINISWHITE) {
        // Inverting every byte inverts a sample of either width: 40 becomes 215, and 0x1234
        // becomes 0xEDCB. Grey with alpha has already grown to four samples, so the count uses 4,
        // and each fourth sample, the alpha, is skipped.
        const size_t n = size_t(width) * (l.samples == 2 ? 4 : 1) * sampleBytes;
        for (size_t i = 0; i < n; ++i)
            if (l.samples != 2 || (i / sampleBytes) % 4 != 3) dst[i] = BYTE(~dst[i]);
    }
}

// Works on an open handle and leaves closing it to the caller, on failure too. If a row fails,
// image has already been created and holds the rows decoded before it.
ImageFileResult decodeOpen(TIFF* tif, MemoryTiff& m, CPxImage& image) {
    TiffLayout l;
    ImageFileResult r = readLayout(tif, l);
    if (!r) return r;
    r = CreateChecked(image, l.model, l.width, l.height, ImageFormat::kTiff);
    if (!r) return r;
    if (l.photometric == PHOTOMETRIC_PALETTE) copyColourMap(tif, l, image);
    // Bytes that storeRow reads from one line, rounded up: 10 pixels of 2 bits take 20 bits, so 3
    // bytes. The product is formed in 64 bits so that a large width cannot wrap.
    const uint64_t need = (uint64_t(l.width) * l.samples * l.bits + 7) / 8;
    const tmsize_t lineSize = TIFFScanlineSize(tif);
    // storeRow does no bounds check on its source, so a line buffer shorter than need would be
    // read past its end.
    if (lineSize <= 0 || uint64_t(lineSize) < need)
        return tiffFailure(ImageFileError::kCorrupt, "inconsistent TIFF row size");
    std::vector<uint8_t> line(static_cast<size_t>(lineSize));
    // Rows are read in ascending order because compressed strips can be decoded only from their
    // start onwards.
    for (uint32_t y = 0; y < l.height; ++y) {
        if (TIFFReadScanline(tif, line.data(), y, 0) < 0) {
            // libtiff gives no error code, so truncation is recognised by the wording of its first
            // message. Any other wording counts as corrupt.
            const bool shortFile = m.message.find("Read error") != std::string::npos ||
                                   m.message.find("past end") != std::string::npos;
            return tiffFailure(shortFile ? ImageFileError::kTruncated : ImageFileError::kCorrupt,
                               std::string(shortFile ? "truncated" : "corrupt") + " TIFF file: " +
                                   m.message);
        }
        storeRow(l, line.data(), image.GetLineData(int(y)), int(l.width));
    }
    float xres = 0, yres = 0;
    uint16_t unit = RESUNIT_INCH;
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres) && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres)) {
        TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
        // Converts to pixels per metre: 300 per inch becomes 11811. A file without an absolute
        // unit gives 0 and leaves the image's resolution as it was.
        const double perMetre = unit == RESUNIT_CENTIMETER ? 100.0 : unit == RESUNIT_INCH ? 1 / 0.0254 : 0;
        // The upper limit keeps the result within LONG: below 1e6 per centimetre gives less than
        // 1e8 per metre.
        if (perMetre > 0 && xres > 0 && yres > 0 && xres < 1e6 && yres < 1e6) {
            image.GetBIH()->biXPelsPerMeter = LONG(xres * perMetre + 0.5);
            image.GetBIH()->biYPelsPerMeter = LONG(yres * perMetre + 0.5);
        }
    }
    return r;
}

struct TiffTarget {
    uint16_t samples, bits, photometric;
    bool alpha;
};

// The single list of models that can be written, used by both TiffHolds and EncodeTiff so that
// they agree. On false, t is not set.
bool targetOf(PXT_ColorModel model, TiffTarget& t) {
    switch (model) {
        case PXCM_GRAY8: t = {1, 8, PHOTOMETRIC_MINISBLACK, false}; return true;
        case PXCM_GRAY16: t = {1, 16, PHOTOMETRIC_MINISBLACK, false}; return true;
        case PXCM_RGB24: t = {3, 8, PHOTOMETRIC_RGB, false}; return true;
        case PXCM_RGBA32: t = {4, 8, PHOTOMETRIC_RGB, true}; return true;
        case PXCM_RGB48: t = {3, 16, PHOTOMETRIC_RGB, false}; return true;
        case PXCM_RGBA64: t = {4, 16, PHOTOMETRIC_RGB, true}; return true;
        default: return false;
    }
}

// All tags are set before the first scanline, since libtiff fixes the layout once writing starts.
// False means that a row or the final flush failed.
bool encodeOpen(TIFF* tif, const CPxImage& image, const TiffTarget& t) {
    const int w = image.Width(), h = image.Height();
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, t.samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, t.bits);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, t.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    // The predictor tag belongs to the deflate codec and is known to libtiff only after the
    // compression has been set.
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    // Declares the fourth sample as alpha that is not multiplied into the colours; without the tag
    // its meaning would be left open.
    if (t.alpha) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    const BITMAPINFOHEADER* bih = image.GetBIH();
    if (bih->biXPelsPerMeter > 0 && bih->biYPelsPerMeter > 0) {
        // Pixels per metre divided by 100 are pixels per centimetre: 11811 is written as 118.11.
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(bih->biXPelsPerMeter / 100.0));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(bih->biYPelsPerMeter / 100.0));
    }
    const size_t rowBytes = size_t(w) * t.samples * (t.bits / 8);
    // An RGB row of 1000 pixels has 3000 bytes, giving 21 rows per strip. A row above 65536 bytes
    // gives 0, for which libtiff chooses its own default.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, uint32_t((1 << 16) / rowBytes)));
    std::vector<uint8_t> row(rowBytes);
    for (int y = 0; y < h; ++y) {
        // The row is copied because the image is const and the colour swap works in place.
        std::memcpy(row.data(), image.GetLineData(y), rowBytes);
        if (t.samples >= 3) SwapRedBlue(row.data(), w, t.samples, t.bits / 8);
        if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) < 0) return false;
    }
    return TIFFFlush(tif) != 0;
}

// Whether a classic TIFF's first directory (its entry count, entries and next offset) runs past
// the end of the data: the file was cut. BigTIFF is not looked at.
bool directoryCut(const uint8_t* d, size_t n) {
    if (n < 8) return true;
    // 43 is the BigTIFF version number; it stands in byte 2 or byte 3 depending on the byte order.
    if (d[2] == 43 || d[3] == 43) return false;
    const bool le = d[0] == 'I';
    auto u16 = [&](size_t at) { return le ? d[at] | d[at + 1] << 8 : d[at + 1] | d[at] << 8; };
    const uint64_t at = le ? uint64_t(d[4]) | d[5] << 8 | d[6] << 16 | uint64_t(d[7]) << 24
                           : uint64_t(d[7]) | d[6] << 8 | d[5] << 16 | uint64_t(d[4]) << 24;
    // The two count bytes must lie inside the data before u16 may read them.
    if (at + 2 > n) return true;
    // Each entry takes 12 bytes and the next offset 4. Ten entries at offset 8 need 8 + 2 + 120 +
    // 4 = 134 bytes, so 133 count as cut.
    return at + 2 + 12 * uint64_t(u16(size_t(at))) + 4 > n;
}

}  // namespace

ImageFileResult TiffHolds(PXT_ColorModel model) {
    TiffTarget t;
    if (targetOf(model, t)) return FileSuccess(ImageFormat::kTiff);
    return tiffFailure(ImageFileError::kCannotHold,
                       std::string("TIFF is written for grey 8 and 16 bits, RGB and RGBA, not ") +
                           ColorModelName(model) + "; write a .bmp or convert first");
}

ImageFileResult DecodeTiff(CPxImage& image, const uint8_t* data, size_t size) {
    MemoryTiff m;
    m.data = data;
    m.size = size;
    // The m in the mode switches off memory mapping, in line with mapProc.
    TIFF* tif = openMemory(m, "rm");
    // When the open fails, directoryCut inspects the raw bytes to tell a cut file from a damaged
    // one.
    if (!tif) {
        const bool cut = directoryCut(data, size);
        return tiffFailure(cut ? ImageFileError::kTruncated : ImageFileError::kCorrupt,
                           std::string(cut ? "truncated" : "corrupt") + " TIFF file" +
                               (m.message.empty() ? "" : ": " + m.message));
    }
    ImageFileResult r = decodeOpen(tif, m, image);
    // Reached whether or not decoding succeeded; m is still alive here, as closing needs it.
    TIFFClose(tif);
    return r;
}

ImageFileResult EncodeTiff(const CPxImage& image, CFile& file) {
    TiffTarget t;
    // TiffHolds makes the same test, so here it returns the failure with its explanation.
    if (!targetOf(image.GetColorModel(), t)) return TiffHolds(image.GetColorModel());
    std::vector<uint8_t> bytes;
    MemoryTiff m;
    m.out = &bytes;
    TIFF* tif = openMemory(m, "w");
    if (!tif) return tiffFailure(ImageFileError::kNoMemory, "cannot start a TIFF file: " + m.message);
    const bool ok = encodeOpen(tif, image, t);
    // Closing may still write into bytes through m, so it comes before bytes is used, and it also
    // releases the handle after a failure.
    TIFFClose(tif);
    if (!ok) return tiffFailure(ImageFileError::kCannotWrite, "TIFF encoding failed: " + m.message);
    // The file is touched only after encoding has succeeded. Pieces of at most 1 GiB keep each
    // length within UINT: 2.5 GiB go out as 1, 1 and 0.5.
    for (size_t at = 0; at < bytes.size();) {
        const UINT chunk = UINT(std::min<size_t>(bytes.size() - at, size_t(1) << 30));
        file.Write(bytes.data() + at, chunk);
        at += chunk;
    }
    return FileSuccess(ImageFormat::kTiff);
}

}  // namespace detail
}  // namespace px

#else  // no libtiff in this build

namespace px {
namespace detail {

// Without libtiff the three entry points remain and all give this same failure, whatever the
// model, leaving image and file untouched.
ImageFileResult TiffHolds(PXT_ColorModel) {
    return FileFailure(ImageFileError::kNotBuilt, ImageFormat::kTiff, "this build has no TIFF support");
}
ImageFileResult DecodeTiff(CPxImage&, const uint8_t*, size_t) { return TiffHolds(PXCM_NONE); }
ImageFileResult EncodeTiff(const CPxImage&, CFile&) { return TiffHolds(PXCM_NONE); }

}  // namespace detail
}  // namespace px

#endif
