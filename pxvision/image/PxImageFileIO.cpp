/*
 * Opens, reads and replaces image files, turning what the platform file layer answers into
 * ImageFileResult values. A load opens the CFile first, then fetches its head or all of it, both
 * through one loop that insists on the full count. A save lends an open file to the caller's
 * writer and reports success only if the atomic replace succeeded too.
 */
#include "pxvision/image/PxImageFileIO.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pxvision/image/PxImageFileCodecs.h"
#include "pxvision/platform/PxFile.h"
#include "pxvision/platform/PxSafeFile.h"

namespace px {
namespace detail {

namespace {

ImageFileResult openFailure(int err) {
    return FileFailure(ImageFileError::kCannotOpen, ImageFormat::kUnknown, std::strerror(err));
}

// Reads n bytes at the file's position; false at an early end.
bool readExactly(CFile& file, uint8_t* dst, size_t n) {
    // Read takes a UINT count, so requests are capped at 1 GiB: 2.5 GiB takes at least three
    // reads. With n == 0 the loop is skipped and dst is never touched, which suits the empty
    // vector of an empty file.
    while (n > 0) {
        const UINT chunk = static_cast<UINT>(n < (size_t(1) << 30) ? n : (size_t(1) << 30));
        const UINT got = file.Read(dst, chunk);
        if (got == 0) return false;
        dst += got;
        n -= got;
    }
    return true;
}

}  // namespace

ImageFileResult OpenForReading(const char* path, CFile& file) {
    std::string reason;
    if (OpenRegularFile(file, path, &reason)) return FileSuccess(ImageFormat::kUnknown);
    return FileFailure(ImageFileError::kCannotOpen, ImageFormat::kUnknown, reason);
}

ImageFileResult ReadFileHead(CFile& file, size_t n, std::vector<uint8_t>& head) {
    const ULONGLONG length = file.GetLength();
    // A file shorter than n is no error: asked for 150 bytes, a 60-byte file gives a 60-byte head,
    // so callers must go by head.size().
    head.resize(length < n ? size_t(length) : n);
    file.SeekToBegin();
    if (!readExactly(file, head.data(), head.size()))
        return FileFailure(ImageFileError::kTruncated, ImageFormat::kUnknown,
                           "the file shrank while it was read");
    return FileSuccess(ImageFormat::kUnknown);
}

ImageFileResult ReadWholeFile(CFile& file, std::vector<uint8_t>& bytes) {
    const ULONGLONG length = file.GetLength();
    if (length == 0) return FileFailure(ImageFileError::kEmpty, ImageFormat::kUnknown, "the file is empty");
    if (!FitsLoadLimits(0, length))  // the encoded bytes count toward the byte limit too
        return FileFailure(ImageFileError::kTooLarge, ImageFormat::kUnknown,
                           "the file has " + std::to_string(length) +
                               " bytes, more than the limit of " + std::to_string(GetDIBByteLimit()));
    return ReadFileHead(file, size_t(length), bytes);
}

ImageFileResult ReadFailure(const CFileException& e) {
    return openFailure(e.m_lOsError > 0 ? int(e.m_lOsError) : EIO);
}

ImageFileResult WriteFileSafely(const char* path, ImageFormat format,
                                const std::function<ImageFileResult(CFile&)>& write) {
    // Starts as success so that a failure before the callback runs is reported with the helper's
    // reason, while a failed write keeps its own, more specific result.
    ImageFileResult inner = FileSuccess(format);
    std::string reason;
    const bool ok = WriteFileAtomically(
        path,
        [&](CFile& file) {
            inner = write(file);
            return bool(inner);
        },
        &reason);
    if (ok) return FileSuccess(format);
    if (!inner) return inner;
    return FileFailure(ImageFileError::kCannotWrite, format, reason);
}

}  // namespace detail
}  // namespace px
