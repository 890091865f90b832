// The image-file entry: format by signature or extension, the shared size gate, palette
// expansion, and the file handling around the per-format readers and writers (opening,
// reading into memory, the safe replace of the target).
#include "pxvision/image/PxImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "pxvision/image/PxImageFileCodecs.h"
#include "pxvision/image/PxImageFileIO.h"
#include "pxvision/platform/PxFile.h"

namespace px {

namespace detail {

ImageFileResult FileFailure(ImageFileError error, ImageFormat format, const std::string& message) {
    ImageFileResult r;
    r.error = error;
    r.format = format;
    r.message = message;
    return r;
}

// The sizes are 64-bit so that a header value beyond the range of int prints as it was read, not
// cut down.
std::string SizeText(int64_t width, int64_t height) {
    return std::to_string(width) + " \xC3\x97 " + std::to_string(height);  // "W × H"
}

// Expects sizes that are not negative: a negative one would turn into a huge unsigned number in
// the casts below. CreateChecked calls it twice, first with 0 bytes to test the size alone, then
// with the real byte count.
ImageFileResult CheckLimits(int64_t width, int64_t height, uint64_t dataBytes, ImageFormat format) {
    const uint64_t limit = GetDIBPixelLimit();
    // The two INT32_MAX tests come first so that the product stays below 2^62 and cannot wrap. The
    // multiplication is done in 64 bits because, for example, 70000 × 70000 is 4,900,000,000,
    // which 32 bits do not hold.
    if (width > INT32_MAX || height > INT32_MAX || uint64_t(width) * uint64_t(height) > limit)
        return FileFailure(ImageFileError::kTooLarge, format,
                           "the " + SizeText(width, height) +
                               " image has more pixels than the limit of " + std::to_string(limit));
    if (!FitsLoadLimits(uint64_t(width) * uint64_t(height), dataBytes))
        return FileFailure(ImageFileError::kTooLarge, format,
                           "the " + SizeText(width, height) + " image needs " +
                               std::to_string(dataBytes) + " bytes, more than the limit of " +
                               std::to_string(GetDIBByteLimit()));
    // The pixels share one block with a 40-byte bitmap header and a palette of 256 entries of 4
    // bytes, so the largest dataBytes that passes is 4,294,966,231. The counts CreateChecked
    // passes are below 2^62, so the sum cannot wrap.
    if (dataBytes + 40 + 1024 > UINT32_MAX)
        return FileFailure(ImageFileError::kTooLarge, format,
                           "the " + SizeText(width, height) +
                               " image does not fit in one block of 4 GiB");
    return FileSuccess(format);
}

// A refusal before the Create call leaves the image as it was; a failed allocation leaves it
// empty. The order of the checks matters, since each one makes the arithmetic of the next valid.
ImageFileResult CreateChecked(CPxImage& image, PXT_ColorModel model, int64_t width,
                              int64_t height, ImageFormat format) {
    if (width <= 0 || height <= 0)
        return FileFailure(ImageFileError::kCorrupt, format,
                           "invalid image size " + SizeText(width, height));
    // This first pass proves that width and height fit in int, which the casts below rely on.
    ImageFileResult r = CheckLimits(width, height, 0, format);
    if (!r) return r;
    // A width that fits in int can still have a row that does not: 1,000,000,000 pixels of 24 bits
    // need 3,000,000,000 bytes. A stride of zero or less is therefore taken as a row that is too
    // long.
    const int stride = PXF_Stride(int(width), StorageBitCount(model));
    if (stride <= 0)
        return FileFailure(ImageFileError::kTooLarge, format,
                           "the " + SizeText(width, height) + " image's rows are too long");
    r = CheckLimits(width, height, uint64_t(uint32_t(stride)) * uint64_t(height), format);
    if (!r) return r;
    try {
        image.Create(model, int(width), int(height), 1);
        // An image that was not created without an exception is turned into one here, so both
        // kinds of failure share the handler below.
        if (!image.CheckCreated()) throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
        image.Destroy();
        return FileFailure(ImageFileError::kNoMemory, format,
                           "not enough memory for a " + SizeText(width, height) + " image");
    }
    return FileSuccess(format);
}

// Swaps the first and third sample of each pixel in place, so channels must be at least 3; a
// fourth sample stays where it is. With 2-byte samples, bytes 0 and 1 trade places with bytes 4
// and 5, and the byte order inside a sample is kept. Running it twice restores the row, so one
// routine serves both directions between RGB and BGR.
void SwapRedBlue(uint8_t* row, int width, int channels, int sampleBytes) {
    const size_t pixel = size_t(channels) * size_t(sampleBytes);
    for (int x = 0; x < width; ++x, row += pixel) {
        for (int b = 0; b < sampleBytes; ++b) std::swap(row[b], row[2 * sampleBytes + b]);
    }
}

}  // namespace detail

namespace {

using detail::FileFailure;

struct ExtensionName {
    const char* ext;
    ImageFormat format;
};
// Entries must be lower case, because ImageFormatOfPath lowers the path's extension before
// comparing.
const ExtensionName kExtensions[] = {
    {"bmp", ImageFormat::kBmp},  {"dib", ImageFormat::kBmp},  {"png", ImageFormat::kPng},
    {"tif", ImageFormat::kTiff}, {"tiff", ImageFormat::kTiff}, {"jpg", ImageFormat::kJpeg},
    {"jpeg", ImageFormat::kJpeg}, {"jpe", ImageFormat::kJpeg},
};

// The signature's length is passed in because some signatures contain zero bytes, where strlen
// would stop early. The length test runs before memcmp, so a short buffer is simply no match and
// is not read past its end.
bool startsWith(const uint8_t* d, size_t n, const char* sig, size_t len, size_t at = 0) {
    return n >= at + len && std::memcmp(d + at, sig, len) == 0;
}

ImageFileResult notBuilt(ImageFormat format) {
    return FileFailure(ImageFileError::kNotBuilt, format,
                       std::string("a ") + ImageFormatName(format) +
                           " file, but this build reads " + ImageFormatsBuilt() + " only");
}

// Also receives a null d, which comes with n equal to 0 and is answered as an empty file before
// the bytes are looked at.
ImageFileResult unknownFormat(const uint8_t* d, size_t n) {
    if (n == 0) return FileFailure(ImageFileError::kEmpty, ImageFormat::kUnknown, "the file is empty");
    const char* foreign = ForeignFormatOfSignature(d, n);
    if (foreign)
        return FileFailure(ImageFileError::kUnknownFormat, ImageFormat::kUnknown,
                           std::string("a ") + foreign + " file, which pxvision does not read (it reads " +
                               ImageFormatsBuilt() + ")");
    return FileFailure(ImageFileError::kUnknownFormat, ImageFormat::kUnknown,
                       "not an image file pxvision reads (" + ImageFormatsBuilt() + ")");
}

// Decodes the formats other than BMP from a whole file held in memory into image.
ImageFileResult decodeOther(CPxImage& image, ImageFormat format, const uint8_t* d, size_t n) {
    switch (format) {
        case ImageFormat::kPng: return detail::DecodePng(image, d, n);
        case ImageFormat::kTiff: return detail::DecodeTiff(image, d, n);
        case ImageFormat::kJpeg: return detail::DecodeJpeg(image, d, n);
        default: return unknownFormat(d, n);
    }
}

// A bitmap the built-in reader refused: the reason, or the palette reader for 1- and 4-bit.
ImageFileResult decodeRefusedBmp(CPxImage& image, const uint8_t* d, size_t n) {
    // The two counts are the bytes at hand and the length of the whole file. Here they are equal;
    // loadBmpFile passes only the head with the full length. A successful diagnosis means the
    // header gave no reason to refuse, so the palette reader gets its turn.
    ImageFileResult r = detail::DiagnoseBmp(d, n, n);
    return r ? detail::DecodeBmpPalette(image, d, n) : r;
}

// The common tail of every load: palette expansion, and an empty image on any failure.
ImageFileResult finish(CPxImage& image, ImageFileResult r, const ImageLoadOptions& options) {
    // Expansion runs only after a successful decode, and its failure replaces r, so the test below
    // then empties the image as well.
    if (r && options.expandPalette && !ExpandPalette(image))
        r = FileFailure(ImageFileError::kNoMemory, r.format,
                        "not enough memory for a " +
                            detail::SizeText(image.Width(), image.Height()) + " image");
    if (!r) image.Destroy();
    return r;
}

// Every return goes through finish, so a failure at any stage gives an empty image, even if the
// caller's image held a picture before.
ImageFileResult decodeMemory(CPxImage& image, const uint8_t* d, size_t n,
                             const ImageLoadOptions& options) {
    const ImageFormat format = ImageFormatOfSignature(d, n);
    if (format == ImageFormat::kUnknown) return finish(image, unknownFormat(d, n), options);
    if (!ImageFormatAvailable(format)) return finish(image, notBuilt(format), options);
    ImageFileResult r;
    try {
        // Only a bitmap gets a second attempt: when LoadDIB refuses it, decodeRefusedBmp either
        // names the reason or decodes it through the palette reader.
        if (format != ImageFormat::kBmp) r = decodeOther(image, format, d, n);
        else if (LoadDIB(image, d, n)) r = detail::FileSuccess(format);
        else r = decodeRefusedBmp(image, d, n);
    } catch (const std::bad_alloc&) {
        r = FileFailure(ImageFileError::kNoMemory, format, "not enough memory to read the file");
    }
    return finish(image, r, options);
}

// A bitmap file read straight from the file (no copy of it in memory); only a refused file is
// looked at again, from its first bytes.
ImageFileResult loadBmpFile(CPxImage& image, CFile& file) {
    file.SeekToBegin();  // the reader takes the bitmap to start at the file's position
    if (LoadDIB(image, file)) return detail::FileSuccess(ImageFormat::kBmp);
    std::vector<uint8_t> head;
    ImageFileResult r = detail::ReadFileHead(file, detail::kBmpHeadBytes, head);
    // The real file length goes along with the head, so the diagnosis is not limited to the size
    // of the part that was read.
    if (r) r = detail::DiagnoseBmp(head.data(), head.size(), file.GetLength());
    if (!r) return r;
    std::vector<uint8_t> bytes;
    // The whole file is read only once the head has passed the diagnosis, so a bad bitmap costs no
    // more memory than its first bytes.
    r = detail::ReadWholeFile(file, bytes);
    return r ? detail::DecodeBmpPalette(image, bytes.data(), bytes.size()) : r;
}

}  // namespace

const char* ImageFormatName(ImageFormat format) {
    switch (format) {
        case ImageFormat::kBmp: return "BMP";
        case ImageFormat::kPng: return "PNG";
        case ImageFormat::kTiff: return "TIFF";
        case ImageFormat::kJpeg: return "JPEG";
        default: return "unknown";
    }
}

// A format whose library macro is not defined has no case here and falls to the default, so it
// gives 0 just as kUnknown does. ImageFormatsBuilt and the load and save paths all ask this
// function, which keeps them in agreement.
int ImageFormatAvailable(ImageFormat format) {
    switch (format) {
        case ImageFormat::kBmp: return 1;
#ifdef PXV_HAVE_PNG
        case ImageFormat::kPng: return 1;
#endif
#ifdef PXV_HAVE_TIFF
        case ImageFormat::kTiff: return 1;
#endif
#ifdef PXV_HAVE_JPEG
        case ImageFormat::kJpeg: return 1;
#endif
        default: return 0;
    }
}

std::string ImageFormatsBuilt() {
    std::string list;
    for (ImageFormat f : {ImageFormat::kBmp, ImageFormat::kPng, ImageFormat::kTiff, ImageFormat::kJpeg}) {
        if (!ImageFormatAvailable(f)) continue;
        if (!list.empty()) list += ", ";
        list += ImageFormatName(f);
    }
    return list;
}

ImageFormat ImageFormatOfSignature(const void* data, size_t n) {
    const uint8_t* d = static_cast<const uint8_t*>(data);
    // startsWith checks only the length, so a null pointer with a nonzero size has to be stopped
    // here.
    if (!d) return ImageFormat::kUnknown;
    if (startsWith(d, n, "BM", 2)) return ImageFormat::kBmp;
    if (startsWith(d, n, "\x89PNG\r\n\x1a\n", 8)) return ImageFormat::kPng;
    // II marks little-endian and MM big-endian files, so the version number that follows has its
    // bytes in the matching order. The version is 42 ('*') for classic TIFF and 43 ('+') for
    // BigTIFF.
    if (startsWith(d, n, "II*\0", 4) || startsWith(d, n, "MM\0*", 4) ||
        startsWith(d, n, "II+\0", 4) || startsWith(d, n, "MM\0+", 4))
        return ImageFormat::kTiff;
    // Only three bytes are compared because the fourth is the code of the first segment, which
    // differs between JPEG files.
    if (startsWith(d, n, "\xFF\xD8\xFF", 3)) return ImageFormat::kJpeg;
    return ImageFormat::kUnknown;
}

const char* ForeignFormatOfSignature(const void* data, size_t n) {
    const uint8_t* d = static_cast<const uint8_t*>(data);
    // The PNM test below reads d[0] and d[1] directly, without startsWith, and depends on these
    // two bytes being there.
    if (!d || n < 2) return nullptr;
    if (startsWith(d, n, "GIF87a", 6) || startsWith(d, n, "GIF89a", 6)) return "GIF";
    // RIFF is a container that WAV and AVI files use too, so the form name at offset 8 has to
    // match as well.
    if (startsWith(d, n, "RIFF", 4) && startsWith(d, n, "WEBP", 4, 8)) return "WebP";
    // These files open with a 4-byte box size that varies, so the fixed text starts at offset 4
    // and the brand that tells them apart at offset 8.
    if (startsWith(d, n, "ftyp", 4, 4)) {
        if (startsWith(d, n, "avif", 4, 8)) return "AVIF";
        if (startsWith(d, n, "heic", 4, 8) || startsWith(d, n, "mif1", 4, 8)) return "HEIF";
    }
    // The first pattern is the signature box of the JP2 file format, the second the start of a
    // bare codestream without that wrapper.
    if (startsWith(d, n, "\0\0\0\x0CjP  ", 8) || startsWith(d, n, "\xFF\x4F\xFF\x51", 4))
        return "JPEG 2000";
    if (d[0] == 'P' && d[1] >= '1' && d[1] <= '7') return "PNM";
    if (startsWith(d, n, "8BPS", 4)) return "Photoshop";
    if (startsWith(d, n, "\0\0\1\0", 4)) return "ICO";
    if (startsWith(d, n, "v/1\x01", 4)) return "OpenEXR";
    if (startsWith(d, n, "qoif", 4)) return "QOI";
    if (startsWith(d, n, "%PDF", 4)) return "PDF";
    if (startsWith(d, n, "PK\x03\x04", 4)) return "ZIP";
    if (startsWith(d, n, "\x1F\x8B", 2)) return "gzip";
    return nullptr;
}

ImageFormat ImageFormatOfPath(const char* path) {
    if (!path) return ImageFormat::kUnknown;
    const char* slash = std::strrchr(path, '/');
    // The search starts after the last slash so that a dot in a directory name does not count:
    // "/scans.png/page" has no extension, while "/scans/page.v2.PNG" gives "PNG".
    const char* dot = std::strrchr(slash ? slash + 1 : path, '.');
    if (!dot) return ImageFormat::kUnknown;
    std::string ext(dot + 1);
    // Lowers ASCII letters only, so the result does not depend on the locale.
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const ExtensionName& e : kExtensions)
        if (ext == e.ext) return e.format;
    return ImageFormat::kUnknown;
}

