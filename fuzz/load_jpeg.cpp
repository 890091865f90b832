// Fuzz target: the JPEG reader of px::LoadImageFile (ImageFileFuzz.h).
#include "ImageFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return pxfuzz::LoadAndCheck(data, size, "\xFF\xD8\xFF", 3, px::ImageFormat::kJpeg);
}
