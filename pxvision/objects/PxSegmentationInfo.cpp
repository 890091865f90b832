// CPxSegmentationInfo: the segmentation settings and their 16-byte file (see PxSegmentation.h).

#include "pxvision/objects/PxSegmentation.h"
#include "pxvision/platform/PxSafeFile.h"

namespace {

// Four 32-bit fields of 4 bytes each. Save and Load both use the offsets 0, 4, 8 and 12, so a
// field added or moved must change in both.
constexpr size_t kFileSize = 16;

void PutLE32(unsigned char* p, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    // Lowest byte first whatever the machine's own byte order: 300 is stored as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(u >> (8 * i));
}

int32_t GetLE32(const unsigned char* p) {
    uint32_t u = 0;
    // Widened before the shift, since a byte of 128 or more moved up by 24 would not fit a signed
    // int.
    for (int i = 0; i < 4; ++i) u |= uint32_t(p[i]) << (8 * i);
    return static_cast<int32_t>(u);
}

}  // namespace

void CPxSegmentationInfo::LoadDefault() {
    neighbor = 0;
    removeBorder = 0;
    fillHoles = 0;
    minSize = 32;
}

int CPxSegmentationInfo::Save(const char* path) const {
    if (!path) return 0;
    unsigned char bytes[kFileSize];
    PutLE32(bytes, neighbor);
    PutLE32(bytes + 4, removeBorder);
    PutLE32(bytes + 8, fillHoles);
    PutLE32(bytes + 12, minSize);
    // Written beside the old file and renamed over it: a failed write keeps the old settings.
    return px::WriteFileAtomically(path, [&](CFile& file) {
        file.Write(bytes, UINT(kFileSize));
        return true;
    }) ? 1 : 0;
}

int CPxSegmentationInfo::Load(const char* path) {
    if (!path) return 0;
    unsigned char bytes[kFileSize];
    try {
        CFile file;
        if (!px::OpenRegularFile(file, path)) return 0;
        // A file shorter than 16 bytes is refused; bytes after the sixteenth are not read.
        if (file.Read(bytes, UINT(kFileSize)) != kFileSize) return 0;
    } catch (const CFileException&) {
        return 0;
    }
    // Decoded into a separate object, so a refused file leaves the current settings unchanged.
    CPxSegmentationInfo read;
    read.neighbor = GetLE32(bytes);
    read.removeBorder = GetLE32(bytes + 4);
    read.fillHoles = GetLE32(bytes + 8);
    read.minSize = GetLE32(bytes + 12);
    if ((read.neighbor != 0 && read.neighbor != 1) || read.minSize < 0) return 0;
    *this = read;
    return 1;
}
