// CPxProfile: a grey-value profile along a segment of an 8-bit image, its derived signals and
// the intensity steps (edges) found on them.
//
// Sampling. n = the segment's length, truncated, samples one unit apart from the start point.
// The base value of sample i is the sum of the image bytes at the rounded positions of sample i
// on `width` parallel lines, offset -width/2 ... width-1-width/2 units across the segment.
// Sample points outside the image read the nearest edge pixel (each coordinate clamped into the
// image), the library's border rule, so a segment partly outside the image still gives the plain
// profile of its inside part and nothing is read outside the pixel rows.
//
// Signals (one raw and one smoothed array each, 64-bit):
//   base        b[i], valid [0, n)
//   gradient    sb[i+1] - sb[i] of the smoothed base, valid [0, n-1)
//   Laplacian   g[i] - g[i-1] of the smoothed, signed-squared gradient, valid [1, n-1)
//   3rd diff    l[i+1] - l[i] of the smoothed, signed-squared Laplacian, valid [1, n-2)
// The squares grow fast (a clean 0 -> 255 edge on a band of 9 lines squares to 3.3e9 in the
// Laplacian), so every signal is held in 64 bits; differences, squares and sums are formed
// without wrapping, and a signed square beyond +-(2^62 - 1) is stored saturated there, which
// keeps every later difference inside 64 bits.
//
// Smoothing is a moving average of half-width `range` applied `count` times (integer division
// of each window's sum by its size, windows cut at the signal's valid range). The base's count
// comes from the profile's own noise (FindSmoothCount) and takes effect from the next Create:
// a profile object re-created for each scan line carries the estimate of one line to the next.
//
// Statistics per signal: max, min and sum (64-bit), mean (sum / count in single precision) and
// the population standard deviation with the squared deviations summed in single precision.
//
// Steps are the zero crossings of the smoothed Laplacian (PxProfileSteps.cpp): + to - is a
// rising step, - to + a falling one; weak crossings (|3rd diff| below 0.3 of its largest
// magnitude) are dropped, and each step gets a low-side and a high-side end.
//
// Accessors do not check their indices. A profile object is used by one thread at a time.
#pragma once

#include <vector>

#include "pxvision/analysis/PxProfileInfo.h"
#include "pxvision/geometry/PxPointF.h"
#include "pxvision/platform/PxArray.h"
#include "pxvision/platform/PxTypes.h"

class CPxBImage;

class PX_API CPxProfile : public CPxProfileInfo {
public:
    // Empty: no samples; smooth ranges 1, 1, 1, 1 and smooth counts 5, 2, 1, 1.
    CPxProfile();
    ~CPxProfile() override;
    // Copies are deep: every array is the copy's own.
    CPxProfile(const CPxProfile& other) = default;
    CPxProfile& operator=(const CPxProfile& other) = default;

    // Samples the segment p1 -> p2 of image and derives every signal. info, when given, supplies
    // the five settings first. Returns 0 when the segment holds no sample, when image is null,
    // empty or not 8 bits per pixel, or when the contrast (max - min) / max of the base is below
    // the min interval ratio; the positions and whatever was sampled stay readable, the derived
    // signals stay zero and the smooth counts unchanged. Else 1.
    int Create(CPxBImage* image, CPxPointF p1, CPxPointF p2, CPxProfileInfo* info = nullptr);

    // Adds the band of `width` lines to the base (which Create zeroed), computes its statistics
    // and, when smooth is non-zero, the smoothed base. 0 when there is no image to read, else 1.
    int SetBase(int width, int smooth);
    // The derived signals; a non-zero argument also smooths them (and signs the squares of the
    // smoothed gradient and Laplacian). SetGradient answers 0 before the smoothed base exists,
    // SetLaplacian and Set3rdDiff before the profile holds samples.
    int SetGradient(int smooth);
    int SetLaplacian(int smooth);
    int Set3rdDiff(int smooth);
    // smoothed[t] := moving average of raw[t] over t's valid range with t's count and range; its
    // statistics too when statistics is non-zero. Returns 1.
    int SetSmoothed(PXT_ProfileType t, int statistics);
    // Each value v of the valid range becomes v*v when v > 0, else -v*v (saturated at
    // +-(2^62 - 1)); then the statistics. Returns 1.
    int SquareData(PXT_ProfileType t, PXT_ProfileData d);
    // The moving average over [start, end) of arrays of the profile's length (-1: 0 and n): see
    // PxProfileSignals.cpp. dst may be src. Negative passes or range count as 0. Returns 1.
    int SmoothData(LONGLONG* dst, const LONGLONG* src, int passes, int range, int start, int end);
    int SmoothData(LONGLONG* data, int passes, int range);
    // The noise estimate that sets the base's smooth count (0 for an empty profile).
    float FindSmoothCount();
    // 10 when the base is flat, else 255 / (max - min) in integers.
    int FindProfileWidth();

    // Copies the five settings in; the settings part of the profile.
    void SetProfileInfo(CPxProfileInfo& info) { CPxProfileInfo::operator=(info); }
    CPxProfileInfo& GetProfileInfo() { return *this; }

    int GetLength() const { return m_nLength; }
    CPxPointF* GetPoints() { return m_Points.data(); }
    CPxPointF& GetPoint(int i) { return m_Points[static_cast<size_t>(i)]; }
    // Per sample: -1, or 2 / 3 where a rising / falling step centre was found.
    int* GetFindTypes() { return m_FindTypes.data(); }
    using CPxProfileInfo::GetFindType;
    int GetFindType(int i) const { return m_FindTypes[static_cast<size_t>(i)]; }

