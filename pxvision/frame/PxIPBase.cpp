// CPxIPBase: binding, area of interest, apply and update, channel work images, copies.
#include "pxvision/frame/PxIPBase.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "pxvision/image/PxImageUtil.h"
#include "pxvision/platform/PxWindow.h"

// ---------------------------------------------------------------------------------------------
// Construction and copies

CPxIPBase::CPxIPBase() {
    OnConstructed();
}

CPxIPBase::CPxIPBase(CPxImage& image, int inPlace) {
    OnConstructed();
    bindCopy(image, inPlace);
    createAOI();
}

CPxIPBase::CPxIPBase(CPxImage& dst, CPxImage& src) {
    OnConstructed();
    bindPair(dst, src);
    createAOI();
}

CPxIPBase::CPxIPBase(const CPxIPBase& other) {
    OnConstructed();
    copyFrom(other);
}

CPxIPBase& CPxIPBase::operator=(const CPxIPBase& other) {
    if (&other != this) copyFrom(other);
    return *this;
}

CPxIPBase::~CPxIPBase() {
    Clean();
}

void CPxIPBase::OnConstructed() {
    m_pSrcImage = nullptr;
    m_pDstImage = nullptr;
    m_bSrcOwner = 0;
    m_bDstOwner = 0;
    m_rectAOI.SetRectEmpty();
    m_nChImageCount = 0;
    m_pChImage.reset();
    m_pDocument = nullptr;
    m_pWnd = nullptr;
    m_bAutoApply = 0;
    m_pOwnedDWDst = nullptr;
}

// A copy keeps the same caller images but never the other object's private ones: each private
// copy (and each channel image) is duplicated, so both objects free only what they own. All
// new storage is built before anything of this object is released, so a failed allocation
// leaves this object as it was.
void CPxIPBase::copyFrom(const CPxIPBase& other) {
    std::unique_ptr<CPxImage> src, dst;
    if (other.m_bSrcOwner && other.m_pSrcImage) src.reset(new CPxImage(*other.m_pSrcImage));
    const bool typedDst = other.m_pOwnedDWDst != nullptr;
    if (typedDst) {
        dst.reset(new CPxDWImage(*other.m_pOwnedDWDst));  // an adopted work image keeps its type
    } else if (other.m_bDstOwner && other.m_pDstImage && other.m_pDstImage != other.m_pSrcImage) {
        dst.reset(new CPxImage(*other.m_pDstImage));
    }
    std::unique_ptr<CPxDWImage[]> channels;
    const int count = other.m_pChImage ? other.m_nChImageCount : 0;
    if (count > 0) {
        channels.reset(new CPxDWImage[static_cast<size_t>(count)]);
        for (int i = 0; i < count; ++i) channels[i] = other.m_pChImage[i];
    }
    CPxBImage mask;
    if (other.m_bAOIMaskBuilt) mask.Create(static_cast<const CPxImage&>(other.m_AOIMask));

    Clean();
    m_pSrcImage = src ? src.get() : other.m_pSrcImage;
    if (other.m_pDstImage == other.m_pSrcImage) {
        m_pDstImage = m_pSrcImage;  // one image in both roles: one copy, owned once
    } else {
        m_pDstImage = dst ? dst.get() : other.m_pDstImage;
    }
    m_bSrcOwner = src ? 1 : 0;
    m_bDstOwner = dst ? 1 : 0;
    m_pOwnedDWDst = typedDst ? static_cast<CPxDWImage*>(dst.get()) : nullptr;
    src.release();
    dst.release();
    m_nChImageCount = count;
    m_pChImage = std::move(channels);
    m_rectAOI = other.m_rectAOI;
    m_AOIMaskSize = other.m_AOIMaskSize;
    m_bAOIMaskBuilt = other.m_bAOIMaskBuilt;
    if (m_bAOIMaskBuilt) {
        m_AOIMask.Create(static_cast<const CPxImage&>(mask));
    } else {
        m_AOIMask.Destroy();
    }
    // Spans over a mask point at this object's own copy of it.
    m_AOISpans = other.m_AOISpans.GetKind() == px::AOISpans::Kind::kMask
                     ? px::AOISpans::FromMask(m_AOIMask, m_rectAOI)
                     : other.m_AOISpans;
    m_pDocument = other.m_pDocument;
    m_pWnd = other.m_pWnd;
    m_bAutoApply = other.m_bAutoApply;
}

// ---------------------------------------------------------------------------------------------
// Ownership

