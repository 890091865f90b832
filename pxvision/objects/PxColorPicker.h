// CPxColorPicker: selects pixels by colour from a picked point, into a binary result image.
//
// The picked colour (one pixel, its 3 x 3 neighbourhood, or a list of points) and a tolerance
// per channel become three 256-entry acceptance tables; a pixel is accepted when each of its
// channels is. Channels and tables: grey (model 110) uses table 0; RGB (130) and RGBA (140)
// red, green, blue (bytes 2, 1, 0) use tables 0, 1, 2; HSI (111) and HSIA (151) hue,
// saturation, intensity (bytes 2, 1, 0) the same, the hue range wrapping on the circle
// (250 +/- 10 accepts 240 .. 255 and 0 .. 4; a hue tolerance of 128 or more every hue). The
// alpha byte is ignored; other models are refused (0).
//
// Several points: the range of the samples widened by the tolerance, or (use multi mean) their
// rounded mean +/- the tolerance; for every model and channel alike. Hues are first unwrapped
// around the first sample's hue, so samples on both sides of 0 form one short arc, and the arc
// is mapped back and wrapped as for one point.
//
// Selection writes the object value into the result at the accepted pixels: global selection
// takes every accepted pixel of the area of interest, contiguous selection those connected to
// the seed through accepted pixels (four or eight neighbours) inside the area. Selections
// accumulate until Clear. A visited mask, separate from the written value, ends the fill even
// for object value 0; pixels tested and refused stay unmarked.
//
// The fill works in runs: it takes the maximal run of open pixels in a row, marks it, and
// queues the run so the rows above and below are scanned along it (widened by one pixel for
// eight neighbours). The set it marks is exactly the breadth-first fill's. The queue is linked,
// in blocks of 10 nodes that are kept for reuse.
//
// Global selection steps the progress bar once per row and dispatches at most one pending
// window message after each row. Runs on the caller's thread; not for concurrent use.
//
//     CPxColorPicker picker;
//     picker.Create(&image, 0, nullptr, 1);         // area of interest, owned result
//     picker.SelectPoint(CPoint(40, 30), 1, 12, NEIGHBOR_8);
//     CPxBImage* mask = picker.GetObInfo();
#pragma once

#include <cstdint>

#include "pxvision/image/PxImage.h"
#include "pxvision/objects/PxColorPickerQueue.h"
#include "pxvision/objects/PxLabel.h"
#include "pxvision/platform/PxArray.h"
#include "pxvision/platform/PxExport.h"
#include "pxvision/platform/PxGeometry.h"

class CProgressCtrl;

// How many pixels a picked point samples.
enum PXT_MWSelPoint : int32_t {
    MWSELPOINT_SINGLE = 0,  // the picked pixel alone
    MWSELPOINT_3X3 = 1,     // the picked pixel and its 8 neighbours inside the area of interest
};

class PX_API CPxColorPicker {
public:
    CPxColorPicker();
    CPxColorPicker(const CPxColorPicker&) = delete;
    CPxColorPicker& operator=(const CPxColorPicker&) = delete;
    virtual ~CPxColorPicker();

    // Binds source (not owned) and a result. wholeImage non-zero: the whole image is the area;
    // else the source's area of interest. A given result must be created at the source's size
    // (else 0 and nothing changes); it is cleared unless clearResult is 0. A null result: the
    // picker creates one of the source's size (owned, zeroed, with the source's area). Passing
    // the picker's own result keeps it. 0 for a null or empty source.
    int Create(CPxImage* source, int wholeImage, CPxBImage* result, int clearResult);
    // Deletes an owned result, forgets the result, empties the queue.
    void Destroy() { Clean(); }
    // The result, all 0.
    void Clear();
    CPxBImage* GetObInfo() { return m_pResult; }

    void SetProgressCtrl(CProgressCtrl* ctrl) { m_pProgressCtrl = ctrl; }
    CProgressCtrl* GetProgressCtrl() const { return m_pProgressCtrl; }
    void SetSelPointType(PXT_MWSelPoint type) { m_SelPointType = type; }
    void SetUseMultiMean(int use) { m_bUseMultiMean = use; }
    void SetObValue(unsigned char value) { m_ObValue = value; }
    void SetTolerance(int tolerance) { SetTolerance(tolerance, tolerance, tolerance); }
    void SetTolerance(int t0, int t1, int t2);
    void SetContiguous(int contiguous) { m_bContiguous = contiguous; }
    void SetNeighbor(PXT_IPNeighbor nb) { m_Neighbor = nb; }
    int GetTolerance(int table) const { return m_nTolerance[table]; }
    // Acceptance table 0, 1 or 2 (256 entries, 1 = accepted).
    const unsigned char* GetBound(int table) const { return m_Table[table]; }

