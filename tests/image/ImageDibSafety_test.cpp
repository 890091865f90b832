// Bitmap files from outside: what a file may make the loader allocate, what it may be, and
// saves that survive a full disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "pxvision/image/PxImage.h"
#include "tests/data/DataTestDir.h"
#include "tests/image/DibTestHelpers.h"
#include "tests/support/FullDisk.h"

namespace {

using namespace pxtest::dib;
using pxtest::ScratchDir;

bool writeBytes(const std::string& path, const std::vector<BYTE>& bytes) {
    return pxtest::writeFile(path, std::string(bytes.begin(), bytes.end()));
}

// The headers of a width x height file of `model`, with its pixel rows left as a hole: the
// file is as long as the image needs but takes a few KiB on disk.
bool writeSparseFile(const std::string& path, PXT_ColorModel model, int width, int height) {
    std::vector<BYTE> f = saveToMemory(CPxImage(model, 1, 1, 1));
    const size_t head = f.size() - CPxImage(model, 1, 1, 1).GetDataSizeBytes();
    f.resize(head);
    put<LONG>(f, kWidth, width);
    put<LONG>(f, kHeight, height);
    put<DWORD>(f, kSizeImage, 0);
    const uint64_t stride = uint64_t(PXF_Stride(width, PXF_GetBitCount(model)));
    return writeBytes(path, f) && ::truncate(path.c_str(), off_t(head + stride * height)) == 0;
}

// A width x height run-length file whose rows are runs of 255 pixels (value 7), the most
// pixels per byte the encoding allows, then `tail` bytes of hole after the end of bitmap.
bool writeRunLengthFile(const std::string& path, int width, int height, off_t tail = 0) {
    std::vector<BYTE> f = saveToMemory(CPxImage(PXCM_GRAY8, 1, 1, 1));
    f.resize(14 + 40 + 1024);
    put<DWORD>(f, kCompression, BI_RLE8);
    put<LONG>(f, kWidth, width);
    put<LONG>(f, kHeight, height);
    put<DWORD>(f, kSizeImage, 0);
    for (int y = 0; y < height; ++y) {
        for (int left = width; left > 0; left -= 255) {
            f.push_back(BYTE(std::min(left, 255)));
            f.push_back(7);
        }
        f.insert(f.end(), {0, 0});
    }
    f.insert(f.end(), {0, 1});
    return writeBytes(path, f) && ::truncate(path.c_str(), off_t(f.size()) + tail) == 0;
}

struct LimitCase {
    const char* what;
    std::function<bool(const std::string&)> make;
    uint64_t byteLimit;  // 0: the default
    int loads;
};

TEST(DibLimits, OutsideFilesAreHeldToTheByteLimit) {
    const LimitCase cases[] = {
        // 2 GiB of pixels at exactly the default pixel limit: only the byte limit refuses it.
        {"sparse 16384 x 16384 RGBA 64-bit",
         [](auto& p) { return writeSparseFile(p, PXCM_RGBA64, 16384, 16384); }, 0, 0},
        {"sparse 512 x 512 RGBA at a 1 MiB limit",
         [](auto& p) { return writeSparseFile(p, PXCM_RGBA32, 512, 512); }, 1 << 20, 1},
        {"sparse 512 x 513 RGBA above a 1 MiB limit",
         [](auto& p) { return writeSparseFile(p, PXCM_RGBA32, 512, 513); }, 1 << 20, 0},
        // About 8 KiB of runs expanding to 1 MB.
        {"run-length 1000 x 1000 under the default limit",
         [](auto& p) { return writeRunLengthFile(p, 1000, 1000); }, 0, 1},
        {"run-length 1000 x 1000 above a 512 KiB limit",
         [](auto& p) { return writeRunLengthFile(p, 1000, 1000); }, 512 << 10, 0},
        // Encoded data beyond what the image can need is not read into memory.
        {"run-length 100 x 100 with a 64 MiB tail at a 64 KiB limit",
         [](auto& p) { return writeRunLengthFile(p, 100, 100, 64 << 20); }, 64 << 10, 1},
    };
    ScratchDir dir;
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("limit.bmp");
        ASSERT_TRUE(c.make(path));
        px::SetDIBByteLimit(c.byteLimit);
        CPxImage img = sentinel();
        const CPxImage before(img);
        EXPECT_EQ(img.LoadDIB(path.c_str()), c.loads);
        if (!c.loads) {
            EXPECT_TRUE(sameBlock(img, before));
        } else if (img.GetColorModel() == PXCM_GRAY8) {
            EXPECT_EQ(*img.GetAt(99, 99), 7);
        }
        std::remove(path.c_str());
    }
    px::SetDIBByteLimit(0);
    EXPECT_EQ(px::GetDIBByteLimit(), px::kDefaultDIBByteLimit);
    EXPECT_TRUE(px::FitsLoadLimits(px::kDefaultDIBPixelLimit, px::kDefaultDIBByteLimit));
    EXPECT_FALSE(px::FitsLoadLimits(px::kDefaultDIBPixelLimit + 1, 0));
    EXPECT_FALSE(px::FitsLoadLimits(1, px::kDefaultDIBByteLimit + 1));
}

TEST(DibLimits, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
    ScratchDir dir;
    const std::string pipe = dir.file("pipe.bmp");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string folder = dir.file("folder.bmp");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ::alarm(20);  // a loader that waits for a writer on the pipe ends the test here
    for (const std::string& path : {pipe, folder, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        CPxImage img = sentinel();
        const CPxImage before(img);
        EXPECT_EQ(img.LoadDIB(path.c_str()), 0);
        EXPECT_TRUE(sameBlock(img, before));
    }
    ::alarm(0);
}

TEST(DibSave, AFullDiskLeavesTheFileItWouldReplace) {
    ScratchDir dir;
    const auto result = pxtest::RunWithFullDisk(dir.file("small"), [](const std::string& folder,
                                                                       size_t room) -> std::string {
        const std::string target = folder + "/image.bmp";
        CPxBImage small;
        small.Create(8, 4, 1);
        small.SetAll(42);
        if (!small.SaveDIB(target.c_str())) return "the small image could not be saved";
        const CPxImage big(PXCM_RGB24, int(room / 100), 100, 1);  // three times the room
        if (big.SaveDIB(target.c_str())) return "a save larger than the disk succeeded";
        CPxImage back;
        if (!back.LoadDIB(target.c_str()) || !sameBlock(back, small))
            return "the previous file was damaged";
        if (pxtest::namesIn(folder).size() != 1) return "a temporary file was left behind";
        return "";
    });
    RecordProperty("full_disk", result.method);
    EXPECT_EQ(result.failure, "") << "(" << result.method << ")";
}

}  // namespace
