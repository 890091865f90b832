// The colour picker's fill queue and run fill (internal to the picker; see PxColorPicker.h).
//
// RunQueue: a first-in-first-out queue of row runs, linked in blocks of 10 nodes. A block
// emptied at the head goes to a free list and is reused at the tail, so a fill allocates only
// while its frontier grows, never per pixel.
#pragma once

#include <cstdint>

#include "pxvision/platform/PxExport.h"
#include "pxvision/platform/PxGeometry.h"

namespace px::detail {

// A marked run: row y, columns [x0, x1), found from the run [px0, px1) of row y - dy (dy
// +1 or -1; an empty parent range for runs that started a fill).
struct FillRun {
    int32_t y;
    int32_t x0;
    int32_t x1;
    int32_t dy;
    int32_t px0;
    int32_t px1;
};

class PX_API RunQueue {
public:
    static constexpr int kBlockNodes = 10;

    RunQueue() = default;
    RunQueue(const RunQueue&) = delete;
    RunQueue& operator=(const RunQueue&) = delete;
    ~RunQueue();

    void Push(const FillRun& run) {
        if (!m_pTail || m_nTailPos == kBlockNodes) addBlock();
        m_pTail->nodes[m_nTailPos++] = run;
        ++m_nCount;
    }
    // Takes the run at the head; false when empty.
    bool Pop(FillRun& run) {
        if (m_nCount == 0) return false;
        run = m_pHead->nodes[m_nHeadPos++];
        if (--m_nCount == 0)
            RemoveAll();
        else if (m_nHeadPos == kBlockNodes)
            dropHead();
        return true;
    }
    bool IsEmpty() const { return m_nCount == 0; }
    // Empties the queue, keeping its blocks for reuse.
    void RemoveAll();

private:
    struct Block {
        FillRun nodes[kBlockNodes];
        Block* next;
    };
    // A block at the tail (from the free list when it has one).
    void addBlock();
    // The emptied head block goes to the free list.
    void dropHead();
    void recycle(Block* b);

    Block* m_pHead = nullptr;
    Block* m_pTail = nullptr;
    Block* m_pFree = nullptr;
    int m_nHeadPos = 0;  // next node to take in the head block
    int m_nTailPos = 0;  // next free node of the tail block
    int64_t m_nCount = 0;
};

// What one fill works on: rows of the source, the area mask, the visited mask and the result,
// all at least w x h; the three acceptance tables (entries 0 or 1).
// stamp 0: the visited mask is the caller's: non-zero bytes are visited, marks are 255, the
// area mask is read. stamp 1 .. 254: the visited mask is the picker's own, 255 outside the
// area, `stamp` where this fill has been and any other value elsewhere (earlier fills' stamps
// count as not visited, so it needs no clearing between fills); the area mask is not read.
struct FillImages {
    const uint8_t* const* src;
    const uint8_t* const* mask;
    uint8_t* const* visited;
    uint8_t* const* result;
    int w;
    int h;
    const uint8_t* table[3];
    uint8_t stamp;
};

// Marks and writes the seed, examines the neighbours of the `examine` points (each inside the
// image), then fills: every pixel inside the mask, not visited and accepted, connected to the
// seed or an examined point, is marked and written. bytesPerPixel 1, 3 or 4.
PX_API void RunFill(const FillImages& img, int bytesPerPixel, RunQueue& queue, int eightNeighbours,
                    CPoint seed, const CPoint* examine, int examineCount, uint8_t value);

}  // namespace px::detail
