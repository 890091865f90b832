// Segmentation of a binary image (objects 255, background 0) into an object tree.
//
// CPxSegmentation labels the objects and the background components inside the area of
// interest (CPxLabel, objects first, background with the other connectivity), makes one
// segment object (CPxSegObject) per label, traces each border (CPxTraceBorder) and links the
// containment tree: an object's parent is the background component around it, a hole's parent
// is the object around it. Optional rules (CPxSegmentationInfo): objects touching the edge of
// the image or of the area are invalidated, holes are merged into their objects; with
// updateImage these changes are written into the source, and a second pass relabels it.
//
// Progress: Create reports its stages through PXF_GetProgressManager() (first pass: labelling
// up to 300, segmentation up to 700, done at 1000; second pass: labelling up to 800,
// segmentation up to 900) and gives up with 0 when a stage is refused (cancelled), keeping
// what the finished stages produced. When the second pass still changes something (always the
// case without updateImage, since the image then is the same), Create cancels the progress run
// and returns 0.
//
// Segment objects are indexed by label (GetSO(label)); parent and child indices are labels.
// The source image must outlive the segmentation; Create changes it (noise removal always,
// border removal and hole filling with updateImage). Single-threaded.
#pragma once

#include <cstdint>

#include "pxvision/image/PxImage.h"
#include "pxvision/objects/PxLabel.h"
#include "pxvision/objects/PxTraceBorder.h"
#include "pxvision/platform/PxArray.h"
#include "pxvision/platform/PxExport.h"
#include "pxvision/platform/PxGeometry.h"
#include "pxvision/platform/PxRgn.h"

// The four settings of a segmentation, stored as a 16-byte file: the four fields as signed
// 32-bit little-endian integers in this order, no header.
class PX_API CPxSegmentationInfo {
public:
    CPxSegmentationInfo() { LoadDefault(); }

    // neighbor 0, removeBorder 0, fillHoles 0, minSize 32.
    void LoadDefault();
    // Creates or truncates the file and writes the 16 bytes. 1, or 0 when the file cannot be
    // written.
    int Save(const char* path) const;
    // Reads the 16 bytes. 1; 0 with the settings unchanged when the file cannot be read, is
    // shorter than 16 bytes, or holds a neighbor other than 0 or 1 or a negative minSize.
    int Load(const char* path);

    int32_t neighbor;      // PXT_IPNeighbor of the objects; the background takes the other one
    int32_t removeBorder;  // non-zero: objects touching the image's or the area's edge go
    int32_t fillHoles;     // non-zero: holes are merged into their objects
    int32_t minSize;       // objects of fewer pixels are deleted from the source first
};

class CPxSegmentation;

// One segment: an object or a background component of the labelling.
class PX_API CPxSegObject {
public:
    explicit CPxSegObject(CPxSegmentation* owner = nullptr);
    ~CPxSegObject();

    void SetSegmentation(CPxSegmentation* owner) { m_pOwner = owner; }

    // Its label in the owner's index image (-1 until set).
    int GetID() const { return m_nID; }
    // 1, 2, 3 ... for objects in label order; -1 for background segments.
    int GetObjectNumber() const { return m_nObjectNumber; }
    // The source value at the start point: 255 for objects, 0 for background.
    int GetValue() const { return m_nValue; }
    // The label's rectangle (right and bottom exclusive).
    CRect& GetMER() { return m_MER; }
    // The first pixel: the leftmost pixel of the label in the rectangle's top row.
    CPoint GetStartPoint() const { return CPoint(m_nStartX, m_nStartY); }
    int GetPixelCount() const { return m_nPixelCount; }
    int GetBoundaryPtCount() const { return m_nBoundaryCount; }
    // The closed border chain (GetBoundaryPtCount() points), or null.
    CPoint* GetBoundaryPoints() { return m_Boundary.GetData(); }
    // 1 when the border touches the edge of the image or of the area of interest.
    int GetConnectBorder() const { return m_nConnectBorder; }
    // Index (label) of the segment around it; -1 when none.
    int GetParent() const { return m_nParent; }
    // Indices (labels) of the segments whose parent it is.
    CUIntArray& GetChildren() { return m_Children; }
    // 1; 0 once invalidated by border removal.
    int CheckValid() const { return m_bValid; }
    // The owner's index rows (row y, column x), or null.
    int** Get2DIndex();

