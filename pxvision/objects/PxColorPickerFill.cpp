// The colour picker's run queue and run fill (see PxColorPickerQueue.h).
//
// Why runs: a breadth-first fill queues every pixel and tests each of its neighbours; the run
// fill finds a whole row run with one left-to-right walk and queues it once, and the rows
// above and below are scanned along it. Both mark the same set: the pixels inside the area,
// not visited and accepted, connected to the seed (or an examined point) through such pixels,
// because a run is extended to its maximal length and every row adjacent to a marked run is
// scanned over every column a neighbour can lie in.
// Columns are tested 16 at a time where the tables are intervals: grey pixels with SSE2,
// three-byte pixels with byte shuffles on processors with AVX2 (else one pixel at a time).
#include "pxvision/objects/PxColorPickerQueue.h"

#include <algorithm>
#include <cstring>

#include "pxvision/image/PxCpu.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PX_PICKER_RGB_WORDS 1
#endif

namespace px::detail {

RunQueue::~RunQueue() {
    RemoveAll();
    while (m_pFree) {
        Block* next = m_pFree->next;
        delete m_pFree;
        m_pFree = next;
    }
}

void RunQueue::addBlock() {
    Block* b = m_pFree;
    if (b)
        m_pFree = b->next;
    else
        b = new Block;
    b->next = nullptr;
    if (m_pTail)
        m_pTail->next = b;
    else
        m_pHead = b;
    m_pTail = b;
    m_nTailPos = 0;
}

void RunQueue::dropHead() {
    Block* b = m_pHead;
    m_pHead = b->next;
    recycle(b);
    m_nHeadPos = 0;
}

void RunQueue::recycle(Block* b) {
    b->next = m_pFree;
    m_pFree = b;
}

void RunQueue::RemoveAll() {
    while (m_pHead) {
        Block* next = m_pHead->next;
        recycle(m_pHead);
        m_pHead = next;
    }
    m_pTail = nullptr;
    m_nHeadPos = m_nTailPos = 0;
    m_nCount = 0;
}

namespace {

#if defined(PX_PICKER_RGB_WORDS)
// The interval test of three-byte pixels 16 at a time: each byte of a pixel against its own
// table's interval [lo, lo + span], as (v - lo) mod 256 <= span, on the pixels' bytes gathered
// per position (byte k of pixel j is byte 3 j + k of the 48, in load q = (3 j + k) / 16).
struct RgbIntervals {
    uint8_t lo[3];
    uint8_t span[3];
    uint8_t gather[3][3][16];  // [byte position][load]: shuffle indices, 0x80 for none

    RgbIntervals() {
        for (int k = 0; k < 3; ++k)
            for (int q = 0; q < 3; ++q)
                for (int j = 0; j < 16; ++j) {
                    const int at = 3 * j + k;
                    gather[k][q][j] = at / 16 == q ? uint8_t(at % 16) : uint8_t(0x80);
                }
    }
};

// Bit j: pixel j of the 16 at s is accepted, given the bytes of `closed` (non-zero: not open
// whatever the colour). The shuffles are SSSE3, which every AVX2 processor has.
__attribute__((target("avx2"))) unsigned acceptedRgb16(const uint8_t* s, __m128i closed,
                                                       const RgbIntervals& t) {
    const __m128i in[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32))};
    __m128i ok = _mm_set1_epi8(char(255));
    for (int k = 0; k < 3; ++k) {
        __m128i bytes = _mm_setzero_si128();
        for (int q = 0; q < 3; ++q) {
            const __m128i order = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.gather[k][q]));
            bytes = _mm_or_si128(bytes, _mm_shuffle_epi8(in[q], order));
        }
        const __m128i d = _mm_sub_epi8(bytes, _mm_set1_epi8(char(t.lo[k])));
        ok = _mm_and_si128(ok, _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(char(t.span[k]))), d));
    }
    return unsigned(_mm_movemask_epi8(_mm_andnot_si128(closed, ok)));
}
#endif

// kStamped: the picker's own visited mask, whose bytes are 255 outside the area, the fill's
// stamp where this fill has been, anything else where it has not (the mask is not read).
// Otherwise the caller's visited mask (non-zero: visited; marks are 255) and the area mask.
template <int B, bool kStamped>
class RunFiller {
public:
    RunFiller(const FillImages& img, RunQueue& queue, int reach, uint8_t value)
        : m_img(img), m_queue(queue), m_reach(reach), m_value(value) {
        m_interval = findInterval(img.table[0], m_lo, m_span);
#if defined(PX_PICKER_RGB_WORDS)
        // Pixel byte k is tested by table 2 - k.
        if constexpr (B == 3) {
            m_rgbWords = px::UseAvx2();
            for (int k = 0; k < 3; ++k)
                m_rgbWords &= findInterval(img.table[2 - k], m_rgb.lo[k], m_rgb.span[k]);
        }
#endif
    }

