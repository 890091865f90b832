// CPxTimeCounter: a high-resolution stopwatch.
//
// The counter runs on the system's monotonic clock, counted in nanoseconds (a frequency of
// 1 000 000 000 ticks per second). Begin() takes the start count; End() answers the seconds since
// then and remembers them. Begin must precede End: the start count is not initialised before.
#pragma once

#include "pxvision/platform/PxTypes.h"

class PX_API CPxTimeCounter {
public:
    // Asks for the counter frequency; the counter is available when there is one.
    CPxTimeCounter();
    CPxTimeCounter(const CPxTimeCounter& other) = default;
    // Copies all fields.
    CPxTimeCounter& operator=(const CPxTimeCounter& other) = default;

    // Reads the counter into the start count: non-zero on success; 0 when no counter is available.
    BOOL Begin();
    // Seconds since Begin. The elapsed ticks are stored through pTicks when it is not null, and
    // the seconds are also kept as the last elapsed time. Without a counter: 0.0, and pTicks is
    // left untouched.
    double End(LONGLONG* pTicks = nullptr);

    BOOL CheckAvailable() const { return m_bAvailable; }
    LONGLONG GetFrequency() const { return m_nFrequency; }
    // The seconds the last End measured.
    double GetLastElapsed() const { return m_dLastElapsed; }

protected:
    BOOL m_bAvailable;
    LONGLONG m_nFrequency;
    LONGLONG m_nStartCount;
    double m_dLastElapsed;
};
