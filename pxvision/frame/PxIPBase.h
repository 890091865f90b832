// CPxIPBase: the processing base of the image-to-image operators.
//
// The base decides once where an operator reads (the source) and where it writes (the
// destination), and takes the source's area of interest as a clipped rectangle plus a
// full-size byte mask. Operators derived from it never allocate their destination and never
// interpret a region: they loop over the rows of GetAOIRect() (px::ForEachRow on the source's
// info) and process the pixels whose mask byte is non-zero (px::ForEachSpan).
//
// Three ways to bind:
//   SetImage(image, 0)    reads the caller's image, writes a private copy; the caller's image
//                         changes only on ApplyImage (the interactive "preview, then commit").
//   SetImage(image, 1)    reads a private copy, writes the caller's image at once.
//   SetImage(dst, src)    two caller images, nothing owned; an empty dst is created first.
//   SetSingleImage(image) one caller image as source and destination (in place, no copy).
//
// Ownership: private copies belong to this object and are freed by the next binding and by
// the destructor; caller images are never freed. A copy of the object (copy constructor,
// assignment) gets its own private copies and channel images, so two objects never free the
// same image. An image this object owns that is handed back to a binding call (for example
// SetImage(*GetDstImage(), 0) to chain a second operation on a preview) stays owned and alive
// rather than being freed under the caller.
//
// The ten virtual operations keep this slot order: the three binding forms, the two SetAOI,
// ApplyImage, UpdateImage, GetChImage, CreateAOI, CreateChImage. The destructor is virtual and
// comes after them, so deleting an operator through a CPxIPBase pointer is safe.
//
// One thread drives an object at a time; while an operation runs on a worker thread only
// UpdateImage may be called from another thread (it reads the document or window pointer).
#pragma once

#include <memory>

#include "pxvision/image/PxAOISpans.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxTypedImage.h"
#include "pxvision/platform/PxExport.h"
#include "pxvision/platform/PxGeometry.h"

class CDocument;
class CWnd;

class PX_API CPxIPBase {
public:
    // Binds nothing: no images, the empty rectangle, an empty mask, no channel images.
    CPxIPBase();
    // As SetImage(image, inPlace).
    CPxIPBase(CPxImage& image, int inPlace);
    // As SetImage(dst, src).
    CPxIPBase(CPxImage& dst, CPxImage& src);
    // The same caller images, area of interest, document, window and apply flag; private
    // copies and channel images are copied, not shared (see the header comment).
    CPxIPBase(const CPxIPBase& other);
    CPxIPBase& operator=(const CPxIPBase& other);

    // --- Virtual slots 1 .. 8 (public), in this order.

    // Binds two caller images without ownership: destination dst, source src. A dst that is not
    // created is first created through its virtual Create(src model, src width, src height, 1).
    // Then CreateAOI(). Returns 1. dst and src may be the same image. Operators write dst at
    // the source's coordinates: a created dst smaller than src is the caller's error and is
    // reported by CheckDstFits().
    virtual int SetImage(CPxImage& dst, CPxImage& src);
    // inPlace non-zero: source := a private copy of image, destination := image (results go
    // straight into the caller's image). inPlace 0: source := image, destination := a private
    // copy (results stay in the copy until ApplyImage). Then CreateAOI(). Returns 1.
    virtual int SetImage(CPxImage& image, int inPlace);
    // 0 (nothing changed) when the image is not created. Otherwise source := destination :=
    // image without ownership, CreateAOI(), 1.
    virtual int SetSingleImage(CPxImage& image);
    // 0 for null. Otherwise the AOI mask := a copy of mask and the AOI rectangle := the whole
    // mask (0, 0, mask width, mask height), not the bounding box of its non-zero bytes; with a
    // created source the rectangle is further limited to the source, so operators never leave
    // it. Returns 1.
    virtual int SetAOI(CPxBImage* mask);
    // 0 without a created source. Otherwise clips rect to the source (left, top := at least 0;
    // right, bottom := at most width, height), writes the clipped values back into rect and
    // into the AOI rectangle, and re-creates the mask at the source's size with 255 inside the
    // clipped rectangle and 0 elsewhere. The source's own area of interest is not changed.
    // Returns 1.
    virtual int SetAOI(CRect& rect);
    // Copies the destination's pixels inside the source's own area-of-interest rectangle
    // (GetAOIRect(1) of the source's info) into the source (CPxImageUtil::CopyImage); the mask
    // is not consulted. 0 unless a source and a destination are bound, either is not created
    // or their models differ; else 1. A destination smaller than that rectangle is copied only
    // where it has pixels. With source and destination the same image there is nothing to copy
    // (1 when it is created).
    virtual int ApplyImage();
    // With a document: its UpdateAllViews(null, 0, null), 1. Else with a window: its
    // Invalidate(TRUE) (whole client area, background erased), 1. Else 0.
    virtual int UpdateImage();
    // The i-th channel work image, or null when i is negative or not below the count.
    virtual CPxDWImage* GetChImage(int i);

protected:
    // --- Virtual slots 9 and 10 (protected).