    // Marks and queues the maximal open runs that meet columns [xa, xb) of row y, found from
    // the run [px0, px1) of row y - dy. The columns are tested 64 at a time into a bit word
    // without a branch per pixel (on ragged areas most branches on single pixels would be
    // mispredicted); runs are then taken from the word, one branch per run.
    __attribute__((always_inline)) void scan(int y, int xa, int xb, int dy, int px0, int px1) {
        if (y < 0 || y >= m_img.h) return;
        xa = std::max(xa, 0);
        xb = std::min(xb, m_img.w);
        Row row{m_img.src[y], kStamped ? nullptr : m_img.mask[y], m_img.visited[y], m_img.result[y]};
        for (int x = xa; x < xb;) {
            const int n = std::min(64, xb - x);
            uint64_t bits = openBits(row, x, n);
            int next = x + n;
            while (bits) {
                const int i = __builtin_ctzll(bits);
                const uint64_t ahead = ~(bits >> i);  // zero bits: the run's pixels
                const int len = ahead ? __builtin_ctzll(ahead) : 64;
                int left = x + i, right = x + i + len;
                if (left == xa) left = extendLeft(row, left);
                if (right == x + n) {  // the run may go on past the word
                    right = extendRight(row, right);
                    next = right + 1;
                    bits = 0;
                } else {
                    bits &= ~uint64_t(0) << (i + len);
                }
                mark(row, y, left, right, dy, px0, px1);
            }
            x = next;
        }
    }

    // The neighbours of (x, y) in its own row and the rows above and below.
    void examine(int x, int y) {
        scan(y, x - 1, x, 1, x, x);
        scan(y, x + 1, x + 2, 1, x, x);
        scan(y - 1, x - m_reach, x + 1 + m_reach, -1, x, x);
        scan(y + 1, x - m_reach, x + 1 + m_reach, 1, x, x);
    }

    // Each run scans the row ahead along its reach, and the row behind only where it reaches
    // past its parent run (the parent's own pixels are marked).
    void drain() {
        FillRun run;
        while (m_queue.Pop(run)) {
            const int a = run.x0 - m_reach, b = run.x1 + m_reach;
            scan(run.y + run.dy, a, b, run.dy, run.x0, run.x1);
            const int back = run.y - run.dy;
            if (run.px0 >= run.px1) {
                scan(back, a, b, -run.dy, run.x0, run.x1);
                continue;
            }
            scan(back, a, std::min(b, int(run.px0)), -run.dy, run.x0, run.x1);
            scan(back, std::max(a, int(run.px1)), b, -run.dy, run.x0, run.x1);
        }
    }

private:
    struct Row {
        const uint8_t* s;
        const uint8_t* m;
        uint8_t* v;
        uint8_t* r;
    };

    // 1 when column x is open: inside the area, not visited, accepted. No short-circuiting:
    // every byte read lies inside the row.
    unsigned openFlag(const Row& row, int x) const {
        const uint8_t* p = row.s + size_t(x) * B;
        unsigned ok;
        if constexpr (kStamped)
            ok = unsigned(row.v[x] != m_img.stamp) & unsigned(row.v[x] != 255);
        else
            ok = unsigned(row.v[x] == 0) & unsigned(row.m[x] != 0);
        if constexpr (B == 1) {
            ok &= m_img.table[0][p[0]];
        } else {
            ok &= m_img.table[0][p[2]] & m_img.table[1][p[1]] & m_img.table[2][p[0]];
        }
        return ok & 1u;
    }
    bool open(const Row& row, int x) const { return openFlag(row, x) != 0; }

    bool wordsAtOnce() const {
#if defined(__SSE2__)
        if (B == 1 && m_interval) return true;
#endif
        return B == 3 && m_rgbWords;
    }

    // Bit i: column x + i is open, for i < n <= 64.
    uint64_t openBits(const Row& row, int x, int n) const {
        uint64_t bits = 0;
        int i = 0;
#if defined(__SSE2__)
        if constexpr (B == 1)
            if (wordsAtOnce())
                for (; i + 16 <= n; i += 16) bits |= uint64_t(openMask16(row, x + i)) << i;
#endif
#if defined(PX_PICKER_RGB_WORDS)
        if constexpr (B == 3)
            if (m_rgbWords)
                for (; i + 16 <= n; i += 16)
                    bits |= uint64_t(acceptedRgb16(row.s + size_t(x + i) * 3, closed16(row, x + i), m_rgb)) << i;
#endif
        for (; i < n; ++i) bits |= uint64_t(openFlag(row, x + i)) << i;
        return bits;
    }

    // The end of the open run that reaches column x from the left: a word at a time where
    // words are tested at once, else pixel by pixel (a whole word would test too far).
    int extendRight(const Row& row, int x) const {
        if (!wordsAtOnce()) {
            while (x < m_img.w && open(row, x)) ++x;
            return x;
        }
        while (x < m_img.w) {
            const int n = std::min(64, m_img.w - x);
            const uint64_t closed = ~openBits(row, x, n);  // bits n .. 63 are set
            if (closed == 0) {
                x += 64;
                continue;
            }
            return x + __builtin_ctzll(closed) < x + n ? x + __builtin_ctzll(closed) : x + n;
        }
        return m_img.w;
    }