void CPxIPBase::Clean() {
    CPxImage* src = m_bSrcOwner ? m_pSrcImage : nullptr;
    CPxImage* dst = m_bDstOwner ? m_pDstImage : nullptr;
    m_pSrcImage = nullptr;
    m_pDstImage = nullptr;
    m_bSrcOwner = 0;
    m_bDstOwner = 0;
    m_pOwnedDWDst = nullptr;
    if (dst == src) dst = nullptr;  // the same image owned in both roles is freed once
    delete src;
    delete dst;
    CleanChImage();
}

void CPxIPBase::CleanChImage() {
    m_pChImage.reset();
    m_nChImageCount = 0;
}

void CPxIPBase::bind(CPxImage* src, int srcOwned, CPxImage* dst, int dstOwned) {
    CPxImage* oldOwned[2] = {m_bSrcOwner ? m_pSrcImage : nullptr,
                             m_bDstOwner ? m_pDstImage : nullptr};
    auto ownedBefore = [&](const CPxImage* p) {
        return p && (p == oldOwned[0] || p == oldOwned[1]);
    };
    // An image this object already owns stays owned in whichever role it is bound again.
    if (ownedBefore(src)) srcOwned = 1;
    if (ownedBefore(dst)) dstOwned = 1;
    if (src == dst && srcOwned && dstOwned) dstOwned = 0;  // one owner flag per image

    m_pSrcImage = src;
    m_pDstImage = dst;
    m_bSrcOwner = srcOwned ? 1 : 0;
    m_bDstOwner = dstOwned ? 1 : 0;
    if (m_pOwnedDWDst != dst) m_pOwnedDWDst = nullptr;  // only a re-bound adopted image stays
    if (oldOwned[1] == oldOwned[0]) oldOwned[1] = nullptr;
    for (CPxImage* p : oldOwned) {
        if (p && p != src && p != dst) delete p;
    }
    CleanChImage();
}

// ---------------------------------------------------------------------------------------------
// Binding

int CPxIPBase::bindPair(CPxImage& dst, CPxImage& src) {
    if (!dst.CheckCreated()) {
        dst.Create(src.GetColorModel(), src.Width(), src.Height(), 1);
    }
    bind(&src, 0, &dst, 0);
    return 1;
}

int CPxIPBase::bindCopy(CPxImage& image, int inPlace) {
    // The copy is made before anything is released: image may be one of this object's own
    // private copies, and a failed allocation leaves the object unchanged.
    std::unique_ptr<CPxImage> copy(new CPxImage(image));
    if (inPlace) {
        bind(copy.get(), 1, &image, 0);
    } else {
        bind(&image, 0, copy.get(), 1);
    }
    copy.release();
    return 1;
}

int CPxIPBase::SetImage(CPxImage& dst, CPxImage& src) {
    bindPair(dst, src);
    CreateAOI();
    return 1;
}

int CPxIPBase::SetImage(CPxImage& image, int inPlace) {
    bindCopy(image, inPlace);
    CreateAOI();
    return 1;
}

int CPxIPBase::BindOwnedDst(CPxImage& src, std::unique_ptr<CPxDWImage> dst) {
    CPxDWImage* adopted = dst.get();
    bind(&src, 0, adopted, adopted ? 1 : 0);
    dst.release();
    m_pOwnedDWDst = adopted;
    CreateAOI();
    return 1;
}

