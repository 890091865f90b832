// CPxHistogram: an integer histogram of any number of bins, its smoothed and difference
// curves, and the search for its peaks, valleys and best bin.
//
// The best bin is the valley separating the two most significant peaks: the automatic
// threshold between a dark and a bright population. Peaks and valleys are CPxHistDensity
// records that also carry the neighbouring extrema of the other kind. A circular histogram
// (hue, directions) treats the last bin as the neighbour of the first.
//
// Bin arguments of AddAt/SetAt/GetAt are not checked: the caller keeps 0 <= bin < GetLength().
// Range queries take [from, to) with -1 meaning the whole histogram and are clamped to it.
#pragma once

#include <memory>

#include "pxvision/analysis/PxHistDensity.h"
#include "pxvision/platform/PxArray.h"
#include "pxvision/platform/PxGeometry.h"
#include "pxvision/platform/PxTypes.h"

class CPxImage;

// The curves of a histogram.
enum PXT_HistType : int {
    PXHT_HISTOGRAM = 0,  // counts
    PXHT_SMOOTHED = 1,   // box-smoothed counts
    PXHT_GRADIENT = 2,   // first difference of the smoothed counts
    PXHT_LAPLACIAN = 3,  // first difference of the smoothed gradient
    PXHT_3RD_DIFF = 4    // first difference of the smoothed laplacian
};

typedef CArray<CPxHistDensity*, CPxHistDensity*> CPxHistDensityArray;

class PX_API CPxHistogram {
public:
    static constexpr int CURVE_COUNT = 5;

    explicit CPxHistogram(int circular = 0);
    // Copies own their curves and records.
    CPxHistogram(const CPxHistogram& other);
    CPxHistogram& operator=(const CPxHistogram& other);
    virtual ~CPxHistogram();

    // --- Building -----------------------------------------------------------------------
    // Empties the histogram and makes `bins` zero counts. Returns 1, or 0 for a negative bin
    // count, which changes nothing.
    int Create(int bins, int circular);
    // Counts the pixels of the image's area of interest: 65536 bins of the 16-bit sample for
    // 16-bit images, otherwise 256 bins of the pixel's first byte (grey, blue of colour
    // pixels, low byte of 10/12-bit samples). Not circular. Returns 1.
    int SetImage(CPxImage& image);
    // The same over the rectangle (right and bottom exclusive) without mask; the part of the
    // rectangle outside the image is not counted.
    int SetImage(CPxImage& image, CRect& rect);

    // Adds 1 or n (32-bit arithmetic: a count past INT32_MAX wraps, as on the original system).
    void AddAt(int bin) { AddAt(bin, 1); }
    void AddAt(int bin, int n) {
        int& c = m_pCurve[PXHT_HISTOGRAM][bin];
        c = static_cast<int>(static_cast<uint32_t>(c) + static_cast<uint32_t>(n));
    }
    void SetAt(int bin, int value) { m_pCurve[PXHT_HISTOGRAM][bin] = value; }
    int GetAt(int bin) const { return m_pCurve[PXHT_HISTOGRAM][bin]; }
    int GetAt(PXT_HistType type, int bin) const { return m_pCurve[type][bin]; }

    int* GetHistogram() { return m_pCurve[PXHT_HISTOGRAM].get(); }
    int* GetSmoothed() { return m_pCurve[PXHT_SMOOTHED].get(); }
    int* GetGradient() { return m_pCurve[PXHT_GRADIENT].get(); }
    int* GetLaplacian() { return m_pCurve[PXHT_LAPLACIAN].get(); }
    // The curve's array of GetLength() values, or null when it has not been computed.
    int* GetHistogram(PXT_HistType type);
    int GetLength() const { return m_nBins; }
    int IsCircular() const { return m_bCircular; }

    // Writes the counts (or the given curve) as a text file, one "%d\n" line per bin. 0 (and
    // no file) when the curve is absent, else 1; file errors raise CFileException.
    int SaveHistogram(const char* path);
    int SaveHistogram(PXT_HistType type, const char* path);

    // --- Queries over [from, to) ----------------------------------------------------------
    // Largest value, starting from 0 (an all-negative range gives 0); the first position of
    // it, or the start of the range when nothing exceeds 0, goes to *pos.
    int GetMax(PXT_HistType type, int* pos = nullptr, int from = -1, int to = -1) const;
    int GetMax(int* pos = nullptr, int from = -1, int to = -1) const;
    int GetMaxPos(int from = -1, int to = -1) const;
    // Smallest value, starting from INT32_MAX; first position, or the start of the range.
    int GetMin(PXT_HistType type, int* pos = nullptr, int from = -1, int to = -1) const;
    int GetMin(int* pos = nullptr, int from = -1, int to = -1) const;
    int GetMinPos(int from = -1, int to = -1) const;
    // Sum of the range divided by the number of bins (not by the range's length).
    double GetMean(PXT_HistType type, int from = -1, int to = -1) const;
    double GetMean(int from = -1, int to = -1) const;
    // First / last bin with a non-zero value; -1 if none or the curve is absent.
    int GetLMostDataPos(PXT_HistType type = PXHT_HISTOGRAM) const;
    int GetRMostDataPos(PXT_HistType type = PXHT_HISTOGRAM) const;

