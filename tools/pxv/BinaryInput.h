// Binary pictures for the object commands (label, segment): any image read as grey, pixels of
// at least 128 becoming objects (255) and the rest background (0); and the colour picture of a
// label image.
#pragma once

#include <string>

#include "pxvision/image/PxImage.h"
#include "pxvision/objects/PxLabel.h"
#include "pxvision/objects/PxWaterShed.h"

namespace pxv {

// Reads `path` (any format) into a binary image. Throws Failure like ReadImage.
void ReadBinary(CPxBImage& binary, const std::string& path);
// "4" or "8"; raises UsageError otherwise.
PXT_IPNeighbor ParseNeighbor(const std::string& text);
// A colour image of the labels: -1 black, every label a colour of its own.
void PaintLabels(CPxImage& out, CPxLabel& label);
// ws.AutoSplit(iterations) with the terminal bar stepped per erosion layer and growing step;
// Ctrl-C stops it (Failure, status 130).
void SplitWithProgress(CPxWaterShed& ws, int iterations);

}  // namespace pxv
