/*
 * Lets AVX2 kernels run only if the processor has AVX2 and no override forbids it. The probe runs
 * once, in a thread-safe static; the override is re-read per call, relaxed because it guards no
 * other data.
 */
#include "pxvision/image/PxCpu.h"

#include <atomic>

namespace px {
namespace {

std::atomic<bool> g_baselineOnly{false};

bool probeAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

}  // namespace

bool CpuHasAvx2() {
    static const bool has = probeAvx2();
    return has;
}

bool UseAvx2() {
    return !g_baselineOnly.load(std::memory_order_relaxed) && CpuHasAvx2();
}

void SetBaselineKernelsOnly(bool baselineOnly) {
    g_baselineOnly.store(baselineOnly, std::memory_order_relaxed);
}

bool GetBaselineKernelsOnly() {
    return g_baselineOnly.load(std::memory_order_relaxed);
}

}  // namespace px