int CPxIPBase::SetSingleImage(CPxImage& image) {
    if (!image.CheckCreated()) return 0;
    bind(&image, 0, &image, 0);
    CreateAOI();
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Area of interest

const CPxBImage& CPxIPBase::GetAOIMask() const {
    if (!m_bAOIMaskBuilt) {
        m_bAOIMaskBuilt = true;
        if (m_AOIMaskSize.cx > 0 && m_AOIMaskSize.cy > 0) {
            m_AOIMask.Create(m_AOIMaskSize.cx, m_AOIMaskSize.cy, 1);  // cleared
            m_AOISpans.FillMask(m_AOIMask, 255);
        } else {
            m_AOIMask.Destroy();
        }
    }
    return m_AOIMask;
}

void CPxIPBase::setSpans(px::AOISpans spans, CSize maskSize) {
    m_AOISpans = std::move(spans);
    m_AOIMaskSize = maskSize;
    m_bAOIMaskBuilt = false;
    m_AOIMask.Destroy();
}

int CPxIPBase::createAOI() {
    if (!m_pSrcImage || !m_pSrcImage->CheckCreated()) {
        m_rectAOI.SetRectEmpty();
        setSpans(px::AOISpans(), CSize(0, 0));
        return 0;
    }
    const CPxImageInfo& info = m_pSrcImage->GetImageInfo();
    m_rectAOI = info.GetAOIRect(1);
    setSpans(px::AOISpans::FromInfo(info), m_pSrcImage->GetSize());
    return 1;
}

int CPxIPBase::CreateAOI() {
    return createAOI();
}

int CPxIPBase::SetAOI(CRect& rect) {
    if (!m_pSrcImage || !m_pSrcImage->CheckCreated()) return 0;
    const int width = m_pSrcImage->Width();
    const int height = m_pSrcImage->Height();
    rect.left = std::max<LONG>(rect.left, 0);
    rect.top = std::max<LONG>(rect.top, 0);
    rect.right = std::min<LONG>(rect.right, width);
    rect.bottom = std::min<LONG>(rect.bottom, height);
    m_rectAOI = rect;
    // A rectangle lying wholly outside the source clips to an inverted one: no pixel is inside.
    setSpans(px::AOISpans::FromRect(rect), CSize(width, height));
    return 1;
}

int CPxIPBase::SetAOI(CPxBImage* mask) {
    if (!mask) return 0;
    if (mask != &m_AOIMask) {
        m_AOIMask.Create(static_cast<const CPxImage&>(*mask));
    } else {
        GetAOIMask();  // SetAOI(&its own mask): make sure it holds the current area
    }
    m_bAOIMaskBuilt = true;
    m_AOIMaskSize = m_AOIMask.GetSize();
    int right = m_AOIMask.Width();
    int bottom = m_AOIMask.Height();
    // A mask larger than the source must not lead an operator outside the source's pixels.
    if (m_pSrcImage && m_pSrcImage->CheckCreated()) {
        right = std::min(right, m_pSrcImage->Width());
        bottom = std::min(bottom, m_pSrcImage->Height());
    }
    m_rectAOI.SetRect(0, 0, right, bottom);
    m_AOISpans = px::AOISpans::FromMask(m_AOIMask, m_rectAOI);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Results and display

int CPxIPBase::CheckDstFits() const {
    return (m_pSrcImage && m_pDstImage && m_pSrcImage->CheckCreated() &&
            m_pDstImage->CheckCreated() && m_pDstImage->Width() >= m_pSrcImage->Width() &&
            m_pDstImage->Height() >= m_pSrcImage->Height())
               ? 1
               : 0;
}

int CPxIPBase::ApplyImage() {
    if (!m_pSrcImage || !m_pDstImage) return 0;
    if (m_pSrcImage == m_pDstImage) return m_pSrcImage->CheckCreated() ? 1 : 0;
    CRect rect = m_pSrcImage->GetImageInfo().GetAOIRect(1);
    // The destination may be a caller image smaller than the source (SetImage(dst, src) with
    // a created dst): copy only the pixels both images have.
    const CRect dstRect = m_pDstImage->GetRect();
    rect.right = std::min(rect.right, dstRect.right);
    rect.bottom = std::min(rect.bottom, dstRect.bottom);
    if (rect.right < rect.left) rect.right = rect.left;
    if (rect.bottom < rect.top) rect.bottom = rect.top;
    return CPxImageUtil::CopyImage(*m_pSrcImage, *m_pDstImage, rect);
}

int CPxIPBase::UpdateImage() {
    if (CDocument* document = m_pDocument) {
        document->UpdateAllViews(nullptr, 0, nullptr);
        return 1;
    }
    if (CWnd* wnd = m_pWnd) {
        wnd->Invalidate(TRUE);
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Channel work images

int CPxIPBase::CreateChImage(int count) {
    CleanChImage();
    if (!m_pSrcImage || !m_pSrcImage->CheckCreated()) return 0;
    if (count <= 0) return 1;
    std::unique_ptr<CPxDWImage[]> channels(new CPxDWImage[static_cast<size_t>(count)]);
    for (int i = 0; i < count; ++i) {
        channels[i].Create(m_pSrcImage->Width(), m_pSrcImage->Height(), 1);
    }
    m_pChImage = std::move(channels);
    m_nChImageCount = count;
    return 1;
}

CPxDWImage* CPxIPBase::GetChImage(int i) {
    if (i < 0 || i >= m_nChImageCount || !m_pChImage) return nullptr;
    return &m_pChImage[i];
}
