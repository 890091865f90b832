// The channels of an image by name, for the commands that take --channel (split, histogram).
#pragma once

#include <string>
#include <vector>

#include "pxvision/image/PxImage.h"

namespace pxv {

enum class Channel { kGrey, kRed, kGreen, kBlue, kAlpha };

// "grey" (or "gray"), "red", "green", "blue", "alpha".
const char* ChannelName(Channel c);
// The channels --channel NAME selects in image: "all" gives every channel the image has (grey
// for a grey image; red, green, blue and alpha for colour, as far as it has them); "grey" of a
// colour image is its luma. Raises UsageError for an unknown name or a channel the image lacks.
std::vector<Channel> SelectChannels(const CPxImage& image, const std::string& name);
// A one-channel image (8 or 16 bits, as the source's samples): the channel's samples, or for
// kGrey of a colour image the luma (306 R + 601 G + 117 B) >> 10.
void ExtractChannel(CPxImage& out, const CPxImage& image, Channel c);

}  // namespace pxv
