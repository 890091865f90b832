#include "pxvision/frame/PxTimeCounter.h"

#include <chrono>

namespace {
using Clock = std::chrono::steady_clock;

LONGLONG nowTicks() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}
}  // namespace

// The start count and the last elapsed time stay uninitialised on purpose (Begin comes first),
// but are given defined values so that a premature End answers a finite number.
CPxTimeCounter::CPxTimeCounter()
    : m_bAvailable(Clock::is_steady ? TRUE : FALSE),
      m_nFrequency(1000000000LL),
      m_nStartCount(0),
      m_dLastElapsed(0.0) {}

BOOL CPxTimeCounter::Begin() {
    if (!m_bAvailable) return FALSE;
    m_nStartCount = nowTicks();
    return TRUE;
}

double CPxTimeCounter::End(LONGLONG* pTicks) {
    if (!m_bAvailable || m_nFrequency <= 0) return 0.0;
    const LONGLONG ticks = nowTicks() - m_nStartCount;
    if (pTicks) *pTicks = ticks;
    m_dLastElapsed = static_cast<double>(ticks) / static_cast<double>(m_nFrequency);
    return m_dLastElapsed;
}