ImageFileResult LoadImageFile(CPxImage& image, const void* data, size_t size,
                              const ImageLoadOptions& options) {
    // A null pointer is given size 0 whatever the caller passed, and so ends as kEmpty.
    return decodeMemory(image, static_cast<const uint8_t*>(data), data ? size : 0, options);
}

ImageFileResult LoadImageFile(CPxImage& image, const char* path, const ImageLoadOptions& options) {
    CFile file;
    ImageFileResult r = detail::OpenForReading(path, file);
    if (!r) {
        image.Destroy();
        return r;
    }
    std::vector<uint8_t> bytes;
    try {
        // Sixteen bytes cover the signature tests, the longest of which reach byte 12 (four bytes
        // at offset 8).
        r = detail::ReadFileHead(file, 16, bytes);
        const ImageFormat format = ImageFormatOfSignature(bytes.data(), bytes.size());
        // A failed head read keeps its own result; going on would report the missing bytes as an
        // empty or unknown file.
        if (!r) {
        } else if (format == ImageFormat::kBmp) {
            r = finish(image, loadBmpFile(image, file), options);
        } else if (format != ImageFormat::kUnknown && ImageFormatAvailable(format)) {
            r = detail::ReadWholeFile(file, bytes);
            if (r) r = decodeMemory(image, bytes.data(), bytes.size(), options);
        } else {
            // The head is enough here, since decodeMemory returns for an unknown or unbuilt format
            // before it decodes anything.
            r = decodeMemory(image, bytes.data(), bytes.size(), options);  // names the cause
        }
    } catch (const CFileException& e) {
        r = detail::ReadFailure(e);
    } catch (const std::bad_alloc&) {
        r = FileFailure(ImageFileError::kNoMemory, ImageFormat::kUnknown,
                        "not enough memory to read the file");
    }
    // An exception skips finish, so the image is emptied here too; otherwise a half-loaded picture
    // could remain.
    if (!r) image.Destroy();
    file.Abort();
    return r;
}

