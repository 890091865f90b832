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

RunQueue::Block* RunQueue::takeBlock() {
    Block* b = m_pFree;
    if (b)
        m_pFree = b->next;
    else
        b = new Block;
    b->next = nullptr;
    return b;
}

void RunQueue::recycle(Block* b) {
    b->next = m_pFree;
    m_pFree = b;
}

void RunQueue::Push(const FillRun& run) {
    if (!m_pTail || m_nTailPos == kBlockNodes) {
        Block* b = takeBlock();
        if (m_pTail)
            m_pTail->next = b;
        else
            m_pHead = b;
        m_pTail = b;
        m_nTailPos = 0;
    }
    m_pTail->nodes[m_nTailPos++] = run;
    ++m_nCount;
}

bool RunQueue::Pop(FillRun& run) {
    if (m_nCount == 0) return false;
    run = m_pHead->nodes[m_nHeadPos++];
    if (--m_nCount == 0) {
        RemoveAll();
    } else if (m_nHeadPos == kBlockNodes) {
        Block* b = m_pHead;
        m_pHead = b->next;
        recycle(b);
        m_nHeadPos = 0;
    }
    return true;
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

template <int B>
class RunFiller {
public:
    RunFiller(const FillImages& img, RunQueue& queue, int reach, uint8_t value)
        : m_img(img), m_queue(queue), m_reach(reach), m_value(value) {}

    // Marks and writes [x0, x1) of row y and queues it.
    void mark(int y, int x0, int x1) {
        std::memset(m_img.visited[y] + x0, 255, size_t(x1 - x0));
        std::memset(m_img.result[y] + x0, m_value, size_t(x1 - x0));
        m_queue.Push(FillRun{y, x0, x1});
    }

    // Finds the maximal open runs that meet columns [xa, xb) of row y and marks them.
    void scan(int y, int xa, int xb) {
        if (y < 0 || y >= m_img.h) return;
        xa = std::max(xa, 0);
        xb = std::min(xb, m_img.w);
        const uint8_t* s = m_img.src[y];
        const uint8_t* m = m_img.mask[y];
        const uint8_t* v = m_img.visited[y];
        for (int x = xa; x < xb;) {
            if (!open(s, m, v, x)) {
                ++x;
                continue;
            }
            int left = x;
            while (left > 0 && open(s, m, v, left - 1)) --left;
            int right = x + 1;
            while (right < m_img.w && open(s, m, v, right)) ++right;
            mark(y, left, right);
            x = right + 1;  // right is closed (or the edge)
        }
    }

    // The neighbours of (x, y) in its own row and the rows above and below.
    void examine(int x, int y) {
        scan(y, x - 1, x);
        scan(y, x + 1, x + 2);
        scan(y - 1, x - m_reach, x + 1 + m_reach);
        scan(y + 1, x - m_reach, x + 1 + m_reach);
    }

    void drain() {
        FillRun run;
        while (m_queue.Pop(run)) {
            scan(run.y - 1, run.x0 - m_reach, run.x1 + m_reach);
            scan(run.y + 1, run.x0 - m_reach, run.x1 + m_reach);
        }
    }

private:
    bool open(const uint8_t* s, const uint8_t* m, const uint8_t* v, int x) const {
        if (v[x] || !m[x]) return false;
        const uint8_t* p = s + size_t(x) * B;
        if constexpr (B == 1) {
            return m_img.table[0][p[0]] != 0;
        } else {
            return (m_img.table[0][p[2]] & m_img.table[1][p[1]] & m_img.table[2][p[0]]) != 0;
        }
    }

    const FillImages& m_img;
    RunQueue& m_queue;
    int m_reach;  // extra columns a neighbour row is scanned over: 1 for eight neighbours
    uint8_t m_value;
};

template <int B>
void runFill(const FillImages& img, RunQueue& queue, int eight, CPoint seed,
             const CPoint* examine, int examineCount, uint8_t value) {
    RunFiller<B> f(img, queue, eight ? 1 : 0, value);
    // The seed is taken whatever its colour; its own run is the seed alone, so its row
    // neighbours are examined like those of the other points.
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
    switch (bytesPerPixel) {
        case 1:
            return runFill<1>(img, queue, eightNeighbours, seed, examine, examineCount, value);
        case 3:
            return runFill<3>(img, queue, eightNeighbours, seed, examine, examineCount, value);
        case 4:
            return runFill<4>(img, queue, eightNeighbours, seed, examine, examineCount, value);
        default:
            return;
    }
}

}  // namespace px::detail
