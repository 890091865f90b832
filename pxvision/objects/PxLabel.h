// CPxLabel: connected-component labelling of one pixel value of a binary image, inside the
// image's area of interest.
//
// The result is an index image (one 32-bit label per pixel, -1 for none) and, per label, its
// minimum enclosing rectangle (MER: left, top = smallest x, y; right, bottom = largest + 1) and
// its pixel count. Labels are consecutive from 0 and numbered in the raster order (top to
// bottom, then left to right) of each component's first pixel. With background labelling the
// background components (the other connectivity) follow the objects: object labels are
// 0 .. GetObjectCount() - 1, background labels GetObjectCount() .. GetTotalCount() - 1.
//
// Algorithm: two passes over the area's bounding rectangle with a union-find over horizontal
// runs, not pixels (see PxLabelRuns.h): runs row by row, runs of consecutive rows joined where
// they touch, classes numbered by their first run, then the runs written into the index image.
// Rectangles and pixel counts come from the runs. Positions outside the area's bounding
// rectangle count as not set (no run continues from the column left of it, no link to the row
// above it).
//
// The five-argument Create reports its stages through PXF_GetProgressManager() (AddChild(end,
// 1) ... EndChild() on the scale 1000) and gives up with 0 as soon as a stage is refused
// (cancelled). It always leaves counts, rectangles and pixel counts that agree: a cancel leaves
// the labels of the last finished labelling stage (or none).
//
// Interface for the operators built on it (segmentation, watershed): GetIndexImage() /
// Get2DIndex() give the label rows (row y, column x) and GetAOIMask() the area's mask, which is
// what CPxTraceBorder takes; GetMER() and GetPixelCount() are valid for 0 <= label <
// GetTotalCount() after Create.
//
// Single-threaded: one thread drives an object at a time. The source must outlive the calls;
// noise removal writes into it.
#pragma once

#include <cstdint>
#include <vector>

#include "pxvision/image/PxAOISpans.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxTypedImage.h"
#include "pxvision/platform/PxExport.h"
#include "pxvision/platform/PxGeometry.h"

// Connectivity of the labelled objects.
enum PXT_IPNeighbor : int32_t {
    NEIGHBOR_4 = 0,  // left, right, upper and lower neighbours
    NEIGHBOR_8 = 1,  // and the four diagonal ones
};

namespace px::detail {
struct RunTable;
}

class PX_API CPxLabel {
public:
    // Neighbourhood 4, no source, counts 0, no rectangles, empty images.
    CPxLabel();
    // Copies refer to the same source and own copies of the index image, the mask, the
    // rectangles and the pixel counts.
    CPxLabel(const CPxLabel& other);
    CPxLabel& operator=(const CPxLabel& other);
    virtual ~CPxLabel();

    // Labels the pixels of source equal to value inside its area of interest. Returns the
    // total count (0 for no source).
    int Create(CPxBImage* source, PXT_IPNeighbor nb, unsigned char value);
    // Labels, removes the objects of fewer than minSize pixels from the source, labels again
    // and, with labelBackground, labels the background with the other connectivity after the
    // objects. The background is the pixels equal to 0, or equal to 255 when value is 0 (objects
    // of value 0 on a white background). Returns the total count; 0 when cancelled or without a
    // source.
    int Create(CPxBImage* source, PXT_IPNeighbor nb, int minSize, int labelBackground,
               unsigned char value);
    // One labelling pass: writes labels firstLabel, firstLabel + 1, ... into the index image at
    // the pixels equal to value inside the area of interest (other pixels are not written) and
    // returns firstLabel + the number of components. Counts and rectangles are not updated.
    // Needs a source and an index image of its size (Create made them); 0 otherwise.
    int Label(int firstLabel, PXT_IPNeighbor nb, unsigned char value);
    // Clears in the source every object 0 .. GetObjectCount() - 1 with fewer than minSize
    // pixels inside its rectangle: its pixels take the background's value (0, or 255 for
    // objects of value 0). Returns how many were cleared. minSize 0: nothing. The index
    // image, counts and rectangles are not changed.
    int RemoveNoise(int minSize);

    int GetObjectCount() const { return m_nObjectCount; }
    int GetTotalCount() const { return m_nTotalCount; }
    // The label's rectangle, for 0 <= label < GetTotalCount(); (0, 0, 0, 0) for any other.
    CRect GetMER(int label) const;
    // The label's pixel count, for 0 <= label < GetTotalCount(); 0 for any other.
    int GetPixelCount(int label) const;
    // The label at (x, y); -1 outside the mask image or where the mask is 0.
    int GetIndex(int x, int y) const;
    // Writes a label under the same conditions as GetIndex reads one; 1, or 0 without writing.
    int SetIndex(int x, int y, int label);
    CPxDWImage& GetIndexImage() { return m_IndexImage; }
    // Row table of the index image: Get2DIndex()[y][x].
    int** Get2DIndex() { return m_indexRows.empty() ? nullptr : m_indexRows.data(); }
    int Width() const { return m_IndexImage.Width(); }
    int Height() const { return m_IndexImage.Height(); }
    CPxBImage& GetAOIMask() { return m_AOIMask; }
    CRect& GetAOIRect() { return m_AOIRect; }
    PXT_IPNeighbor GetNeighbor() const { return m_Neighbor; }
    CPxBImage* GetSource() const { return m_pSource; }

protected:
    // Destroys the index image and creates it at the source's size, filled with -1.
    void InitIndex();
    void CleanIndex();
    // Rectangle and pixel-count arrays of GetTotalCount() entries (contents unset).
    void InitMER();
    void CleanMER();
    void Clean();
    // Rectangles and pixel counts of every label from the index image (scan of the area's
    // rectangle); a label without pixels gets (width - 1, height - 1, 1, 1) and count 0.
    void ComputeMER();

private:
    // Stores nb and the source, takes its area of interest and creates the index image (not
    // filled). 0 without a source.
    int bind(CPxBImage* source, PXT_IPNeighbor nb);
    // A labelling pass into table; writes the runs, with fillRest every other pixel -1 too.
    int labelPass(px::detail::RunTable& table, int firstLabel, PXT_IPNeighbor nb,
                  unsigned char value, bool fillRest);
    // Rectangles and pixel counts of the labels from the runs of the given passes.
    void merFromRuns(const px::detail::RunTable* const* tables, int count);
    void fillIndex(int32_t value);
    void buildRowTable();

    PXT_IPNeighbor m_Neighbor;
    CPxBImage* m_pSource;
    unsigned char m_nValue;  // the objects' value of the last Create
    CPxDWImage m_IndexImage;
    CPxBImage m_AOIMask;
    CRect m_AOIRect;
    int32_t m_nTotalCount;
    int32_t m_nObjectCount;
    px::AOISpans m_spans;  // the area's spans, taken with the mask
    std::vector<CRect> m_MER;
    std::vector<int32_t> m_pixelCount;
    std::vector<int*> m_indexRows;
};
