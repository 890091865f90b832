// CPxColorPicker's acceptance tables: from one pixel, from several, copied, widened and
// narrowed (see PxColorPicker.h for the channel-to-table mapping).
#include <algorithm>
#include <cstring>

#include "pxvision/objects/PxColorPicker.h"

namespace {

// Accepts lo .. hi clamped to 0 .. 255 (nothing when hi < lo). 64-bit so any tolerance is safe.
void acceptRange(unsigned char* table, long long lo, long long hi) {
    lo = std::max(lo, 0LL);
    hi = std::min(hi, 255LL);
    for (long long k = lo; k <= hi; ++k) table[k] = 1;
}

// Accepts lo .. hi on the hue circle: positions taken modulo 256, so a range crossing 0 wraps
// round; an arc of 256 hues or more accepts every hue.
void acceptHue(unsigned char* table, long long lo, long long hi) {
    if (hi < lo) return;
    if (hi - lo >= 255) {
        std::memset(table, 1, 256);
        return;
    }
    for (long long k = lo; k <= hi; ++k) table[k & 255] = 1;
}

bool isHue(PXT_ColorModel model) {
    return model == PXCM_HSI24 || model == PXCM_HSIA32;
}

// Samples of one channel: range and sum, the mean rounded half away from zero.
struct ChannelStats {
    int lo = 255;
    int hi = 0;
    long long sum = 0;
    void add(int v) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        sum += v;
    }
    long long mean(long long n) const { return (2 * sum + n) / (2 * n); }
};

}  // namespace

void CPxColorPicker::InitBound() {
    std::memset(m_Table, 0, sizeof m_Table);
}

void CPxColorPicker::SetTolerance(int t0, int t1, int t2) {
    m_nTolerance[0] = t0;
    m_nTolerance[1] = t1;
    m_nTolerance[2] = t2;
}

int CPxColorPicker::SetSingleBound(CPoint p) {
    InitBound();
    const int bytes = pixelBytes();
    if (!bytes || !m_pSource->PtInImage(p)) return 0;
    const BYTE* px = m_pSource->GetAt(p);
    if (bytes == 1) {
        acceptRange(m_Table[0], px[0] - (long long)m_nTolerance[0], px[0] + (long long)m_nTolerance[0]);
        return 1;
    }
    // Table t takes byte 2 - t: red / hue, green / saturation, blue / intensity.
    for (int t = 0; t < 3; ++t) {
        const long long v = px[2 - t], tol = m_nTolerance[t];
        if (t == 0 && isHue(m_pSource->GetColorModel()))
            acceptHue(m_Table[0], v - tol, v + tol);
        else
            acceptRange(m_Table[t], v - tol, v + tol);
    }
    return 1;
}

int CPxColorPicker::SetMultiBound(CArray<CPoint, CPoint>& points) {
    InitBound();
    const int bytes = pixelBytes();
    if (!bytes) return 0;
    const int channels = bytes == 1 ? 1 : 3;
    const bool hue = isHue(m_pSource->GetColorModel());
    ChannelStats stats[3];
    long long n = 0;
    int hueShift = 0;  // hues are unwrapped as (h - hueShift) mod 256: the first sample at 127
    for (int i = 0; i < points.GetSize(); ++i) {
        const CPoint p = points[i];
        if (!m_pSource->PtInImage(p)) continue;
        const BYTE* px = m_pSource->GetAt(p);
        if (hue && n == 0) hueShift = px[2] - 127;
        for (int t = 0; t < channels; ++t) {
            const int v = px[channels == 1 ? 0 : 2 - t];
            stats[t].add(t == 0 && hue ? ((v - hueShift) & 255) : v);
        }
        ++n;
    }
    if (n == 0) return 0;  // nothing sampled: no colour to take
    for (int t = 0; t < channels; ++t) {
        const long long tol = m_nTolerance[t];
        const long long lo = m_bUseMultiMean ? stats[t].mean(n) : stats[t].lo;
        const long long hi = m_bUseMultiMean ? stats[t].mean(n) : stats[t].hi;
        if (t == 0 && hue)
            acceptHue(m_Table[0], lo + hueShift - tol, hi + hueShift + tol);
        else
            acceptRange(m_Table[t], lo - tol, hi + tol);
    }
    return 1;
}

int CPxColorPicker::GetMultiPoint(CArray<CPoint, CPoint>& points, CPoint p) {
    points.RemoveAll();
    if (m_SelPointType == MWSELPOINT_SINGLE) {
        points.Add(p);
        return 1;
    }
    if (m_SelPointType != MWSELPOINT_3X3) return 0;
    for (int y = p.y - 1; y <= p.y + 1; ++y)
        for (int x = p.x - 1; x <= p.x + 1; ++x)
            if (inArea(CPoint(x, y))) points.Add(CPoint(x, y));
    return 1;
}

int CPxColorPicker::SetBound(CPoint p) {
    if (m_SelPointType == MWSELPOINT_SINGLE) return SetSingleBound(p);
    CArray<CPoint, CPoint> points;
    if (!GetMultiPoint(points, p)) return 0;
    return SetMultiBound(points);
}

void CPxColorPicker::SetBounds(const unsigned char* t0, const unsigned char* t1,
                               const unsigned char* t2) {
    // Kept as 0 and 1, whatever non-zero value marks acceptance in the given tables, so that
    // acceptance can be combined with & in the pixel tests.
    const unsigned char* given[3] = {t0, t1, t2};
    for (int t = 0; t < 3; ++t)
        if (given[t])
            for (int k = 0; k < 256; ++k) m_Table[t][k] = given[t][k] != 0;
}

namespace {

// One 256-entry table widened (amount >= 1) or narrowed (amount <= 0): entries 0 .. length - 1
// are rewritten, each from its old neighbours anywhere in the table (those at or past length
// too, which keep their values).
void changeTable(unsigned char* table, long long amount, int length) {
    int ones[257];  // ones[k] = accepted entries among 0 .. k - 1
    ones[0] = 0;
    for (int k = 0; k < 256; ++k) ones[k + 1] = ones[k] + (table[k] != 0);
    const long long a = std::min<long long>(amount >= 1 ? amount : -amount, 256);
    unsigned char out[256];
    for (int j = 0; j < length; ++j) {
        const int lo = int(std::max<long long>(j - a, 0));
        const int hi = int(std::min<long long>(j + a, 255));
        const int accepted = ones[hi + 1] - ones[lo];
        out[j] = amount >= 1 ? accepted > 0 : accepted == hi - lo + 1;
    }
    std::memcpy(table, out, size_t(length));
}

}  // namespace

void CPxColorPicker::ChangeBounds(int amount, unsigned char* t0, unsigned char* t1,
                                  unsigned char* t2, int length) {
    length = std::min(std::max(length, 0), 256);
    unsigned char* tables[3] = {t0, t1, t2};
    if (!t0)
        for (int t = 0; t < 3; ++t) tables[t] = m_Table[t];
    for (unsigned char* table : tables)
        if (table) changeTable(table, amount, length);
}