    // Replaces the border by a copy of the first count points (fewer when the array is
    // shorter; none for a null array).
    void SetBoundary(CArray<CPoint, CPoint>* points, int count);
    // Writes 1 into rows at every pixel of its rectangle that carries its label.
    void CopyObInfo(unsigned char** rows);
    // Writes 0 into the source image at every such pixel.
    void DeleteObInfo();
    // A pixel of the segment near the middle of its rectangle: from the rectangle's centre
    // upwards to the first pixel carrying its label. When there is none, shows "Error in
    // GetMWCenter in SegObject" and returns (x, -1).
    CPoint GetMWCenter();
    // Its pixels as a region (one rectangle per horizontal run). 0 when the rectangle has no
    // rows; otherwise 1 with rgn holding the region (any earlier region released).
    int GetRgn(CRgn& rgn);
    // Peels one border layer: the four-connected border pixels get the opposite of its value
    // in the source, then its children grow by one layer (ExpandBoundary). Returns 1.
    int ShrinkBoundary();
    // Grows one layer: the eight neighbours (inside the image and the area) of every stored
    // border point get its value, then its children are peeled (ShrinkBoundary). Returns 1.
    int ExpandBoundary();

protected:
    void Clean();

private:
    friend class CPxSegmentation;

    // The two operations recurse into the children; depth stops a malformed tree (a cycle).
    void shrink(int depth);
    void expand(int depth);
    bool tooDeep(int depth) const;
    template <class Visit>
    void forEachOwnPixel(Visit&& visit);

    CPxSegmentation* m_pOwner;
    int32_t m_nID;
    int32_t m_nObjectNumber;
    int32_t m_nValue;
    CRect m_MER;
    int32_t m_nStartX;
    int32_t m_nStartY;
    int32_t m_nBoundaryCount;
    CArray<CPoint, CPoint> m_Boundary;
    int32_t m_nConnectBorder;
    int32_t m_nPixelCount;
    int32_t m_nParent;
    CUIntArray m_Children;
    int32_t m_bValid;
};

class PX_API CPxSegmentation {
public:
    CPxSegmentation();
    ~CPxSegmentation();
    CPxSegmentation(const CPxSegmentation&) = delete;
    CPxSegmentation& operator=(const CPxSegmentation&) = delete;

    // The whole procedure (see above): 1 on success, 0 on cancellation or failure (no source,
    // or a second pass that still changes the image).
    int Create(CPxBImage* source, int updateImage);
    // Builds the segment objects from the current labelling: start points, values, object
    // numbers, tree, border rule, hole filling and pixel counts. 1, or 0 when border removal
    // or hole filling changed something that calls for a second pass.
    int Segmentation();
    // Traces every valid segment, links parents and children and applies the border rule;
    // returns the number of object segments touching the edge.
    int CheckParent();
    // Merges the holes (background children) of every valid object into it (their pixel counts
    // move to the object); returns the number of objects that had children.
    int FillHole();
    // Deletes all segment objects and zeroes both counts.
    void Initialize();

    int GetSOCount() const { return m_SegObjects.GetSize(); }
    // The segment object at index (= label); a bad index raises CInvalidArgException.
    CPxSegObject* GetSO(int index) { return static_cast<CPxSegObject*>(m_SegObjects.GetAt(index)); }
    int GetTotalCount() const { return m_Label.GetTotalCount(); }
    int GetObjectCount() const { return m_Label.GetObjectCount(); }
    CPxLabel& GetLabel() { return m_Label; }
    CPxTraceBorder& GetTraceBorder() { return m_Tracer; }
    CPxSegmentationInfo& GetSegInfo() { return m_Info; }
    CRect& GetAOIRect() { return m_Label.GetAOIRect(); }
    CPxBImage& GetAOIMask() { return m_Label.GetAOIMask(); }
    // The source image.
    CPxBImage* GetObInfo() const { return m_pSource; }
    int GetUpdateImage() const { return m_bUpdateImage; }

protected:
    // Deletes the segment objects and empties the array.
    void Clean();
    // Deletes the invalid segment objects, closes the gaps and lowers both counts by the
    // number removed (parent and child indices are not renumbered).
    void RemoveInvalidSO();

private:
    // The labelling of one pass: objects 255 with the settings, background labelled too.
    void labelSource();
    void findStartPoints();

    CPxSegmentationInfo m_Info;
    CPxBImage* m_pSource;
    CPxLabel m_Label;
    CPxTraceBorder m_Tracer;
    CPtrArray m_SegObjects;  // owned CPxSegObject*, index = label
    int32_t m_nSOCount;
    int32_t m_nObjectSOCount;
    int32_t m_bUpdateImage;
};
