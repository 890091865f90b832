// The limits on what pxv reads and makes: the global --max-pixels / --max-bytes options that set
// the library's limits on what an outside file may make it allocate, and the same limits for
// results whose size a command computes. (Images are read by ReadImage, Command.h.)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pxvision/image/PxImage.h"

namespace pxv {

// pxv's pixel limit: pxv reads back what it writes. The pixel count is bounded by the byte
// limit already (a pixel takes at least a byte), so by default only that limit holds: a
// 20000 x 20000 grey result reads back, where the library's own default of 2^28 pixels would
// refuse it.
constexpr uint64_t kPxvPixelLimit = uint64_t(1) << 30;

// Removes the options --max-pixels N and --max-bytes N (or --max-pixels=N ...) from args,
// wherever they stand before a "--", and sets the library's pixel and byte limits. N is a
// whole number, optionally with K, M, G or T (powers of 1024); 0 restores the default (for
// pixels pxv's kPxvPixelLimit, for bytes the library's).
// Raises UsageError for a missing or bad number.
void TakeLimitOptions(std::vector<std::string>& args);

// "" when a result of width x height pixels like `model` fits within the limits, else the
// message to show: a small input must not make pxv allocate without bound.
std::string CheckResultSize(double width, double height, const CPxImage& model);

}  // namespace pxv