ImageFileResult CheckImageFileFormat(const CPxImage& image, ImageFormat format) {
    if (!image.CheckCreated())
        return FileFailure(ImageFileError::kCannotHold, format, "the image is empty");
    if (!ImageFormatAvailable(format)) return notBuilt(format);
    switch (format) {
        case ImageFormat::kBmp: return detail::FileSuccess(format);
        case ImageFormat::kPng: return detail::PngHolds(image.GetColorModel());
        case ImageFormat::kTiff: return detail::TiffHolds(image.GetColorModel());
        case ImageFormat::kJpeg: return detail::JpegHolds(image.GetColorModel());
        default:
            return FileFailure(ImageFileError::kUnknownExtension, format, "no image format given");
    }
}

ImageFileResult SaveImageFile(const CPxImage& image, ImageFormat format, CFile& file) {
    // The path overload has already made this check, but callers can also come here directly with
    // a file of their own.
    ImageFileResult r = CheckImageFileFormat(image, format);
    if (!r) return r;
    try {
        switch (format) {
            case ImageFormat::kBmp:
                if (!SaveDIB(image, file))
                    return FileFailure(ImageFileError::kCannotHold, format,
                                       "the image is too large for a bitmap file");
                return r;
            case ImageFormat::kPng: return detail::EncodePng(image, file);
            case ImageFormat::kTiff: return detail::EncodeTiff(image, file);
            case ImageFormat::kJpeg: return detail::EncodeJpeg(image, file);
            default: return r;
        }
    } catch (const CFileException& e) {
        // A positive m_lOsError is used as an errno value and gives the system's wording;
        // otherwise the exception's own text is used. Nothing here takes back bytes already
        // written to the file.
        return FileFailure(ImageFileError::kCannotWrite, format,
                           e.m_lOsError > 0 ? std::strerror(int(e.m_lOsError)) : e.what());
    } catch (const std::bad_alloc&) {
        return FileFailure(ImageFileError::kNoMemory, format, "not enough memory to write the file");
    }
}

