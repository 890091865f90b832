// Fuzz target: the bitmap reader on arbitrary bytes.
//
// Besides memory errors (the build adds AddressSanitizer and UBSan), it checks the reader's
// promises: a refused input leaves a created image exactly as it was; an accepted one gives a
// consistent image whose pixels can all be read, and saving and reloading it gives the same
// model, size, palette and pixels.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pxvision/image/PxImage.h"
#include "pxvision/platform/PxFile.h"

namespace {

void check(bool ok) {
    if (!ok) abort();
}

bool sameImage(const CPxImage& a, const CPxImage& b) {
    if (a.GetColorModel() != b.GetColorModel() || a.Width() != b.Width() ||
        a.Height() != b.Height() || a.GetBlockSize() != b.GetBlockSize())
        return false;
    return std::memcmp(a.GetBIH(), b.GetBIH(), a.GetBlockSize()) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Keep single inputs small in memory: the limit stays far above any image a few kilobytes
    // of input can describe.
    px::SetDIBPixelLimit(uint64_t(1) << 22);
    px::SetDIBByteLimit(uint64_t(1) << 26);

    CPxImage image(PXCM_RGB24, 3, 2, 1);
    const BYTE marker[3] = {1, 2, 3};
    image.SetAt(1, 1, marker);
    const CPxImage before(image);

    if (!px::LoadDIB(image, data, size)) {
        check(sameImage(image, before));
        return 0;
    }
    check(image.CheckCreated() > 0 && image.Width() > 0);
    check(image.GetBitCount() == image.GetBIH()->biBitCount);
    check(image.GetDataSizeBytes() == image.GetDataWidthBytes() * DWORD(image.Height()));
    // Every pixel byte is readable.
    unsigned sum = 0;
    for (int y = 0; y < image.Height(); ++y) {
        const BYTE* row = image.GetLineData(y);
        for (DWORD i = 0; i < image.GetDataWidthBytes(); ++i) sum += row[i];
    }
    (void)sum;

    CSharedFile mem;
    check(px::SaveDIB(image, mem) == 1);
    CPxImage again;
    check(px::LoadDIB(again, mem.GetBuffer(), size_t(mem.GetLength())) == 1);
    check(sameImage(image, again));
    return 0;
}
