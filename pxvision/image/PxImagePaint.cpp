// CPxImage drawing: Paint, PaintAlpha and GetBitmap over the platform's bitmap calls.
//
// The image block is a packed bitmap (header, palette, bottom-up rows padded to 4 bytes), so it
// is handed to the platform as it is. An image built with another row alignment is first
// copied into a packed block, since a bitmap's rows are always padded to 4 bytes.
#include <cstring>
#include <new>
#include <vector>

#include "pxvision/image/PxDrawDetail.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/platform/PxDC.h"
#include "pxvision/platform/PxGdiObjects.h"

namespace {

// The image as a packed bitmap: pointers into the image, or into a packed copy.
struct PackedDib {
    const BITMAPINFO* info = nullptr;
    const void* bits = nullptr;
    std::vector<BYTE> copy;

    explicit PackedDib(const CPxImage& image) {
        if (!image.CheckCreated()) return;
        const BITMAPINFOHEADER* h = image.GetBIH();
        const size_t stride =
            size_t((uint64_t(h->biBitCount) * uint64_t(h->biWidth) + 31) / 32 * 4);
        if (stride == image.GetDataWidthBytes()) {
            info = reinterpret_cast<const BITMAPINFO*>(h);
            bits = image.GetData();
            return;
        }
        const size_t head = size_t(image.GetData() - reinterpret_cast<const BYTE*>(h));
        const size_t rows = size_t(image.Height());
        const size_t rowBytes = std::min<size_t>(stride, image.GetDataWidthBytes());
        copy.assign(head + stride * rows, 0);
        std::memcpy(copy.data(), h, head);
        reinterpret_cast<BITMAPINFOHEADER*>(copy.data())->biSizeImage = DWORD(stride * rows);
        for (size_t k = 0; k < rows; ++k)  // stored rows, bottom-up in both
            std::memcpy(copy.data() + head + k * stride,
                        image.GetData() + k * image.GetDataWidthBytes(), rowBytes);
        info = reinterpret_cast<const BITMAPINFO*>(copy.data());
        bits = copy.data() + head;
    }
};

}  // namespace

int CPxImage::Paint(CDC* dc, CRect& dst, CRect& src, int stretchMode) {
    if (!dc) return 0;
    dc->SetStretchBltMode(stretchMode);
    const PackedDib dib(*this);
    if (!dib.info) return 0;
    const int ySrc = m_nHeight - src.bottom;
    if (dst.Width() == src.Width() && dst.Height() == src.Height()) {
        return SetDIBitsToDevice(dc->GetSafeHdc(), dst.left, dst.top, DWORD(src.Width()),
                                 DWORD(src.Height()), src.left, ySrc, 0, UINT(m_nHeight), dib.bits,
                                 dib.info, DIB_RGB_COLORS);
    }
    return StretchDIBits(dc->GetSafeHdc(), dst.left, dst.top, dst.Width(), dst.Height(), src.left,
                         ySrc, src.Width(), src.Height(), dib.bits, dib.info, DIB_RGB_COLORS,
                         SRCCOPY);
}

int CPxImage::PaintAlpha(CDC* dc, CRect& dst, CRect& src, int opacity, int stretchMode) {
    if (opacity >= 255) return Paint(dc, dst, src, stretchMode);
    if (!dc) return 0;
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap bitmap;
    if (!bitmap.CreateCompatibleBitmap(dc, src.Width(), src.Height())) return 0;
    CBitmap* previous = memory.SelectObject(&bitmap);
    CRect at(0, 0, src.Width(), src.Height());
    int result = 0;
    if (Paint(&memory, at, src, stretchMode)) {
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, BYTE(opacity < 0 ? 0 : opacity), 0};
        result = dc->AlphaBlend(dst.left, dst.top, dst.Width(), dst.Height(), &memory, 0, 0,
                                src.Width(), src.Height(), blend);
    }
    memory.SelectObject(previous);
    return result;
}

int CPxImage::GetBitmap(CBitmap& bitmap, CDC* dc) {
    const PackedDib dib(*this);
    if (!dib.info) return 0;
    return px::detail::CopyDIBToBitmap(bitmap, dc, dib.info, dib.bits);
}

int px::detail::CopyDIBToBitmap(CBitmap& bitmap, CDC* dc, const BITMAPINFO* info,
                                const void* bits) {
    if (!dc || !info) return 0;
    HBITMAP made =
        CreateDIBitmap(dc->GetSafeHdc(), &info->bmiHeader, CBM_INIT, bits, info, DIB_RGB_COLORS);
    if (!made) return 0;
    CBitmap intermediate;
    intermediate.Attach(made);  // released when this function returns
    BITMAP bm;
    intermediate.GetBitmap(&bm);
    const size_t bytes = size_t(bm.bmWidthBytes) * size_t(bm.bmHeight);
    BYTE* buffer = new (std::nothrow) BYTE[bytes];
    if (!buffer) return 0;
    intermediate.GetBitmapBits(DWORD(bytes), buffer);
    bm.bmBits = nullptr;
    const BOOL made2 = bitmap.CreateBitmapIndirect(&bm);
    if (made2) bitmap.SetBitmapBits(DWORD(bytes), buffer);
    delete[] buffer;
    return made2 ? 1 : 0;
}