    LONGLONG* GetData(PXT_ProfileType t, PXT_ProfileData d) { return m_Data[t][d].data(); }
    int CheckData(PXT_ProfileType t, PXT_ProfileData d) const { return m_bValid[t][d]; }
    LONGLONG& GetMax(PXT_ProfileType t, PXT_ProfileData d) { return m_nMax[t][d]; }
    LONGLONG& GetMin(PXT_ProfileType t, PXT_ProfileData d) { return m_nMin[t][d]; }
    LONGLONG& GetSum(PXT_ProfileType t, PXT_ProfileData d) { return m_nSum[t][d]; }
    float& GetMean(PXT_ProfileType t, PXT_ProfileData d) { return m_fMean[t][d]; }
    float& GetStdDev(PXT_ProfileType t, PXT_ProfileData d) { return m_fStdDev[t][d]; }
    // The standard deviation again (not its square): the same accessor as GetStdDev.
    float& GetVariance(PXT_ProfileType t, PXT_ProfileData d) { return m_fStdDev[t][d]; }
    int& GetStartIndex(PXT_ProfileType t) { return m_nStartIndex[t]; }
    int& GetEndIndex(PXT_ProfileType t) { return m_nEndIndex[t]; }
    int& GetSmoothCount(PXT_ProfileType t) { return m_nSmoothCount[t]; }
    int& GetSmoothRange(PXT_ProfileType t) { return m_nSmoothRange[t]; }
    CArray<float, float>& GetFindArray(PXT_ProfileFind f) { return m_FindArray[f]; }

    // --- Steps (PxProfileSteps.cpp)
    // Rebuilds find arrays 2 to 7 from the smoothed Laplacian and marks the find types. Returns 1.
    int FindSteps();
    // Rebuilds arrays 4 to 7 from arrays 2 and 3; 1 when array 7 is not empty.
    int FindStepDetails();
    // For find types 2, 3, 5 and 7: FindSteps, then point := the position of the sample nearest
    // the chosen array's first entry (clamped into the profile) and 1, or (0, 0) and 0 when the
    // array is empty. Other find types: 0, point unchanged.
    int FindSinglePoint(CPxPointF& point);

protected:
    // (Re)creates every per-sample array for n samples and resets flags and statistics; smooth
    // ranges and counts are kept.
    void CreateData(int n);
    // Statistics of one signal over [start, end) (-1: the type's own bounds), clipped to the
    // array; an empty range leaves them as they are.
    void FindStatistics(PXT_ProfileType t, PXT_ProfileData d, int start, int end);
    // 0 when the base is not valid; else the three derived signals with smoothing and 1.
    int SetAnalysisData();
    void Clean();
    // Drops the centres of arrays 2 and 3 whose |3rd diff| is below 0.3 of its largest magnitude.
    int RemoveSmallStep();

private:
    // The type's [start, end) index fields cut to the range its arithmetic may touch.
    void ValidRange(PXT_ProfileType t, int& start, int& end) const;
    // The sample index nearest x, clamped into [0, n).
    int SampleIndex(float x) const;
    void DeriveSignal(PXT_ProfileType t, int offset, int smooth);
    // Inside Create the standard deviations are computed together at the end (their single-
    // precision sums are serial, so four run side by side); the signals they describe are not
    // changed after their statistics within Create, so the results are the same.
    class DeferDeviations {
    public:
        explicit DeferDeviations(CPxProfile& p);
        ~DeferDeviations();
        DeferDeviations(const DeferDeviations&) = delete;
        DeferDeviations& operator=(const DeferDeviations&) = delete;

    private:
        CPxProfile& m_p;
    };
    void SetStdDev(int first, int count);
    struct PendingDeviation {
        PXT_ProfileType t;
        PXT_ProfileData d;
        int start, end;
    };
    void SetSmoothCounts(float noise);
    void AddStepDetails(float x, int kind, float leftBound, float rightBound);

    CPxBImage* m_pImage;
    CPxPointF m_ptStart;
    CPxPointF m_ptEnd;
    int m_nLength;
    std::vector<CPxPointF> m_Points;
    std::vector<int> m_FindTypes;
    std::vector<LONGLONG> m_Data[px::kProfileTypeCount][px::kProfileDataCount];
    int m_bValid[px::kProfileTypeCount][px::kProfileDataCount];
    LONGLONG m_nMax[px::kProfileTypeCount][px::kProfileDataCount];
    LONGLONG m_nMin[px::kProfileTypeCount][px::kProfileDataCount];
    LONGLONG m_nSum[px::kProfileTypeCount][px::kProfileDataCount];
    float m_fMean[px::kProfileTypeCount][px::kProfileDataCount];
    float m_fStdDev[px::kProfileTypeCount][px::kProfileDataCount];
    int m_nSmoothRange[px::kProfileTypeCount];
    int m_nSmoothCount[px::kProfileTypeCount];
    int m_nStartIndex[px::kProfileTypeCount];
    int m_nEndIndex[px::kProfileTypeCount];
    CArray<float, float> m_FindArray[px::kProfileFindCount];
    std::vector<LONGLONG> m_Work;  // the moving average's second buffer
    int m_bDeferDeviations = 0;
    int m_nPending = 0;
    PendingDeviation m_Pending[px::kProfileTypeCount * px::kProfileDataCount];
};