    // The start of the open run that reaches column x - 1 from the right.
    int extendLeft(const Row& row, int x) const {
        if (!wordsAtOnce()) {
            while (x > 0 && open(row, x - 1)) --x;
            return x;
        }
        while (x > 0) {
            const int n = std::min(64, x);
            const uint64_t word = openBits(row, x - n, n);
            const uint64_t closed = ~word & (n == 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1);
            if (closed == 0) {
                x -= n;
                continue;
            }
            return x - n + (63 - __builtin_clzll(closed)) + 1;
        }
        return 0;
    }

    // Acceptance is one interval [lo, lo + span] for every table the picker builds: then 16
    // pixels are tested at once as (v - lo) mod 256 <= span. True and the interval when t is one.
    static bool findInterval(const uint8_t* t, uint8_t& lo8, uint8_t& span) {
        int lo = 0;
        while (lo < 256 && !t[lo]) ++lo;
        int hi = lo;
        while (hi + 1 < 256 && t[hi + 1]) ++hi;
        int rest = hi + 1;
        while (rest < 256 && !t[rest]) ++rest;
        lo8 = uint8_t(lo);
        span = uint8_t(hi - lo);
        return lo < 256 && rest == 256;
    }

#if defined(__SSE2__)
    // Bytes 255 where one of the 16 columns at x is outside the area or visited.
    __m128i closed16(const Row& row, int x) const {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row.v + x));
        if constexpr (kStamped) {
            return _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(char(m_img.stamp))),
                                _mm_cmpeq_epi8(v, _mm_set1_epi8(char(255))));
        } else {
            const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row.m + x));
            const __m128i zero = _mm_setzero_si128();
            return _mm_or_si128(_mm_cmpeq_epi8(m, zero),
                                _mm_andnot_si128(_mm_cmpeq_epi8(v, zero), _mm_set1_epi8(char(255))));
        }
    }

    unsigned openMask16(const Row& row, int x) const {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row.s + x));
        const __m128i d = _mm_sub_epi8(s, _mm_set1_epi8(char(m_lo)));
        const __m128i accepted = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(char(m_span))), d);
        return unsigned(_mm_movemask_epi8(_mm_andnot_si128(closed16(row, x), accepted)));
    }
#endif

    void mark(const Row& row, int y, int x0, int x1, int dy, int px0, int px1) {
        const uint8_t stamp = kStamped ? m_img.stamp : 255;
        if (x1 - x0 <= 16) {  // ragged areas: mostly short runs, cheaper than two calls
            for (int x = x0; x < x1; ++x) {
                row.v[x] = stamp;
                row.r[x] = m_value;
            }
        } else {
            std::memset(row.v + x0, stamp, size_t(x1 - x0));
            std::memset(row.r + x0, m_value, size_t(x1 - x0));
        }
        m_queue.Push(FillRun{y, x0, x1, dy, px0, px1});
    }

    const FillImages& m_img;
    RunQueue& m_queue;
    int m_reach;  // extra columns a neighbour row is scanned over: 1 for eight neighbours
    uint8_t m_value;
    bool m_interval = false;  // table 0 accepts exactly m_lo .. m_lo + m_span
    uint8_t m_lo = 0;
    uint8_t m_span = 0;
    bool m_rgbWords = false;  // three-byte pixels: every table an interval, AVX2 processor
#if defined(PX_PICKER_RGB_WORDS)
    RgbIntervals m_rgb;
#endif
};

template <int B, bool kStamped>
void runFill(const FillImages& img, RunQueue& queue, int eight, CPoint seed,
             const CPoint* examine, int examineCount, uint8_t value) {
    RunFiller<B, kStamped> f(img, queue, eight ? 1 : 0, value);
    // The seed is taken whatever its colour; its neighbours are examined like those of the
    // other points.
    img.visited[seed.y][seed.x] = kStamped ? img.stamp : 255;
    img.result[seed.y][seed.x] = value;
    for (int i = 0; i < examineCount; ++i) f.examine(examine[i].x, examine[i].y);
    f.examine(seed.x, seed.y);
    f.drain();
}

}  // namespace

void RunFill(const FillImages& img, int bytesPerPixel, RunQueue& queue, int eightNeighbours,
             CPoint seed, const CPoint* examine, int examineCount, uint8_t value) {
    queue.RemoveAll();
    auto run = [&](auto fill) { fill(img, queue, eightNeighbours, seed, examine, examineCount, value); };
    const bool stamped = img.stamp != 0;
    switch (bytesPerPixel) {
        case 1:
            return stamped ? run(runFill<1, true>) : run(runFill<1, false>);
        case 3:
            return stamped ? run(runFill<3, true>) : run(runFill<3, false>);
        case 4:
            return stamped ? run(runFill<4, true>) : run(runFill<4, false>);
        default:
            return;
    }
}

}  // namespace px::detail