    // Tables from the picked point as the selection-point type says; 0 for an unsupported
    // model, a point outside the source or no sample inside the area.
    int SetBound(CPoint p);
    // Tables from the one pixel at p; 0 (tables cleared) for an unsupported model or a point
    // outside the source.
    int SetSingleBound(CPoint p);
    // Tables from the pixels at the points (those outside the source are skipped); 0 (tables
    // cleared) for an unsupported model or no point inside.
    int SetMultiBound(CArray<CPoint, CPoint>& points);
    // Copies 256 entries into each table, any non-zero entry as 1 (a null table is left as it
    // is).
    void SetBounds(const unsigned char* t0, const unsigned char* t1, const unsigned char* t2);
    // Widens (amount >= 1) or narrows (amount <= 0) the accepted ranges of the given 256-entry
    // tables, or of the picker's own when t0 is null; entries 0 .. length - 1 (at most 256)
    // are rewritten. Widening: an entry is accepted when one within `amount` of it was;
    // narrowing by a = -amount: an entry is refused when one within a of it was, positions
    // outside 0 .. 255 counting as accepted.
    void ChangeBounds(int amount, unsigned char* t0, unsigned char* t1, unsigned char* t2,
                      int length);

    // Sets all three tolerances and the neighbourhood, then selects contiguously (contiguous
    // non-zero) or globally from p. 0 when p lies outside the area.
    int SelectPoint(CPoint p, int contiguous, int tolerance, PXT_IPNeighbor nb);
    // SelectPoint with the picker's contiguous flag, first tolerance and neighbourhood.
    int SelectPoint(CPoint p);
    // Every accepted pixel of the area gets the object value. 0 when p lies outside the area,
    // for an unsupported model or without a result.
    int SelectGlobal(CPoint p);
    // The accepted pixels connected to p get the object value (fresh visited mask).
    int SelectContiguous(CPoint p);

    // Lower-level fills, all with the tables as they are (or as given) and the result and
    // visited images created at the source's size (else 0, nothing written).
    // From seed, which must lie inside the area (else 0): the seed is written and marked
    // whatever its colour, then the fill runs.
    int SelectContiguous(CPxBImage* result, CPxBImage* visited, CPoint seed, PXT_IPNeighbor nb,
                         unsigned char value);
    // Copies the three tables, then fills from the last point (inside the area, else 0) after
    // examining the neighbours of the other points (not marked themselves; those outside the
    // area are skipped). 0 for no points (the tables are copied all the same), or a null table.
    int SelectContiguous(CPxBImage* result, CArray<CPoint, CPoint>* points,
                         const unsigned char* t0, const unsigned char* t1,
                         const unsigned char* t2, PXT_IPNeighbor nb, unsigned char value);
    // For each point inside the area, in order: its tables (SetBound), then a fill from it into
    // result and visited. Points outside the area are skipped. The three integers are not
    // used. 0 for an unsupported model or count < 0 with points missing.
    int SelectContiguous(CPxBImage* result, CPxBImage* visited, CPoint* points, int count, int,
                         int, int, PXT_IPNeighbor nb, unsigned char value);

    CPxImage* GetSource() const { return m_pSource; }
    const CRect& GetAOIRect() const { return m_AOIRect; }
    // Read only: the contiguous fills keep their own copy of where the area ends (see
    // initStamps), so the area changes only with Create.
    const CPxBImage& GetAOIMask() const { return m_AOIMask; }

protected:
    void Clean();
    // All tables 0.
    void InitBound();
    // The positions p samples under the selection-point type (see PXT_MWSelPoint); 0 for
    // another type.
    int GetMultiPoint(CArray<CPoint, CPoint>& points, CPoint p);

private:
    // Bytes per pixel of a supported source (1, 3, 4), 0 otherwise.
    int pixelBytes() const;
    // Inside the AOI mask's size with a non-zero mask byte.
    bool inArea(CPoint p) const;
    // Created at the source's size.
    bool fitsSource(const CPxImage* image) const;
    // The picker's own visited mask for the selections that start a fresh one: 255 outside
    // the area, and each fill's stamp where it has been, so a fresh mask costs nothing.
    void initStamps();
    // The stamp of the next fill (1 .. 254); clears the old stamps when they run out.
    unsigned char nextStamp();
    // The fill into result / visited (both checked) from seed, after examining `examine`;
    // ownVisited: visited is m_Visited, stamped.
    int fill(CPxBImage* result, CPxBImage* visited, CPoint seed, const CPoint* examine,
             int examineCount, PXT_IPNeighbor nb, unsigned char value, bool ownVisited);
    void afterRow();

    CPxImage* m_pSource;
    CPxBImage* m_pResult;
    int32_t m_bOwnResult;
    CRect m_AOIRect;
    CPxBImage m_AOIMask;
    px::detail::RunQueue m_Queue;
    CProgressCtrl* m_pProgressCtrl;
    int32_t m_bContiguous;
    PXT_IPNeighbor m_Neighbor;
    PXT_MWSelPoint m_SelPointType;
    int32_t m_bUseMultiMean;
    unsigned char m_ObValue;
    int32_t m_nTolerance[3];
    unsigned char m_Table[3][256];
    CPxBImage m_Visited;  // the fresh visited masks, by stamps (see initStamps)
    unsigned char m_nStamp;
};
