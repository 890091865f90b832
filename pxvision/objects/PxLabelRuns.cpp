// Run finding, run joining and run writing of the labelling pass (see PxLabelRuns.h).
//
// Runs are found 64 pixels at a time: the comparison with the value gives a bit word (SSE2
// byte compares on x86-64), and the run starts and ends are the set bits of the word xor-ed
// with itself shifted by one pixel, so a row costs one compare per pixel and one step per run
// boundary, with no branch per pixel.
#include "pxvision/objects/PxLabelRuns.h"

#include <algorithm>
#include <cstring>

#include "pxvision/image/PxAOISpans.h"
#include "pxvision/image/PxImage.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace px::detail {

namespace {

// Bit i of the result: p[i] == value, for i < 64.
inline uint64_t EqualBits64(const uint8_t* p, uint8_t value) {
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi8(static_cast<char>(value));
    auto part = [&](int i) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        return uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(d, v)))) << i;
    };
    return part(0) | part(16) | part(32) | part(48);
#else
    uint64_t bits = 0;
    for (int i = 0; i < 64; ++i) bits |= uint64_t(p[i] == value) << i;
    return bits;
#endif
}

// The same for the last n < 64 pixels of a span; higher bits 0.
inline uint64_t EqualBitsTail(const uint8_t* p, int n, uint8_t value) {
    uint64_t bits = 0;
    for (int i = 0; i < n; ++i) bits |= uint64_t(p[i] == value) << i;
    return bits;
}

// Appends the runs of value in row[x0, x1) to runs.
void RunsOfSpan(const uint8_t* row, int x0, int x1, uint8_t value, std::vector<LabelRun>& runs) {
    uint64_t inside = 0;  // 1 while a run is open at the end of the previous word
    int32_t start = 0;
    // A bit of t marks a pixel whose state differs from the pixel before it.
    auto transitions = [&](int x, uint64_t t) {
        while (t) {
            const int at = x + __builtin_ctzll(t);
            t &= t - 1;
            if (inside) {
                runs.push_back({start, at});
            } else {
                start = at;
            }
            inside ^= 1;
        }
    };
    int x = x0;
    for (; x + 64 <= x1; x += 64) {
        const uint64_t bits = EqualBits64(row + x, value);
        transitions(x, bits ^ ((bits << 1) | inside));
        inside = bits >> 63;
    }
    if (x < x1) {
        const int n = x1 - x;
        const uint64_t bits = EqualBitsTail(row + x, n, value);
        transitions(x, (bits ^ ((bits << 1) | inside)) & ((uint64_t(1) << n) - 1));
        inside = (bits >> (n - 1)) & 1;
    }
    if (inside) runs.push_back({start, x1});
}

// Union-find over run indices; the smaller root wins, so a class's root is its first run.
inline int32_t Find(int32_t* parent, int32_t i) {
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];  // path halving
        i = parent[i];
    }
    return i;
}

inline void Join(int32_t* parent, int32_t a, int32_t b) {
    a = Find(parent, a);
    b = Find(parent, b);
    if (a < b) {
        parent[b] = a;
    } else if (b < a) {
        parent[a] = b;
    }
}

// Joins the runs [a, aEnd) of one row with the runs [b, bEnd) of the row below. slack is 1 for
// eight-connected contact (diagonal neighbours), 0 for four-connected. A lower run is still
// its own root when it meets its first upper run, so that first link is a plain assignment.
void JoinRows(const LabelRun* runs, int32_t* parent, int32_t a, int32_t aEnd, int32_t b,
              int32_t bEnd, int slack) {
    int32_t linked = -1;  // the last lower run that has been linked
    while (a < aEnd && b < bEnd) {
        const LabelRun& up = runs[a];
        const LabelRun& down = runs[b];
        if (up.x0 < down.x1 + slack && down.x0 < up.x1 + slack) {
            if (linked != b) {
                parent[b] = Find(parent, a);
                linked = b;
            } else {
                Join(parent, a, b);
            }
        }
        // The run that ends first cannot touch any later run of the other row.
        if (up.x1 < down.x1) {
            ++a;
        } else if (down.x1 < up.x1) {
            ++b;
        } else {
            ++a;
            ++b;
        }
    }
}

}  // namespace

void FindRuns(const CPxImage& src, const AOISpans& spans, unsigned char value, RunTable& table) {
    const CRect& b = spans.Bounds();
    const int rows = spans.IsEmpty() ? 0 : int(b.bottom - b.top);
    table.top = spans.IsEmpty() ? 0 : int(b.top);
    table.runs.clear();
    table.label.clear();
    table.rowStart.assign(size_t(rows) + 1, 0);
    table.runs.reserve(size_t(rows) * 8);
    for (int r = 0; r < rows; ++r) {
        const int y = table.top + r;
        const uint8_t* row = src.Get2DData()[y];
        spans.ForEachSpan(y, [&](int x0, int x1) { RunsOfSpan(row, x0, x1, value, table.runs); });
        table.rowStart[size_t(r) + 1] = int32_t(table.runs.size());
    }
}

int NumberRuns(RunTable& table, bool eight, int firstLabel) {
    const int32_t n = int32_t(table.runs.size());
    std::vector<int32_t>& parent = table.label;  // the parents become the labels in place
    parent.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) parent[size_t(i)] = i;
    const int slack = eight ? 1 : 0;
    for (int r = 1; r < table.RowCount(); ++r) {
        JoinRows(table.runs.data(), parent.data(), table.rowStart[size_t(r) - 1],
                 table.rowStart[size_t(r)], table.rowStart[size_t(r)],
                 table.rowStart[size_t(r) + 1], slack);
    }
    // Parents always have smaller indices, so one ascending pass numbers the roots in order and
    // gives every other run its (already final) parent's number.
    int32_t next = firstLabel;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t p = parent[size_t(i)];
        parent[size_t(i)] = p == i ? next++ : parent[size_t(p)];
    }
    return next;
}

void WriteRuns(const RunTable& table, int32_t* const* rows, int width, int height, bool fillRest) {
    const int top = table.top, bottom = table.top + table.RowCount();
    for (int y = 0; y < height; ++y) {
        int32_t* row = rows[y];
        // -1 is all bits set: the row is cleared by a byte fill, then the runs are written.
        if (fillRest) std::memset(row, 0xFF, size_t(width) * sizeof(int32_t));
        if (y < top || y >= bottom) continue;
        const int32_t end = table.rowStart[size_t(y - top) + 1];
        for (int32_t i = table.rowStart[size_t(y - top)]; i < end; ++i) {
            const LabelRun& run = table.runs[size_t(i)];
            const int32_t label = table.label[size_t(i)];
            for (int x = run.x0; x < run.x1; ++x) row[x] = label;
        }
    }
}

void AccumulateRuns(const RunTable& table, int first, CRect* rects, int32_t* counts) {
    for (int r = 0; r < table.RowCount(); ++r) {
        const int y = table.top + r;
        const int32_t end = table.rowStart[size_t(r) + 1];
        for (int32_t i = table.rowStart[size_t(r)]; i < end; ++i) {
            const LabelRun& run = table.runs[size_t(i)];
            const int k = table.label[size_t(i)] - first;
            CRect& box = rects[k];
            box.left = std::min<LONG>(box.left, run.x0);
            box.right = std::max<LONG>(box.right, run.x1 - 1);
            box.top = std::min<LONG>(box.top, y);
            box.bottom = std::max<LONG>(box.bottom, y);
            counts[k] += run.x1 - run.x0;
        }
    }
}

}  // namespace px::detail
