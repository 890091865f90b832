/*
 * Queues points in one array: AddTail writes at the tail index, GetHead reads at the head index,
 * and neither wraps, so after Create(4) four AddTail calls succeed until a reset, however many
 * points were taken.
 */
#include "pxvision/geometry/PxPointQueue.h"

#include <algorithm>

CPxPointQueue::~CPxPointQueue() {
    Clean();
}

CPxPointQueue::CPxPointQueue(const CPxPointQueue& other) {
    *this = other;
}

CPxPointQueue& CPxPointQueue::operator=(const CPxPointQueue& other) {
    if (this == &other) return *this;
    // Allocating before Clean leaves this queue intact if new throws. The whole capacity is copied
    // because GetAt may still read taken points.
    CPoint* items = other.m_nCapacity > 0 ? new CPoint[other.m_nCapacity] : nullptr;
    if (items) std::copy(other.m_pItems, other.m_pItems + other.m_nCapacity, items);
    Clean();
    m_pItems = items;
    m_nCapacity = other.m_nCapacity;
    m_nHead = other.m_nHead;
    m_nTail = other.m_nTail;
    return *this;
}

int CPxPointQueue::Create(int capacity) {
    Clean();
    if (capacity < 0) return 0;
    m_pItems = capacity > 0 ? new CPoint[capacity] : nullptr;
    m_nCapacity = capacity;
    return 1;
}

int CPxPointQueue::AddTail(CPoint p) {
    if (m_nTail >= m_nCapacity) return 0;
    m_pItems[m_nTail++] = p;
    return 1;
}

CPoint CPxPointQueue::GetHead() {
    // A head moved below 0 by SetHeadPos is treated as empty rather than read out of bounds.
    if (m_nHead < 0 || m_nHead >= m_nTail) return CPoint(-1, -1);
    return m_pItems[m_nHead++];
}

void CPxPointQueue::Clean() {
    delete[] m_pItems;
    m_pItems = nullptr;
    m_nCapacity = m_nHead = m_nTail = 0;
}
