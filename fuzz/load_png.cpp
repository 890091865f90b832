// Fuzz target: the PNG reader of px::LoadImageFile (ImageFileFuzz.h).
#include "ImageFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return pxfuzz::LoadAndCheck(data, size, "\x89PNG\r\n\x1a\n", 8, px::ImageFormat::kPng);
}
