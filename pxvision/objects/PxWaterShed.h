// CPxWaterShed: separates touching objects of a binary image (objects 255, background 0).
//
// Two phases, both writing into the caller's image:
//   erosion (WaterShed): every object loses its border pixels, layer by layer, until objects
//     fall apart into seeds; the image is relabelled (four-neighbour) after every layer, so an
//     object cut in two becomes two seeds. An object made of border pixels only (a one-pixel
//     line, say) has nothing left to erode and is kept whole.
//   growing (Restore): the seeds grow back inside the objects as they were at Create, one ring
//     of neighbours per step; a pixel reached by two different seeds in the same step stays
//     background, which draws the one-pixel separation line.
// This is erosion to seeds plus seeded region growing, not a flooding of a distance map: it
// needs no grey levels and its lines follow where the eroded seeds meet.
//
// Neighbours are the 8 around a pixel, in the order up, up-right, right, down-right, down,
// down-left, left, up-left (y grows downwards). A neighbour is inside when it lies within the
// area mask and the label image and the area mask is non-zero there; pixels outside count as
// background for the border test and are never regrown.
//
// Regrowing takes only pixels that carry no label yet: a pixel of another seed is never taken
// over, so objects already apart (touching only at a corner included) stay as they are and end
// after one growing step.
//
// Between iterations and growing steps the progress bar (when set) steps once and at most one
// pending window message of the calling thread is dispatched, so a user interface stays alive.
// Runs on the caller's thread; not for concurrent use.
//
//     CPxWaterShed ws;
//     ws.Create(&binary, nullptr);  // the whole image
//     ws.AutoSplit(6);              // erode 6 layers, then regrow
#pragma once

#include <cstdint>
#include <vector>

#include "pxvision/image/PxImage.h"
#include "pxvision/objects/PxLabel.h"
#include "pxvision/objects/PxTraceBorder.h"
#include "pxvision/platform/PxExport.h"

class CProgressCtrl;

class PX_API CPxWaterShed {
public:
    CPxWaterShed();
    CPxWaterShed(const CPxWaterShed&) = delete;
    CPxWaterShed& operator=(const CPxWaterShed&) = delete;
    virtual ~CPxWaterShed();

    // Keeps source (not owned; it must outlive the phases), copies it as the initial image and
    // labels its 255 pixels (four-neighbour, inside its area of interest). The area mask is a
    // copy of areaMask, or when that is null or empty a mask of the label's size filled with
    // 255. Returns 1; 0 for a null or empty source (nothing bound).
    int Create(CPxBImage* source, CPxBImage* areaMask);
    // The bar stepped once per erosion iteration or growing step (null: none). Not owned.
    void SetProgCtrl(CProgressCtrl* ctrl) { m_pProgCtrl = ctrl; }
    CProgressCtrl* GetProgCtrl() const { return m_pProgCtrl; }

    // Erodes `iterations` layers (0 or fewer: nothing). Returns 1. Both phases leave a source
    // re-created at another size since Create alone.
    int WaterShed(int iterations);
    // Regrows the current labels' objects inside the initial image until no object gains a
    // pixel. The argument is not used. Returns 1.
    int Restore(int iterations);
    // WaterShed(iterations), then Restore(iterations). Returns 1.
    int AutoSplit(int iterations);

    CPxLabel& GetLabel() { return m_Label; }
    // Read only: the phases take where they may work from these as Create left them.
    const CPxBImage& GetInitImage() const { return m_InitImage; }
    const CPxBImage& GetAreaMask() const { return m_AreaMask; }
    CPxBImage* GetSource() const { return m_pSource; }

protected:
    void Clean() {}

private:
    // The source is bound and still of the size it had at Create (the labels' positions are
    // written into it); a phase on another source does nothing.
    bool sourceFits() const;
    // Steps the bar and dispatches at most one pending message.
    void betweenSteps();
    bool inside(int x, int y) const { return insideRow(y)[x] != 0; }
    // Row y of the inside map (valid for -1 <= y <= label height, -1 <= x <= label width).
    const uint8_t* insideRow(int y) const {
        return m_inside.data() + size_t(y + 1) * size_t(m_nInsideStride) + 1;
    }
    uint8_t* insideRow(int y) { return m_inside.data() + size_t(y + 1) * size_t(m_nInsideStride) + 1; }
    void buildInside();
    // A pixel of label e with a neighbour outside or of another label.
    bool isBorder(int x, int y, int e);
    // One erosion layer of object e: clears its border pixels in the source when it also has
    // an inner pixel. `marks` records border pixels once for the whole run.
    void erodeObject(int e, CPxBImage& marks);
    // The fronts of the first growing step: every inside pixel of every object.
    void startFronts();
    // One growing step of object i from its front; false when it gained no candidate (the
    // object is done).
    bool growObject(int i, CPxBImage& candidate);
    // Labels candidate q with the one label its inside, initially set neighbours carry;
    // returns that label, or -1 when q stays background.
    int settleCandidate(CPoint q);

    CPxBImage* m_pSource;
    CPxBImage m_InitImage;
    CPxLabel m_Label;
    CPxTraceBorder m_Tracer;  // kept with the object; no phase traces
    CPxBImage m_AreaMask;
    CProgressCtrl* m_pProgCtrl;
    int32_t m_nWidth;  // where neighbours can be inside: the area mask within the label image
    int32_t m_nHeight;
    std::vector<CPoint> m_work;  // border pixels of one object, or candidates of one step
    std::vector<uint8_t> m_inside;  // 1 where inside, with a frame of 0 around the label image
    int32_t m_nInsideStride;
    std::vector<std::vector<CPoint>> m_fronts;  // per object: labelled pixels not yet looked at
};
