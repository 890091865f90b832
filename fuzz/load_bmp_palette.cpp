// Fuzz target: the bitmap branch of px::LoadImageFile (the 1-, 2- and 4-bit palette reader and
// the diagnosis of refused files; ImageFileFuzz.h).
#include "ImageFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return pxfuzz::LoadAndCheck(data, size, "BM", 2, px::ImageFormat::kBmp);
}
