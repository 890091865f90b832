// CPxHistDensity: one peak or valley of a histogram with its neighbouring extrema.
#pragma once

#include <cstdint>

#include "pxvision/data/PxSortDirection.h"
#include "pxvision/platform/PxTypes.h"

// One extremum: its bin and value, and the bin and value of the neighbouring extremum of the
// other kind before and after it (for a peak the valleys around it, for a valley the peaks).
// Absent fields are -1.
class PX_API CPxHistDensity {
public:
    CPxHistDensity() = default;
    CPxHistDensity(int position, int value) : m_nPos(position), m_nValue(value) {}
    CPxHistDensity(const CPxHistDensity&) = default;
    CPxHistDensity& operator=(const CPxHistDensity&) = default;

    // |previous value - value|.
    // (Differences beyond the int range read INT32_MAX.)
    int GetPrevDensityDiff() const { return clampInt(absDiff(m_nPrevValue, m_nValue)); }
    // |next value - value|.
    int GetNextDensityDiff() const { return clampInt(absDiff(m_nNextValue, m_nValue)); }
    // |next value - value| x |previous value - value|: how strongly the extremum stands out
    // from both neighbours. Products above the int range read INT32_MAX here; the searches use
    // the exact GetDensityDiff64, so large images rank their valleys correctly.
    int GetDensityDiff() const {
        const ULONGLONG d = GetDensityDiff64();
        return d > static_cast<ULONGLONG>(INT32_MAX) ? INT32_MAX : static_cast<int>(d);
    }
    // The exact product (each factor is below 2^32, so it fits 64 unsigned bits).
    ULONGLONG GetDensityDiff64() const {
        return absDiff(m_nNextValue, m_nValue) * absDiff(m_nPrevValue, m_nValue);
    }

    int m_nPos = -1;      // bin of the extremum
    int m_nValue = -1;    // curve value there
    int m_nPrevPos = -1;  // neighbouring extremum of the other kind before it
    int m_nPrevValue = -1;
    int m_nNextPos = -1;  // and after it
    int m_nNextValue = -1;

private:
    static ULONGLONG absDiff(int a, int b) {
        const LONGLONG d = static_cast<LONGLONG>(a) - b;
        return static_cast<ULONGLONG>(d < 0 ? -d : d);
    }
    static int clampInt(ULONGLONG v) {
        return v > static_cast<ULONGLONG>(INT32_MAX) ? INT32_MAX : static_cast<int>(v);
    }
};
