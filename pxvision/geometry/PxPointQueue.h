// CPxPointQueue: a fixed-capacity first-in-first-out queue of integer points in one array, for
// flood fills and border walks. Taken points stay in the array (readable with GetAt) until the
// queue is reset; copies get storage of their own.
#pragma once

#include "pxvision/platform/PxGeometry.h"

class PX_API CPxPointQueue {
public:
    CPxPointQueue() = default;
    virtual ~CPxPointQueue();
    CPxPointQueue(const CPxPointQueue& other);
    CPxPointQueue& operator=(const CPxPointQueue& other);

    // Frees any storage and allocates room for capacity points, head = tail = 0. Returns 1;
    // a negative capacity is refused with 0 (the queue is then empty, without storage).
    int Create(int capacity);
    // Appends at the tail; 0 when the queue is full.
    int AddTail(CPoint p);
    // Takes the point at the head; (-1, -1) with head unchanged when nothing is queued.
    CPoint GetHead();
    // The point stored at index, without a range check.
    CPoint GetAt(int index) const { return m_pItems[index]; }
    int GetLength() const { return m_nTail - m_nHead; }
    int GetTailPos() const { return m_nTail; }
    int SetHeadPos(int head) {
        m_nHead = head;
        return 1;
    }
    // Empties the queue, keeping the storage.
    void DeleteInfo() { m_nHead = m_nTail = 0; }
    // Frees the storage; capacity, head and tail become 0.
    void FreeBuffer() { Clean(); }

protected:
    void Clean();

private:
    CPoint* m_pItems = nullptr;
    int m_nCapacity = 0;
    int m_nHead = 0;
    int m_nTail = 0;
};