ImageFileResult SaveImageFile(const CPxImage& image, const char* path) {
    const ImageFormat format = ImageFormatOfPath(path);
    if (format == ImageFormat::kUnknown)
        return FileFailure(ImageFileError::kUnknownExtension, format,
                           "the name does not end in an image extension (.bmp, .png, .tif, "
                           ".tiff, .jpg, .jpeg)");
    // Checked before WriteFileSafely is called, so an image the format cannot hold is refused
    // without any file work.
    ImageFileResult r = CheckImageFileFormat(image, format);
    if (!r) return r;
    // The CFile overload turns file and memory exceptions into a result, so the writer learns of a
    // failed encode from the returned value.
    return detail::WriteFileSafely(path, format, [&](CFile& file) {
        return SaveImageFile(image, format, file);
    });
}

std::string ImageFileWarning(const CPxImage& image, ImageFormat format) {
    const int grey16 = image.GetColorModel() == PXCM_GRAY16 || image.GetColorModel() == PXCM_GRAY10 ||
                       image.GetColorModel() == PXCM_GRAY12;
    if (format == ImageFormat::kBmp && grey16)
        return "16-bit grey in a bitmap file: most programs read it as 5-5-5 colour; "
               "write .png or .tif to keep it grey";
    return std::string();
}

