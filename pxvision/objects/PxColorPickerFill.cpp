// The colour picker's run queue and run fill (see PxColorPickerQueue.h).
//
// Why runs: a breadth-first fill queues every pixel and tests each of its neighbours; the run
// fill finds a whole row run with one left-to-right walk and queues it once, and the rows
// above and below are scanned along it. Both mark the same set: the pixels inside the area,
// not visited and accepted, connected to the seed (or an examined point) through such pixels,
// because a run is extended to its maximal length and every row adjacent to a marked run is
// scanned over every column a neighbour can lie in.
#include "pxvision/objects/PxColorPickerQueue.h"

#include <algorithm>
#include <cstring>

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

// kMask false: the visited mask already closes the pixels outside the area (mask unused).
template <int B, bool kMask>
class RunFiller {
public:
    RunFiller(const FillImages& img, RunQueue& queue, int reach, uint8_t value)
        : m_img(img), m_queue(queue), m_reach(reach), m_value(value) {}

    // Marks and queues the maximal open runs that meet columns [xa, xb) of row y, found from
    // the run [px0, px1) of row y - dy.
    void scan(int y, int xa, int xb, int dy, int px0, int px1) {
        if (y < 0 || y >= m_img.h) return;
        xa = std::max(xa, 0);
        xb = std::min(xb, m_img.w);
        const uint8_t* s = m_img.src[y];
        const uint8_t* m = kMask ? m_img.mask[y] : nullptr;
        uint8_t* v = m_img.visited[y];
        uint8_t* r = m_img.result[y];
        for (int x = xa; x < xb; ++x) {
            if (!open(s, m, v, x)) continue;
            int left = x;
            while (left > 0 && open(s, m, v, left - 1)) --left;
            int right = x;
            do {  // marking as it goes: a marked pixel is closed to the next test
                v[right] = 255;
                r[right] = m_value;
                ++right;
            } while (right < m_img.w && open(s, m, v, right));
            for (int k = left; k < x; ++k) {
                v[k] = 255;
                r[k] = m_value;
            }
            m_queue.Push(FillRun{y, left, right, dy, px0, px1});
            x = right;  // right is closed (or the edge)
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
    // One branch per test: the three conditions are combined without short-circuiting (all
    // the bytes read lie inside the row), which keeps mispredictions on ragged areas down.
    bool open(const uint8_t* s, const uint8_t* m, const uint8_t* v, int x) const {
        const uint8_t* p = s + size_t(x) * B;
        unsigned ok = unsigned(v[x] == 0);
        if constexpr (kMask) ok &= unsigned(m[x] != 0);
        if constexpr (B == 1) {
            ok &= m_img.table[0][p[0]];
        } else {
            ok &= m_img.table[0][p[2]] & m_img.table[1][p[1]] & m_img.table[2][p[0]];
        }
        return ok != 0;
    }

    const FillImages& m_img;
    RunQueue& m_queue;
    int m_reach;  // extra columns a neighbour row is scanned over: 1 for eight neighbours
    uint8_t m_value;
};

template <int B, bool kMask>
void runFill(const FillImages& img, RunQueue& queue, int eight, CPoint seed,
             const CPoint* examine, int examineCount, uint8_t value) {
    RunFiller<B, kMask> f(img, queue, eight ? 1 : 0, value);
    // The seed is taken whatever its colour; its neighbours are examined like those of the
    // other points.
    img.visited[seed.y][seed.x] = 255;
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
    const bool mask = img.mask != nullptr;
    switch (bytesPerPixel) {
        case 1:
            return mask ? run(runFill<1, true>) : run(runFill<1, false>);
        case 3:
            return mask ? run(runFill<3, true>) : run(runFill<3, false>);
        case 4:
            return mask ? run(runFill<4, true>) : run(runFill<4, false>);
        default:
            return;
    }
}

}  // namespace px::detail
