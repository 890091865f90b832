// The region engine: CRgn over y-x bands (see PxRgnBands.h for the representation).
//
// Every set operation goes through MergeRegions: one walk down both band lists that cuts the
// plane into horizontal slices where the pair of contributing bands does not change, and, per
// slice, one walk along both span lists that keeps the x positions where the combine mode's
// truth table changes its answer. Work is proportional to the bands and spans of the inputs,
// never to their area.
#include "pxvision/platform/PxRgn.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "pxvision/platform/PxRgnBands.h"

namespace px::detail {

namespace {

// Appends the band [top, bottom) whose coordinates were written to out.xs from `first` on;
// drops it when it holds no span and coalesces it with the band above when that one ends at
// `top` and holds the same spans.
void CloseBand(RegionData& out, LONG top, LONG bottom, uint32_t first) {
    const uint32_t end = static_cast<uint32_t>(out.xs.size());
    if (end == first) return;
    if (!out.bands.empty()) {
        RegionBand& prev = out.bands.back();
        if (prev.bottom == top && prev.end - prev.first == end - first &&
            std::equal(out.xs.begin() + first, out.xs.end(), out.xs.begin() + prev.first)) {
            prev.bottom = bottom;
            out.xs.resize(first);
            return;
        }
    }
    out.bands.push_back(RegionBand{top, bottom, first, end});
}

void AppendBand(RegionData& out, LONG top, LONG bottom, const LONG* x, const LONG* xEnd) {
    const uint32_t first = static_cast<uint32_t>(out.xs.size());
    out.xs.insert(out.xs.end(), x, xEnd);
    CloseBand(out, top, bottom, first);
}

// The spans of one slice: a merge of two sorted coordinate lists. `state` holds (inA | inB << 1)
// for the position just right of the last coordinate read; a coordinate is written whenever
// the table's answer changes. Both inputs are canonical (strictly increasing), so the output is
// too: no empty and no touching spans.
void MergeSpans(const LONG* a, const LONG* aEnd, const LONG* b, const LONG* bEnd, unsigned table,
                std::vector<LONG>& out) {
    unsigned state = 0;
    bool inside = false;
    while (a != aEnd || b != bEnd) {
        LONG x;
        if (b == bEnd || (a != aEnd && *a < *b)) {
            x = *a++;
            state ^= 1u;
        } else if (a == aEnd || *b < *a) {
            x = *b++;
            state ^= 2u;
        } else {
            x = *a++;
            ++b;
            state ^= 3u;
        }
        const bool now = ((table >> state) & 1u) != 0;
        if (now != inside) {
            out.push_back(x);
            inside = now;
        }
    }
}

bool BoxesOverlap(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

void RegionData::updateBox() {
    if (bands.empty()) {
        box = RECT{0, 0, 0, 0};
        return;
    }
    LONG left = INT32_MAX, right = INT32_MIN;
    for (const RegionBand& band : bands) {
        left = std::min(left, xs[band.first]);
        right = std::max(right, xs[band.end - 1]);
    }
    box = RECT{left, bands.front().top, right, bands.back().bottom};
}

int RegionData::complexity() const {
    if (bands.empty()) return NULLREGION;
    return (bands.size() == 1 && xs.size() == 2) ? SIMPLEREGION : COMPLEXREGION;
}

unsigned CombineTable(int mode) {
    // Bit 1: pixel only in a; bit 2: only in b; bit 3: in both.
    switch (mode) {
        case RGN_AND:
            return 0x8u;
        case RGN_OR:
            return 0xEu;
        case RGN_XOR:
            return 0x6u;
        case RGN_DIFF:
            return 0x2u;
        case RGN_COPY:
            return 0xAu;
        default:
            return 0u;
    }
}

void MergeRegions(const RegionData& a, const RegionData& b, unsigned table, RegionData& out) {
    out.clear();
    const bool keepA = (table & 0x2u) != 0;  // pixels of a alone survive
    const bool keepB = (table & 0x4u) != 0;  // pixels of b alone survive
    if (b.empty() || a.empty()) {
        // With one side empty, the result is the other side or nothing.
        if (b.empty() && !a.empty() && keepA) out = a;
        if (a.empty() && !b.empty() && keepB) out = b;
        return;
    }
    if (!keepA && !keepB && !BoxesOverlap(a.box, b.box)) return;

    out.bands.reserve(a.bands.size() + b.bands.size());
    out.xs.reserve(a.xs.size() + b.xs.size());
    const LONG* ax = a.xs.data();
    const LONG* bx = b.xs.data();
    size_t ia = 0, ib = 0;
    const size_t na = a.bands.size(), nb = b.bands.size();
    LONG y = std::min(a.bands[0].top, b.bands[0].top);
    while (ia < na || ib < nb) {
        if (ia == na && !keepB) break;
        if (ib == nb && !keepA) break;
        const RegionBand* ba = ia < na ? &a.bands[ia] : nullptr;
        const RegionBand* bb = ib < nb ? &b.bands[ib] : nullptr;
        const bool activeA = ba && ba->top <= y;
        const bool activeB = bb && bb->top <= y;
        if (!activeA && !activeB) {
            y = !ba ? bb->top : !bb ? ba->top : std::min(ba->top, bb->top);
            continue;
        }
        // The slice ends where an active band ends or an inactive one starts.
        LONG yEnd = INT32_MAX;
        if (ba) yEnd = std::min(yEnd, activeA ? ba->bottom : ba->top);
        if (bb) yEnd = std::min(yEnd, activeB ? bb->bottom : bb->top);

        if (activeA && activeB) {
            const uint32_t first = static_cast<uint32_t>(out.xs.size());
            MergeSpans(ax + ba->first, ax + ba->end, bx + bb->first, bx + bb->end, table, out.xs);
            CloseBand(out, y, yEnd, first);
        } else if (activeA) {
            if (keepA) AppendBand(out, y, yEnd, ax + ba->first, ax + ba->end);
        } else if (keepB) {
            AppendBand(out, y, yEnd, bx + bb->first, bx + bb->end);
        }
        y = yEnd;
        if (ba && ba->bottom <= y) ++ia;
        if (bb && bb->bottom <= y) ++ib;
    }
    out.updateBox();
}

// Orders rectangles by (top, bottom, left). When the tops span a range not much larger than the
// count (rectangles from the rows of a mask or an image), a counting pass orders them by top
// and only the short runs of equal top are sorted further.
void SortByBand(std::vector<RECT>& rects) {
    const auto byBand = [](const RECT& p, const RECT& q) {
        if (p.top != q.top) return p.top < q.top;
        if (p.bottom != q.bottom) return p.bottom < q.bottom;
        return p.left < q.left;
    };
    const auto [lo, hi] = std::minmax_element(
        rects.begin(), rects.end(), [](const RECT& p, const RECT& q) { return p.top < q.top; });
    const int64_t range = int64_t{hi->top} - lo->top + 1;
    if (range > 4 * static_cast<int64_t>(rects.size()) + 64) {
        std::sort(rects.begin(), rects.end(), byBand);
        return;
    }
    const LONG base = lo->top;
    std::vector<uint32_t> start(static_cast<size_t>(range) + 1, 0);
    for (const RECT& r : rects) ++start[static_cast<size_t>(int64_t{r.top} - base) + 1];
    for (size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
    std::vector<RECT> sorted(rects.size());
    for (const RECT& r : rects) sorted[start[static_cast<size_t>(int64_t{r.top} - base)]++] = r;
    rects.swap(sorted);
    for (auto first = rects.begin(); first != rects.end();) {
        auto last = first + 1;
        while (last != rects.end() && last->top == first->top) ++last;
        if (!std::is_sorted(first, last, byBand)) std::sort(first, last, byBand);
        first = last;
    }
}

void BuildFromRects(std::vector<RECT>& rects, RegionData& out) {
    out.clear();
    rects.erase(
        std::remove_if(rects.begin(), rects.end(),
                       [](const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }),
        rects.end());
    if (rects.empty()) return;
    const auto byBand = [](const RECT& p, const RECT& q) {
        if (p.top != q.top) return p.top < q.top;
        if (p.bottom != q.bottom) return p.bottom < q.bottom;
        return p.left < q.left;
    };
    // Runs of a mask arrive in this order already; checking is cheaper than sorting.
    if (!std::is_sorted(rects.begin(), rects.end(), byBand)) SortByBand(rects);

    // Rectangles with the same top and bottom form one band: their x intervals, sorted by left,
    // are merged in one pass. Bands that follow one another downwards without overlap are
    // appended to the same part (the common case: one rectangle per run of a mask row, where
    // everything ends up in one part). Parts that overlap in y are then united pairwise.
    std::vector<RegionData> parts;
    std::vector<LONG> spans;
    for (size_t i = 0; i < rects.size();) {
        const LONG top = rects[i].top, bottom = rects[i].bottom;
        spans.clear();
        LONG l = rects[i].left, r = rects[i].right;
        size_t j = i + 1;
        for (; j < rects.size() && rects[j].top == top && rects[j].bottom == bottom; ++j) {
            if (rects[j].left <= r) {
                r = std::max(r, rects[j].right);
            } else {
                spans.push_back(l);
                spans.push_back(r);
                l = rects[j].left;
                r = rects[j].right;
            }
        }
        spans.push_back(l);
        spans.push_back(r);
        i = j;
        if (parts.empty() || parts.back().bands.back().bottom > top) parts.emplace_back();
        AppendBand(parts.back(), top, bottom, spans.data(), spans.data() + spans.size());
    }
    const unsigned orTable = CombineTable(RGN_OR);
    while (parts.size() > 1) {
        std::vector<RegionData> next((parts.size() + 1) / 2);
        for (size_t k = 0; k + 1 < parts.size(); k += 2) {
            parts[k].updateBox();
            parts[k + 1].updateBox();
            MergeRegions(parts[k], parts[k + 1], orTable, next[k / 2]);
        }
        if (parts.size() % 2) next.back() = std::move(parts.back());
        parts = std::move(next);
    }
    out = std::move(parts.front());
    out.updateBox();
}

}  // namespace px::detail

using px::detail::RegionBand;
using px::detail::RegionData;

namespace {

// Round half away from zero into a LONG; false when the value is not finite or out of range.
bool RoundToLong(double v, LONG& out) {
    if (!std::isfinite(v)) return false;
    const double r = std::round(v);
    if (r < static_cast<double>(INT32_MIN) || r > static_cast<double>(INT32_MAX)) return false;
    out = static_cast<LONG>(r);
    return true;
}

#if defined(__SIZEOF_INT128__)
__extension__ typedef __int128 Wide;
#else
#error "the polygon scan needs a 128-bit integer type"
#endif

// floor(n / d) for d > 0.
Wide FloorDiv(Wide n, Wide d) {
    Wide q = n / d;
    if ((n % d) != 0 && n < 0) --q;
    return q;
}

struct PolyEdge {
    LONG yTop, yBottom;  // rows yTop .. yBottom - 1 sample this edge
    LONG xTop, xBottom;  // x at yTop and at yBottom
    int dir;             // +1 running downwards, -1 upwards
};

// The first pixel column whose centre lies at or right of the edge on the row y (centre line
// y + 0.5): ceil(xc - 0.5) with xc the edge's x there, computed exactly.
LONG EdgeColumn(const PolyEdge& e, LONG y) {
    const Wide den = static_cast<Wide>(e.yBottom) - e.yTop;
    const Wide num = (2 * static_cast<Wide>(e.xTop) - 1) * den +
                     (2 * static_cast<Wide>(y) + 1 - 2 * static_cast<Wide>(e.yTop)) *
                         (static_cast<Wide>(e.xBottom) - e.xTop);
    return static_cast<LONG>(-FloorDiv(-num, 2 * den));
}

}  // namespace

CRgn::CRgn() : m_data(nullptr) {}

CRgn::~CRgn() {
    delete m_data;
}

CRgn::CRgn(CRgn&& other) noexcept : m_data(other.m_data) {
    other.m_data = nullptr;
}

CRgn& CRgn::operator=(CRgn&& other) noexcept {
    if (this != &other) {
        delete m_data;
        m_data = other.m_data;
        other.m_data = nullptr;
    }
    return *this;
}

BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2) {
    SetRectRgn(x1, y1, x2, y2);
    return TRUE;
}

BOOL CRgn::CreateRectRgnIndirect(const RECT* rect) {
    if (!rect) return FALSE;
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

void CRgn::SetRectRgn(int x1, int y1, int x2, int y2) {
    if (!m_data) m_data = new RegionData;
    m_data->clear();
    if (x2 <= x1 || y2 <= y1) return;
    m_data->xs = {x1, x2};
    m_data->bands.push_back(RegionBand{y1, y2, 0, 2});
    m_data->box = RECT{x1, y1, x2, y2};
}

void CRgn::SetRectRgn(const RECT* rect) {
    if (rect) SetRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL CRgn::CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    if (!points || count < 2 || (fillMode != ALTERNATE && fillMode != WINDING)) return FALSE;

    std::vector<PolyEdge> edges;
    edges.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const POINT& p = points[i];
        const POINT& q = points[(i + 1) % count];
        if (p.y == q.y) continue;  // horizontal edges never cross a centre line
        if (p.y < q.y)
            edges.push_back(PolyEdge{p.y, q.y, p.x, q.x, +1});
        else
            edges.push_back(PolyEdge{q.y, p.y, q.x, p.x, -1});
    }
    std::sort(edges.begin(), edges.end(),
              [](const PolyEdge& e, const PolyEdge& f) { return e.yTop < f.yTop; });

    auto data = std::make_unique<RegionData>();
    std::vector<const PolyEdge*> active;
    std::vector<std::pair<LONG, int>> cross;  // (column, direction)
    size_t next = 0;
    LONG y = edges.empty() ? 0 : edges.front().yTop;
    while (next < edges.size() || !active.empty()) {
        if (active.empty()) y = std::max(y, edges[next].yTop);
        while (next < edges.size() && edges[next].yTop <= y) active.push_back(&edges[next++]);
        active.erase(std::remove_if(active.begin(), active.end(),
                                    [y](const PolyEdge* e) { return e->yBottom <= y; }),
                     active.end());
        if (active.empty()) continue;

        // The rows up to the next change of the active set give identical spans when every
        // active edge is vertical: one band covers them all.
        LONG yEnd = static_cast<LONG>(y + 1);
        bool allVertical = true;
        LONG change = next < edges.size() ? edges[next].yTop : INT32_MAX;
        for (const PolyEdge* e : active) {
            allVertical = allVertical && e->xTop == e->xBottom;
            change = std::min(change, e->yBottom);
        }
        if (allVertical) yEnd = change;

        cross.clear();
        for (const PolyEdge* e : active) cross.emplace_back(EdgeColumn(*e, y), e->dir);
        std::sort(cross.begin(), cross.end());
        const uint32_t first = static_cast<uint32_t>(data->xs.size());
        int winding = 0;
        bool inside = false;
        for (size_t k = 0; k < cross.size();) {
            const LONG x = cross[k].first;
            for (; k < cross.size() && cross[k].first == x; ++k) winding += cross[k].second;
            const bool now = fillMode == WINDING ? winding != 0 : (winding & 1) != 0;
            if (now != inside) {
                data->xs.push_back(x);
                inside = now;
            }
        }
        px::detail::CloseBand(*data, y, yEnd, first);
        if (yEnd == INT32_MAX) break;
        y = yEnd;
    }
    data->updateBox();
    delete m_data;
    m_data = data.release();
    return TRUE;
}

BOOL CRgn::CreateFromData(const XFORM* xform, int byteCount, const RGNDATA* data) {
    if (!data || byteCount < static_cast<int>(sizeof(RGNDATAHEADER))) return FALSE;
    RGNDATAHEADER header;
    std::memcpy(&header, data, sizeof header);
    if (header.dwSize != sizeof(RGNDATAHEADER) || header.iType != RDH_RECTANGLES) return FALSE;
    // In 64 bits this cannot wrap; a count whose size does not fit the caller's byte count
    // (itself an int) is refused before anything is read or allocated.
    const uint64_t needed = sizeof(RGNDATAHEADER) + uint64_t{header.nCount} * sizeof(RECT);
    if (needed > static_cast<uint64_t>(byteCount)) return FALSE;
    if (xform && (xform->eM12 != 0.0f || xform->eM21 != 0.0f)) return FALSE;

    std::vector<RECT> rects(header.nCount);
    if (header.nCount)
        std::memcpy(rects.data(), reinterpret_cast<const char*>(data) + sizeof(RGNDATAHEADER),
                    size_t{header.nCount} * sizeof(RECT));
    if (xform) {
        const double sx = xform->eM11, sy = xform->eM22, dx = xform->eDx, dy = xform->eDy;
        size_t kept = 0;
        for (RECT r : rects) {
            if (r.right <= r.left || r.bottom <= r.top) continue;
            RECT t;
            if (!RoundToLong(sx * r.left + dx, t.left) ||
                !RoundToLong(sx * r.right + dx, t.right) || !RoundToLong(sy * r.top + dy, t.top) ||
                !RoundToLong(sy * r.bottom + dy, t.bottom))
                return FALSE;
            if (t.left > t.right) std::swap(t.left, t.right);  // negative scales mirror
            if (t.top > t.bottom) std::swap(t.top, t.bottom);
            rects[kept++] = t;
        }
        rects.resize(kept);
    }
    auto built = std::make_unique<RegionData>();
    px::detail::BuildFromRects(rects, *built);
    delete m_data;
    m_data = built.release();
    return TRUE;
}

int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode) {
    const unsigned table = px::detail::CombineTable(mode);
    if (!table || !a || !a->m_data) return RGN_ERROR;
    static const RegionData kEmpty;
    const RegionData* second = &kEmpty;
    if (mode != RGN_COPY) {
        if (!b || !b->m_data) return RGN_ERROR;
        second = b->m_data;
    }
    RegionData result;
    px::detail::MergeRegions(*a->m_data, *second, table, result);
    if (!m_data) m_data = new RegionData;
    *m_data = std::move(result);
    return m_data->complexity();
}

int CRgn::CopyRgn(const CRgn* src) {
    return CombineRgn(src, nullptr, RGN_COPY);
}

int CRgn::GetRgnBox(RECT* rect) const {
    if (!m_data) {
        if (rect) *rect = RECT{0, 0, 0, 0};
        return RGN_ERROR;
    }
    if (rect) *rect = m_data->box;
    return m_data->complexity();
}

int CRgn::GetRegionData(RGNDATA* data, int byteCount) const {
    if (!m_data) return 0;
    const uint64_t rectBytes = uint64_t{m_data->rectCount()} * sizeof(RECT);
    const uint64_t needed = sizeof(RGNDATAHEADER) + rectBytes;
    if (needed > static_cast<uint64_t>(INT_MAX)) return 0;
    if (!data) return static_cast<int>(needed);
    if (byteCount < 0 || static_cast<uint64_t>(byteCount) < needed) return 0;

    RGNDATAHEADER header;
    header.dwSize = sizeof(RGNDATAHEADER);
    header.iType = RDH_RECTANGLES;
    header.nCount = static_cast<DWORD>(m_data->rectCount());
    header.nRgnSize = static_cast<DWORD>(rectBytes);
    header.rcBound = m_data->box;
    std::memcpy(data, &header, sizeof header);
    char* out = reinterpret_cast<char*>(data) + sizeof(RGNDATAHEADER);
    for (const RegionBand& band : m_data->bands) {
        for (uint32_t k = band.first; k < band.end; k += 2) {
            const RECT r{m_data->xs[k], band.top, m_data->xs[k + 1], band.bottom};
            std::memcpy(out, &r, sizeof r);
            out += sizeof r;
        }
    }
    return static_cast<int>(needed);
}

int CRgn::OffsetRgn(int dx, int dy) {
    if (!m_data) return RGN_ERROR;
    if (m_data->empty() || (dx == 0 && dy == 0)) return m_data->complexity();
    const RECT& b = m_data->box;
    auto fits = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
    if (!fits(int64_t{b.left} + dx) || !fits(int64_t{b.right} + dx) || !fits(int64_t{b.top} + dy) ||
        !fits(int64_t{b.bottom} + dy))
        return RGN_ERROR;  // the moved region would leave the coordinate range: left as it was
    for (LONG& x : m_data->xs) x += dx;
    for (RegionBand& band : m_data->bands) {
        band.top += dy;
        band.bottom += dy;
    }
    m_data->box = RECT{b.left + dx, b.top + dy, b.right + dx, b.bottom + dy};
    return m_data->complexity();
}

BOOL CRgn::PtInRegion(int x, int y) const {
    if (!m_data || m_data->empty()) return FALSE;
    const auto& bands = m_data->bands;
    // The last band starting at or above y.
    auto it = std::upper_bound(bands.begin(), bands.end(), y,
                               [](int v, const RegionBand& band) { return v < band.top; });
    if (it == bands.begin()) return FALSE;
    --it;
    if (y >= it->bottom) return FALSE;
    const LONG* xb = m_data->xs.data() + it->first;
    const LONG* xe = m_data->xs.data() + it->end;
    // Coordinates at or below x: inside when their count is odd.
    const LONG* p = std::upper_bound(xb, xe, x);
    return ((p - xb) & 1) ? TRUE : FALSE;
}

BOOL CRgn::RectInRegion(const RECT* rect) const {
    if (!rect || !m_data || m_data->empty()) return FALSE;
    if (rect->right <= rect->left || rect->bottom <= rect->top) return FALSE;
    const RECT& box = m_data->box;
    if (rect->left >= box.right || box.left >= rect->right || rect->top >= box.bottom ||
        box.top >= rect->bottom)
        return FALSE;
    const auto& bands = m_data->bands;
    // The first band ending below the rectangle's top.
    auto it = std::upper_bound(bands.begin(), bands.end(), rect->top,
                               [](int v, const RegionBand& band) { return v < band.bottom; });
    for (; it != bands.end() && it->top < rect->bottom; ++it) {
        const LONG* xb = m_data->xs.data() + it->first;
        const LONG* xe = m_data->xs.data() + it->end;
        // The first span ending right of rect->left; it overlaps when it starts left of
        // rect->right.
        const LONG* p = std::upper_bound(xb, xe, rect->left);
        const size_t k = static_cast<size_t>(p - xb);
        if (p == xe) continue;
        const LONG spanLeft = (k & 1) ? rect->left : *p;
        if (spanLeft < rect->right) return TRUE;
    }
    return FALSE;
}

BOOL CRgn::EqualRgn(const CRgn* other) const {
    if (!other || !m_data || !other->m_data) return FALSE;
    const RegionData& a = *m_data;
    const RegionData& b = *other->m_data;
    if (a.bands.size() != b.bands.size() || a.xs != b.xs) return FALSE;
    for (size_t i = 0; i < a.bands.size(); ++i) {
        if (a.bands[i].top != b.bands[i].top || a.bands[i].bottom != b.bands[i].bottom ||
            a.bands[i].first != b.bands[i].first)
            return FALSE;
    }
    return TRUE;
}

BOOL CRgn::DeleteObject() {
    if (!m_data) return FALSE;
    delete m_data;
    m_data = nullptr;
    return TRUE;
}

HRGN CRgn::GetSafeHandle() const {
    return reinterpret_cast<HRGN>(m_data);
}

std::vector<RECT> CRgn::GetRects() const {
    std::vector<RECT> rects;
    if (!m_data) return rects;
    rects.reserve(m_data->rectCount());
    for (const RegionBand& band : m_data->bands)
        for (uint32_t k = band.first; k < band.end; k += 2)
            rects.push_back(RECT{m_data->xs[k], band.top, m_data->xs[k + 1], band.bottom});
    return rects;
}

int CRgn::GetRectCount() const {
    return m_data ? static_cast<int>(m_data->rectCount()) : 0;
}

int CRgn::GetComplexity() const {
    return m_data ? m_data->complexity() : RGN_ERROR;
}
