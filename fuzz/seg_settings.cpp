// Segmentation settings files of arbitrary bytes: a file is taken only when it holds 16 bytes
// with valid values, and a refused file leaves the settings exactly as they were.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pxvision/objects/PxSegmentation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/pxv_fuzz_seg_settings." + std::to_string(getpid());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    CPxSegmentationInfo info;
    info.neighbor = 1;
    info.removeBorder = 7;
    info.fillHoles = 9;
    info.minSize = 11;
    const int ok = info.Load(path.c_str());
    if (!ok) {
        if (info.neighbor != 1 || info.removeBorder != 7 || info.fillHoles != 9 ||
            info.minSize != 11)
            std::abort();
    } else if (size < 16 || (info.neighbor != 0 && info.neighbor != 1) || info.minSize < 0) {
        std::abort();
    }
    std::remove(path.c_str());
    return 0;
}
