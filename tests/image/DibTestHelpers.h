// Helpers of the bitmap file tests: saving to memory, comparing blocks, editing header fields.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pxvision/image/PxImage.h"
#include "pxvision/platform/PxFile.h"

namespace pxtest::dib {

inline std::vector<BYTE> saveToMemory(const CPxImage& img) {
    CSharedFile mem;
    EXPECT_EQ(px::SaveDIB(img, mem), 1);
    return std::vector<BYTE>(mem.GetBuffer(), mem.GetBuffer() + mem.GetLength());
}

inline bool sameBlock(const CPxImage& a, const CPxImage& b) {
    return a.GetColorModel() == b.GetColorModel() && a.GetSize() == b.GetSize() &&
           a.GetBlockSize() == b.GetBlockSize() &&
           (a.GetBlockSize() == 0 || std::memcmp(a.GetBIH(), b.GetBIH(), a.GetBlockSize()) == 0);
}

// A created image with recognisable content, to check that refusals leave it unchanged.
inline CPxImage sentinel() {
    CPxImage img(PXCM_RGB24, 3, 2, 1);
    const BYTE v[3] = {9, 8, 7};
    img.SetAt(2, 1, v);
    CRect r(1, 0, 3, 2);
    img.GetImageInfo().SetAOIRect(r);
    return img;
}

// Header fields of a bitmap file, by file offset.
enum : size_t {
    kType = 0,
    kOffBits = 10,
    kInfoSize = 14,
    kWidth = 18,
    kHeight = 22,
    kBitCount = 28,
    kCompression = 30,
    kSizeImage = 34,
    kClrUsed = 46
};

template <class T>
inline void put(std::vector<BYTE>& f, size_t off, T v) {
    std::memcpy(f.data() + off, &v, sizeof v);
}

}  // namespace pxtest::dib
