// CPxTraceBorder: follows the outer border of one label in a label image (CPxLabel's index
// image) and returns it as a closed chain of pixel positions, recording on the way what lies
// beyond the border.
//
// Direction codes, anticlockwise on screen (y grows downwards):
//   0 up (x, y - 1)       1 up-left (x - 1, y - 1)   2 left (x - 1, y)   3 down-left (x - 1, y + 1)
//   4 down (x, y + 1)     5 down-right (x + 1, y + 1) 6 right (x + 1, y)  7 up-right (x + 1, y - 1)
//
// The neighbour search starts 90 degrees clockwise of the direction of arrival and turns
// anticlockwise by the step (1: eight-connected border, 2: four-connected), so the tracer keeps
// the outside on its right; started at a label's first pixel in raster order it runs down the
// label's left side first. The chain is closed: the start stands first and, once the tracer is
// back, last as well; a pixel passed twice (a one-pixel neck) stands twice.
//
// Findings of the last trace:
//   connect border: 1 when a neighbour looked at lay outside the image or outside the mask;
//   connect index:  the label of the last neighbour looked at that lies inside the mask with
//                   another label (-1 for an unlabelled pixel; -1 when there was none). For an
//                   isolated pixel it is taken from the four-neighbours only, so a one-pixel
//                   hole reports the object around it, not a diagonal neighbour beyond it.
//
// Trace answers 0 (and the chain is not a border) when the start does not carry the label,
// lies outside the mask, is an inner pixel of the label (every neighbour of its connectivity
// carries it), or the walk does not close within a step limit (8 x the pixel count, which no
// closed border exceeds).
//
// With a labelling (CPxLabel, PxLabel.h):
//     CPxTraceBorder tracer(label.Width(), label.Height(), label.Get2DIndex(),
//                           label.GetAOIMask().Get2DData());
//     tracer.Trace(id, start.x, start.y, 0);  // start: the label's first pixel in raster order
//
// The images are not owned. No shared state; one object per thread.
#pragma once

#include <cstdint>
#include <vector>

#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxTypedImage.h"
#include "pxvision/platform/PxArray.h"
#include "pxvision/platform/PxExport.h"
#include "pxvision/platform/PxGeometry.h"

class PX_API CPxTraceBorder {
public:
    // Empty chain, connect border 0, connect index -1, no images.
    CPxTraceBorder();
    // Take the row tables of both images and the mask's width and height (the index image
    // must be at least as large); connect border 0, connect index -1, step 1.
    CPxTraceBorder(CPxDWImage* index, CPxBImage* mask);
    CPxTraceBorder(int width, int height, int** indexRows, unsigned char** maskRows);
    virtual ~CPxTraceBorder();

    void Create(CPxDWImage* index, CPxBImage* mask);
    void Create(int width, int height, int** indexRows, unsigned char** maskRows);

    // Traces the border of label from (x, y), a border pixel carrying it; fourConnected
    // non-zero selects step 2, zero step 1. Returns 1 when the chain closed (or the pixel is
    // isolated), 0 for a bad start or a walk that did not close (see above).
    int Trace(int label, int x, int y, int fourConnected);

    CArray<CPoint, CPoint>& GetPtArray() { return m_PtArray; }
    int GetPtCount() const { return m_PtArray.GetSize(); }
    int GetConnectIndex() const { return m_nConnectIndex; }
    int GetConnectBorder() const { return m_nConnectBorder; }
    // Empties the chain and frees its storage.
    void RemovePtArray();

protected:
    void Clean();
    void InitPtArray();
    // The mask value at (x, y); 0 outside the image.
    int PtInAOI(int x, int y) const;
    // The first direction from startDirection on (turning by the step) that leads to a pixel
    // of the traced label, or -1; updates both findings for the neighbours it steps over.
    int GoNext(int startDirection);

private:
    // The start carries the label inside the mask and is not an inner pixel.
    bool validStart(int x, int y) const;
    // Label of (x, y), which must lie inside the image.
    int labelAt(int x, int y) const { return m_ppIndex[y][x]; }

    std::vector<int*> m_indexTable;  // row table made from a CPxDWImage
    int** m_ppIndex;
    unsigned char** m_ppMask;
    int32_t m_nWidth;
    int32_t m_nHeight;
    int32_t m_nLabel;
    CArray<CPoint, CPoint> m_PtArray;
    int32_t m_nX;
    int32_t m_nY;
    int32_t m_nConnectBorder;
    int32_t m_nConnectIndex;
    int32_t m_nStep;
};