int ExpandPalette(CPxImage& image) {
    // Having nothing to expand counts as success, which lets finish call this for any loaded
    // image.
    if (image.GetBitCount() != 8 || !image.GetPalette() || image.GetChannelCount() != 1) return 1;
    // The palette is copied out because GetPalette points into the image, which Create replaces
    // below.
    RGBQUAD pal[256];
    std::memcpy(pal, image.GetPalette(), sizeof pal);
    bool ramp = true, grey = true;
    for (int i = 0; i < 256; ++i) {
        // Both flags can only go from true to false. If entry 5 is (5,5,5) both stay set; if it is
        // (250,250,250), as in an inverted grey palette, ramp is cleared and grey stays. Since
        // ramp also needs grey, comparing red with the index covers all three colours.
        grey = grey && pal[i].rgbBlue == pal[i].rgbGreen && pal[i].rgbGreen == pal[i].rgbRed;
        ramp = ramp && grey && pal[i].rgbRed == i;
    }
    // With the plain ramp each index already equals its grey value, so the pixels need no
    // rewriting.
    if (ramp) {
        image.CheckColorModel();
        return 1;
    }
    // The indices are kept aside (a quarter of the result's size at most), then the image is
    // re-created in the new model and filled from them.
    const int w = image.Width(), h = image.Height();
    // Read now because Create sets up a new header; the values are put back at the end.
    const LONG xppm = image.GetBIH()->biXPelsPerMeter, yppm = image.GetBIH()->biYPelsPerMeter;
    std::vector<BYTE> index;
    try {
        index.resize(size_t(w) * size_t(h));
        // Copied line by line because image rows can carry padding, while index is packed with
        // exactly w bytes per row.
        for (int y = 0; y < h; ++y) std::memcpy(&index[size_t(y) * w], image.GetLineData(y), w);
        image.Create(grey ? PXCM_GRAY8 : PXCM_RGB24, w, h, 1);
    } catch (const std::bad_alloc&) {
        return 0;  // the image may be empty now; the caller discards it
    }
    for (int y = 0; y < h; ++y) {
        const BYTE* src = &index[size_t(y) * w];
        BYTE* dst = image.GetLineData(y);
        if (grey) {
            // Any of the three colours would do, as they are equal here: index 5 with the entry
            // (250,250,250) becomes 250.
            for (int x = 0; x < w; ++x) dst[x] = pal[src[x]].rgbRed;
            continue;
        }
        // dst is fetched again for each line, so stepping by 3 never has to account for the
        // padding at a row's end.
        for (int x = 0; x < w; ++x, dst += 3) {
            dst[0] = pal[src[x]].rgbBlue;
            dst[1] = pal[src[x]].rgbGreen;
            dst[2] = pal[src[x]].rgbRed;
        }
    }
    // The header is asked for again, since a pointer taken before Create could refer to the old
    // block.
    image.GetBIH()->biXPelsPerMeter = xppm;
    image.GetBIH()->biYPelsPerMeter = yppm;
    return 1;
}

}  // namespace px
