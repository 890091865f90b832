// CPxPointUtil: post-processing of an integer point sequence such as a traced border:
// averaging consecutive points (Smooth), negation and the bounding rectangle.
//
// It reads a source sequence and writes a destination sequence. Each side is either the
// caller's storage, referred to through the caller's own pointer and count variables (so the
// caller sees every change), or storage the object owns (a pointer cell, a count cell and the
// point array, released together). Every Smooth replaces the destination by new owned storage;
// read its result through GetDstPoints and GetDstCount. Copies duplicate owned storage, so each
// object releases only its own.
#pragma once

#include "pxvision/platform/PxArray.h"
#include "pxvision/platform/PxGeometry.h"

class PX_API CPxPointUtil {
public:
    CPxPointUtil() = default;
    ~CPxPointUtil();
    CPxPointUtil(const CPxPointUtil& other);
    CPxPointUtil& operator=(const CPxPointUtil& other);

    // Releases owned storage. With copy 0 the source refers to the caller's variables and no
    // destination is set; otherwise the source becomes an owned copy of the count points and
    // the destination refers to the caller's variables.
    void SetPoints(CPoint*& points, int& count, int copy);
    // Releases owned storage; source and destination refer to the caller's variables.
    void SetPoints(CPoint*& dstPoints, int& dstCount, CPoint*& srcPoints, int& srcCount);
    // Releases owned storage; the source becomes an owned copy of the array; no destination.
    void SetPoints(CArray<CPoint, CPoint>& points);

    // The pointer and count variables of each side. Without a side set they refer to a null
    // pointer and a zero count of the calling thread (rewritten on every such call).
    CPoint*& GetSrcPoints();
    CPoint*& GetDstPoints();
    int& GetSrcCount();
    int& GetDstCount();
    // Point i of a side, without a range check.
    CPoint& GetSrcPoint(int i) { return (*m_ppSrcPoints)[i]; }
    CPoint& GetDstPoint(int i) { return (*m_ppDstPoints)[i]; }
    CPoint* GetSrcOffsetPoints(int i) { return *m_ppSrcPoints + i; }
    CPoint* GetDstOffsetPoints(int i) { return *m_ppDstPoints + i; }
    void SetSrcPoint(int i, CPoint& p) { (*m_ppSrcPoints)[i] = p; }
    void SetDstPoint(int i, CPoint& p) { (*m_ppDstPoints)[i] = p; }

    // Destination point k = mean of source points k*groupSize ... k*groupSize + groupSize - 1,
    // for n / groupSize groups (a partial last group is dropped). 0 when there are fewer than
    // groupSize source points or groupSize < 1.
    int Smooth(int groupSize);
    // Resamples n source points to about n * factor points, each the mean of a run of
    // consecutive source points. 0 for a negative factor or no source.
    int Smooth(float factor);
    // Negates every source point.
    void Invert();
    // (min x, min y, max x, max y) of the source points, maxima included; (0, 0, 0, 0) for none.
    CRect GetBoundRect();
    // Does nothing; returns 0.
    int SmoothDynamic(double, double) { return 0; }
    // Releases owned storage and forgets every reference.
    void Initialize() { Clean(); }

protected:
    void Clean();
    void CleanSrc();
    void CleanDst();
    // Release the owned side and create owned storage for n points, its count set to n.
    void CreateSrc(int n);
    void CreateDst(int n);
    // The mean of n points, each coordinate divided with truncation towards zero.
    CPoint SmoothRange(CPoint* points, int n);

private:
    int m_bOwnSrc = 0;
    int m_bOwnDst = 0;
    int* m_pSrcCount = nullptr;
    int* m_pDstCount = nullptr;
    CPoint** m_ppSrcPoints = nullptr;
    CPoint** m_ppDstPoints = nullptr;
};
