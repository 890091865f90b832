// What pxv reads and the limits on it: the input images named on the command line ("-" for
// standard input), and the global --max-pixels / --max-bytes options that set the library's
// limits on what an outside file may make it allocate.
#pragma once

#include <string>
#include <vector>

#include "pxvision/image/PxImage.h"

namespace pxv {

// Loads the bitmap `path` ("-": standard input, read in full, no more than the byte limit
// allows). Only regular files are opened: a named pipe, device or folder is refused at once
// (pipes are read through "-"). Returns "" on success, else the message to show, naming the
// path and the cause.
std::string LoadInput(CPxImage& image, const std::string& path);

// Removes the options --max-pixels N and --max-bytes N (or --max-pixels=N ...) from args,
// wherever they stand before a "--", and sets the library's pixel and byte limits. N is a
// whole number, optionally with K, M, G or T (powers of 1024); 0 restores the default.
// Raises UsageError for a missing or bad number.
void TakeLimitOptions(std::vector<std::string>& args);

// "" when a result of width x height pixels like `model` fits within the limits, else the
// message to show: a small input must not make pxv allocate without bound.
std::string CheckResultSize(double width, double height, const CPxImage& model);

}  // namespace pxv
