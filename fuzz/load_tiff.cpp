// Fuzz target: the TIFF reader of px::LoadImageFile (ImageFileFuzz.h).
#include "ImageFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return pxfuzz::LoadAndCheck(data, size, "II*\0", 4, px::ImageFormat::kTiff);
}