    // With a created source: the AOI rectangle := the source's area bounding box clipped to the
    // source, the mask := re-created at the source's size, 255 inside the area; returns 1.
    // Without one: the rectangle becomes empty, the mask is destroyed, returns 0.
    virtual int CreateAOI();
    // Deletes the channel images, then creates count (negative: 0) cleared CPxDWImage (model
    // 500) of the source's width and height. 0 (no channel images) without a created source;
    // else 1.
    virtual int CreateChImage(int count);

public:
    // Calls Clean(): frees the private copies and the channel images.
    virtual ~CPxIPBase();

    // --- Accessors
    CPxImage* GetSrcImage() const { return m_pSrcImage; }
    CPxImage* GetDstImage() const { return m_pDstImage; }
    // The rectangle operators loop over and the full-size mask they honour.
    const CRect& GetAOIRect() const { return m_rectAOI; }
    // The mask is made on first use from the spans (255 inside, 0 outside, the source's size),
    // so operators that walk the spans never pay for a full-size mask.
    const CPxBImage& GetAOIMask() const;
    // The same area as runs per row: the rectangle, the region's bands (cost follows the
    // area) or, after SetAOI(mask), the mask's non-zero runs inside the AOI rectangle.
    const px::AOISpans& GetAOISpans() const { return m_AOISpans; }
    int GetChImageCount() const { return m_nChImageCount; }
    // 1 when the source (destination) is a private copy this object frees.
    int CheckSrcOwner() const { return m_bSrcOwner; }
    int CheckDstOwner() const { return m_bDstOwner; }
    // Document and window are not owned; the document wins when both are set.
    void SetDocument(CDocument* document) { m_pDocument = document; }
    CDocument* GetDocument() const { return m_pDocument; }
    void SetWnd(CWnd* wnd) { m_pWnd = wnd; }
    CWnd* GetWnd() const { return m_pWnd; }
    // Read by the image filter: non-zero makes it ApplyImage after every successful operation.
    void SetAutoApply(int autoApply) { m_bAutoApply = autoApply; }
    int GetAutoApply() const { return m_bAutoApply; }

protected:
    // 1 when a source and a destination are bound and created and the destination is at least
    // as wide and as high as the source: the precondition of an operator that writes the
    // destination at source coordinates.
    int CheckDstFits() const;
    // Frees the private copies (the caller's images are left alone) and the channel images;
    // unbinds both images. The area of interest, document, window and apply flag stay.
    void Clean();
    // Deletes the channel images and sets the count to 0.
    void CleanChImage();
    // Every field zero; the mask is left as it is (an embedded image, empty when constructed).
    void OnConstructed();
    // For operators whose destination is a typed work image of their own (the Hough
    // accumulator): binds src without ownership as the source and adopts dst as the owned
    // destination, then CreateAOI(). The previous private copies are freed as by any binding.
    // Null dst binds the source alone (no destination). Copies of this object copy an adopted
    // destination as a CPxDWImage, so the copy's destination keeps its type. Returns 1.
    int BindOwnedDst(CPxImage& src, std::unique_ptr<CPxDWImage> dst);
    // The adopted destination while it is still bound, else null (any later binding call
    // replaces it, and the pointer then reads null instead of dangling).
    CPxDWImage* GetOwnedDWDst() const { return m_pOwnedDWDst; }

    CPxImage* m_pSrcImage;
    CPxImage* m_pDstImage;
    int32_t m_bSrcOwner;
    int32_t m_bDstOwner;
    CRect m_rectAOI;
    // Built lazily by GetAOIMask (see there); read it through GetAOIMask, not directly.
    mutable CPxBImage m_AOIMask;
    mutable bool m_bAOIMaskBuilt = false;
    CSize m_AOIMaskSize{0, 0};
    px::AOISpans m_AOISpans;
    int32_t m_nChImageCount;
    std::unique_ptr<CPxDWImage[]> m_pChImage;
    CDocument* m_pDocument;
    CWnd* m_pWnd;
    int32_t m_bAutoApply;

private:
    CPxDWImage* m_pOwnedDWDst = nullptr;  // the destination when adopted by BindOwnedDst

    // The binding step shared by the constructors and the virtual binding calls: the new
    // source and destination with their ownership, then the old private copies that are not
    // re-bound are freed and the channel images deleted. An owned image that is re-bound stays
    // owned whichever role it takes.
    void bind(CPxImage* src, int srcOwned, CPxImage* dst, int dstOwned);
    int bindPair(CPxImage& dst, CPxImage& src);
    int bindCopy(CPxImage& image, int inPlace);
    int createAOI();
    // The area becomes spans over a mask of the given size, the mask to be built on demand.
    void setSpans(px::AOISpans spans, CSize maskSize);
    void copyFrom(const CPxIPBase& other);
};
