// The body shared by the image-file fuzz targets (one target per format reader): the input with
// the format's signature written over its first bytes, so every run reaches that reader, goes
// through px::LoadImageFile. A refusal must leave the image empty with a message; an accepted
// image must be consistent, every pixel readable, and saving it (in the same format when that
// holds it, else as a bitmap) and loading it back must give the same pixels (JPEG: the same
// size and model, as it is lossy).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxImageFile.h"
#include "pxvision/platform/PxFile.h"

namespace pxfuzz {

inline void check(bool ok) {
    if (!ok) abort();
}

inline bool samePixels(const CPxImage& a, const CPxImage& b) {
    if (a.GetColorModel() != b.GetColorModel() || a.GetSize() != b.GetSize()) return false;
    const size_t n = size_t(a.Width()) * size_t(a.GetByteCount());
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.GetLineData(y), b.GetLineData(y), n) != 0) return false;
    return true;
}

inline int LoadAndCheck(const uint8_t* data, size_t size, const char* signature, size_t signatureSize,
                        px::ImageFormat format) {
    px::SetDIBPixelLimit(uint64_t(1) << 22);  // far above what a few kilobytes can describe
    px::SetDIBByteLimit(uint64_t(1) << 26);
    std::vector<uint8_t> bytes(data, data + size);
    if (bytes.size() < signatureSize) bytes.resize(signatureSize);
    std::memcpy(bytes.data(), signature, signatureSize);

    CPxImage image(PXCM_RGB24, 3, 2, 1);
    const px::ImageFileResult r = px::LoadImageFile(image, bytes.data(), bytes.size());
    if (!r) {
        check(!image.CheckCreated() && !r.message.empty());
        return 0;
    }
    check(image.CheckCreated() > 0 && image.Width() > 0);
    unsigned sum = 0;
    for (int y = 0; y < image.Height(); ++y) {
        const BYTE* row = image.GetLineData(y);
        for (DWORD i = 0; i < image.GetDataWidthBytes(); ++i) sum += row[i];
    }
    (void)sum;

    const px::ImageFormat out = px::CheckImageFileFormat(image, format) ? format : px::ImageFormat::kBmp;
    CSharedFile mem;
    check(bool(px::SaveImageFile(image, out, mem)));
    CPxImage again;
    check(bool(px::LoadImageFile(again, mem.GetBuffer(), size_t(mem.GetLength()))));
    if (out == px::ImageFormat::kJpeg)
        check(again.GetColorModel() == image.GetColorModel() && again.GetSize() == image.GetSize());
    else
        check(samePixels(again, image));
    return 0;
}

}  // namespace pxfuzz
