// Fuzz target: the DIB object's reader on arbitrary bytes, given as a caller's memory block.
//
// Besides memory errors (the build adds AddressSanitizer and UBSan), it checks the reader's
// promises: the caller's block is left as it was; a refused input leaves the object invalid;
// an accepted one consumed no more than the input, writes a bitmap that reads back to the same
// bytes, copies, and draws (unscaled and stretched) without fault.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pxvision/image/PxDib.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/platform/PxDC.h"
#include "pxvision/platform/PxFile.h"

namespace {

void check(bool ok) {
    if (!ok) abort();
}

std::vector<BYTE> written(CPxDib& dib) {
    CSharedFile mem;
    dib.Write(mem);
    return std::vector<BYTE>(mem.GetBuffer(), mem.GetBuffer() + mem.GetLength());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Keep single inputs small in memory: far above what a few kilobytes can describe.
    px::SetDIBPixelLimit(uint64_t(1) << 22);
    px::SetDIBByteLimit(uint64_t(1) << 26);

    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (size) std::memcpy(GlobalLock(block), data, size);
    CPxDib dib;
    const DWORD got = dib.ReadFromHandle(block);
    check(GlobalSize(block) == size &&
          (size == 0 || std::memcmp(GlobalLock(block), data, size) == 0));
    GlobalFree(block);
    if (!got) {
        check(!dib.IsValid() && dib.GetBuf() == nullptr);
        return 0;
    }
    check(got <= size && dib.Width() > 0 && dib.Height() > 0);

    const std::vector<BYTE> first = written(dib);
    HGLOBAL copy = dib.CopyToHandle();
    check(copy != nullptr && GlobalSize(copy) == first.size());
    CPxDib again;
    check(again.ReadFromHandle(copy) == first.size());
    GlobalFree(copy);
    check(written(again) == first);
    CPxDib assigned;
    assigned = again;
    check(written(assigned) == first);

    CDC dc;
    dc.CreateSurface(16, 16);
    RECT src{0, 0, dib.Width(), dib.Height()};
    RECT same{2, 2, 2 + dib.Width(), 2 + dib.Height()}, other{0, 0, 16, 16};
    dib.Paint(dc.GetSafeHdc(), &same, &src);
    dib.Paint(dc.GetSafeHdc(), &other, &src);
    return 0;
}
