// The one processor switch: which instruction-set extensions the fast kernels may use.
//
// Kernels with an AVX2 version ask px::UseAvx2() once per call (not per pixel) and fall back to
// their baseline version otherwise. The processor is probed once per process; the
// baseline-only setting lets the tests run both kernel sets on one machine and compare them,
// and lets a user rule out a vector path when chasing a difference. Both kernel sets give the
// same bytes; the setting changes speed only.
#pragma once

#include "pxvision/platform/PxExport.h"

namespace px {

// True when the processor (and the operating system) support AVX2; probed once.
PX_API bool CpuHasAvx2();
// True when AVX2 kernels may run: the processor has AVX2 and the baseline-only setting is off.
// Always false on other architectures.
PX_API bool UseAvx2();
// Library-wide: true makes every kernel take its baseline version. Affects calls that start
// after it returns.
PX_API void SetBaselineKernelsOnly(bool baselineOnly);
PX_API bool GetBaselineKernelsOnly();

}  // namespace px