    // --- Curves (1, or 0 when the input curve is missing) -----------------------------------
    // Box smoothing of src into dst over the bins [from, to] (to = -1: the last bin): each of
    // `passes` passes replaces every bin by the truncated mean of the bins within halfWidth
    // that lie inside [from, to]. Bins outside [from, to] are not smoothed. passes <= 0 copies
    // src. Both arrays hold GetLength() values; dst may be src. A negative halfWidth acts as 0.
    int SmoothHistogram(int* dst, int* src, int passes, int halfWidth, int from, int to = -1);
    int SmoothHistogram(int* data, int passes, int halfWidth);
    int SetSmoothed(int passes, int halfWidth);
    int SetGradient(int passes, int halfWidth);
    int SetLaplacian(int passes, int halfWidth);
    int Set3rdDiff(int passes, int halfWidth);
    int SetAnalysisHistogram(int gradPasses, int lapPasses, int thirdPasses, int halfWidth);

    // --- Peaks, valleys and the best bin -------------------------------------------------
    void SetMaximaFindInfo(int maxCount, double maxFactor, double mergeFraction,
                           double densityFraction);
    void GetMaximaFindInfo(int& maxCount, double& maxFactor, double& mergeFraction,
                           double& densityFraction) const;
    // Finds the peaks and valleys of the smoothed curve (smoothing it further while there are
    // more than maxCount x maxFactor peaks), links each to its neighbours and selects the valid
    // ones, sorting the maxima by (key, direction) first. Returns 1.
    int SetMaximaMinima(int key, PXT_SortDirection direction);
    // The best bin of the current histogram, or -1.
    int FindBestBinPos();
    int FindBestBinPos(CPxImage& image);
    // The best bin of a rectangle of the image, limited to [low, high]; -1 if none.
    int FindLocalBestBinPos(CPxImage& image, CRect& rect, int low, int high);
    int GetBestBinPos() const { return m_nBestBin; }
    int GetBestBinPosPrevMaxima() const { return m_nBestPrev; }
    int GetBestBinPosNextMaxima() const { return m_nBestNext; }

    CPxHistDensityArray& GetMaximaArray() { return m_maxima; }
    CPxHistDensityArray& GetMinimaArray() { return m_minima; }
    CPxHistDensityArray& GetValidMaximaArray() { return m_validMaxima; }
    CPxHistDensityArray& GetValidMinimaArray() { return m_validMinima; }
    CUIntArray& GetBinPosArray() { return m_binPos; }

    // Re-orders the records: key 0 by value, any other key by position; ascending for
    // PXSD_ASCENDING, descending for any other direction; equal keys keep their order.
    int SortMaximaArray(int key, PXT_SortDirection direction);
    int SortValidMaximaArray(int key, PXT_SortDirection direction);

    // Valley positions from the zero crossings of the gradient (or, when it has none, of the
    // third difference), after SetAnalysisHistogram. Returns their number (0 without counts).
    int FindBinPosArray(int gradPasses, int lapPasses, int thirdPasses, int halfWidth);
    // One of the two scans alone, on a curve computed before; returns the number found.
    int FindBinPosArraybyGradient();
    int FindBinPosArrayby3rdDiff();

protected:
    void OnConstructed();
    void Clean();
    // Frees and re-allocates one curve, zero-filled.
    void CheckHistogram(PXT_HistType type);

    int SearchMaximaMinima();
    int SearchValidMaximaMinima(int key, PXT_SortDirection direction);
    int SearchBestBinPosFromMinima();

    static void HDArraySort(CPxHistDensityArray& array, int key, PXT_SortDirection direction);
    static void HDArrayRemoveAll(CPxHistDensityArray& array);
    // 0 for an index above the count; deletes and removes the record at a valid index (1);
    // the count itself or a negative index raises CInvalidArgException.
    static int HDArrayRemoveAt(CPxHistDensityArray& array, int index);
    // The last record below pos / the first above pos (records ascending by position); in
    // circular mode wrapping to the last / first record, else null.
    CPxHistDensity* HDArrayGetPrev(CPxHistDensityArray& array, int pos) const;
    CPxHistDensity* HDArrayGetNext(CPxHistDensityArray& array, int pos) const;
    CPxHistDensity* GetPrevMaxima(int pos) { return HDArrayGetPrev(m_maxima, pos); }
    CPxHistDensity* GetNextMaxima(int pos) { return HDArrayGetNext(m_maxima, pos); }
    CPxHistDensity* GetPrevMinima(int pos) { return HDArrayGetPrev(m_minima, pos); }
    CPxHistDensity* GetNextMinima(int pos) { return HDArrayGetNext(m_minima, pos); }

    int m_bCircular = 0;
    int m_nBins = 0;
    std::unique_ptr<int[]> m_pCurve[CURVE_COUNT];
    int m_bComputed[CURVE_COUNT] = {};
    int m_nMaxCount = 2;
    double m_dMaxFactor = 2.0;
    double m_dMergeFraction = 0.05;
    double m_dDensityFraction = 0.05;
    CPxHistDensityArray m_maxima;
    CPxHistDensityArray m_minima;
    CPxHistDensityArray m_validMaxima;
    CPxHistDensityArray m_validMinima;
    int m_nBestBin = -1;
    int m_nBestPrev = -1;
    int m_nBestNext = -1;
    CUIntArray m_binPos;

private:
    void scanGradient();
    void scan3rdDiff();
    void linkExtrema();
    void allocateCounts(int bins);
};
