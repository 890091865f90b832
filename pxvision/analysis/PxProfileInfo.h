// The profile enumerations and CPxProfileInfo, the five settings a caller passes with a profile
// or a profile scan.
//
// A profile is the run of grey values along a segment of an 8-bit image, summed across a band of
// parallel lines (CPxProfile, PxProfile.h). Its signals are indexed by PXT_ProfileType and
// PXT_ProfileData; the sample positions its step finder collects live in nine find arrays indexed
// by PXT_ProfileFind (arrays 0, 1 and 8 exist but are never filled).
#pragma once

#include "pxvision/platform/PxExport.h"

enum PXT_ProfileType : int {
    PXPT_BASE = 0,       // the sampled profile
    PXPT_GRADIENT = 1,   // first difference of the smoothed base
    PXPT_LAPLACIAN = 2,  // difference of the smoothed, squared gradient
    PXPT_3RDDIFF = 3,    // difference of the smoothed Laplacian
};

enum PXT_ProfileData : int {
    PXPD_RAW = 0,       // as computed
    PXPD_SMOOTHED = 1,  // after the moving average (gradient and Laplacian: also signed-squared)
};

// Which find array a position list or a single-point search uses. 0, 1 and 8 have no name.
enum PXT_ProfileFind : int {
    PXPF_RISE = 2,  // centres of rising steps (values increase from start to end)
    PXPF_FALL = 3,  // centres of falling steps
    PXPF_LOW = 4,   // low-side end of every step
    PXPF_STEP = 5,  // all step centres: the rising ones, then the falling ones
    PXPF_HIGH = 6,  // high-side end of every step
    PXPF_ALL = 7,   // the low ends, then the high ends, then the centres
};

namespace px {
constexpr int kProfileTypeCount = 4;
constexpr int kProfileDataCount = 2;
constexpr int kProfileFindCount = 9;
}  // namespace px

class PX_API CPxProfileInfo {
public:
    // The defaults: find type 5, fixed band width 5, contrast ratio 0.3, step-end ratio 0.8.
    CPxProfileInfo();
    CPxProfileInfo(const CPxProfileInfo& other) = default;
    CPxProfileInfo& operator=(const CPxProfileInfo& other) = default;
    virtual ~CPxProfileInfo();

    // The find array a single-point search answers from.
    void SetFindType(PXT_ProfileFind type) { m_FindType = type; }
    PXT_ProfileFind GetFindType() const { return m_FindType; }
    // Non-zero: a profile chooses its band width from its own contrast.
    void SetAutoLineWidth(int on) { m_nAutoLineWidth = on; }
    int GetAutoLineWidth() const { return m_nAutoLineWidth; }
    // Number of parallel sample lines when the width is not automatic.
    void SetLineWidth(int width) { m_nLineWidth = width; }
    int GetLineWidth() const { return m_nLineWidth; }
    // Minimum contrast (max - min) / max of the base profile; below it a profile is refused.
    void SetMinIntervalRatio(float ratio) { m_fMinIntervalRatio = ratio; }
    float GetMinIntervalRatio() const { return m_fMinIntervalRatio; }
    // Fraction of the distance from a step centre to its extent at which step ends are placed.
    void SetFindStepDRatio(float ratio) { m_fFindStepDRatio = ratio; }
    float GetFindStepDRatio() const { return m_fFindStepDRatio; }

protected:
    // Sets the five defaults.
    void LoadDefault();

    PXT_ProfileFind m_FindType;
    int m_nAutoLineWidth;
    int m_nLineWidth;
    float m_fMinIntervalRatio;
    float m_fFindStepDRatio;
};
