/*
 * Turns a channel name into Channel values and copies one such channel into a one-channel image of
 * the same sample size. SelectChannels checks the name against the image, and ExtractChannel
 * relies on that: it does not itself check that a colour image has alpha. Extraction takes one of
 * four paths: a plain copy for grey images, the library's luma for 8-bit colour, lumaRows for
 * 16-bit colour, and a sample-by-sample copy for a single colour or alpha.
 */
#include "Channels.h"

#include <cstring>

#include "Command.h"
#include "pxvision/image/PxColorConvert.h"

namespace pxv {

namespace {

// Indexed by the Channel value, and SelectChannels casts the index back, so the order must match
// the enum.
const char* const kNames[] = {"grey", "red", "green", "blue", "alpha"};

bool isColour(const CPxImage& image) {
    return image.GetChannelCount() >= 3;
}

// Sample index of a colour channel in the image's pixel (blue first).
int sampleIndex(Channel c) {
    // The default stands for alpha; kGrey has no sample of its own, and ExtractChannel returns
    // before asking for it.
    switch (c) {
        case Channel::kBlue: return 0;
        case Channel::kGreen: return 1;
        case Channel::kRed: return 2;
        default: return 3;
    }
}

// The luma of 16-bit colour samples, by the 8-bit conversions' formula.
template <class T>
void lumaRows(CPxImage& out, const CPxImage& image) {
    // Stepping by the channel count passes over an alpha sample. The weights sum to 1024, so white
    // stays 65535, and the largest sum, 65535 * 1024, fits in 32 bits.
    const int n = image.GetChannelCount();
    for (int y = 0; y < image.Height(); ++y) {
        const T* src = reinterpret_cast<const T*>(image.GetLineData(y));
        T* dst = reinterpret_cast<T*>(out.GetLineData(y));
        for (int x = 0; x < image.Width(); ++x, src += n)
            dst[x] = T((306u * src[2] + 601u * src[1] + 117u * src[0]) >> 10);
    }
}

}  // namespace

const char* ChannelName(Channel c) {
    return kNames[int(c)];
}

std::vector<Channel> SelectChannels(const CPxImage& image, const std::string& name) {
    if (name == "all") {
        if (!isColour(image)) return {Channel::kGrey};
        std::vector<Channel> all = {Channel::kRed, Channel::kGreen, Channel::kBlue};
        if (image.GetChannelCount() == 4) all.push_back(Channel::kAlpha);
        return all;
    }
    for (int i = 0; i < 5; ++i) {
        // "gray" is accepted as a second spelling for index 0 alone.
        if (name != kNames[i] && !(i == 0 && name == "gray")) continue;
        const Channel c = Channel(i);
        if (c != Channel::kGrey && !isColour(image))
            throw UsageError{std::string("a grey image has no ") + kNames[i] + " channel"};
        if (c == Channel::kAlpha && image.GetChannelCount() < 4)
            throw UsageError{"the image has no alpha channel"};
        return {c};
    }
    throw UsageError{"unknown channel '" + name + "' (grey, red, green, blue, alpha or all)"};
}

void ExtractChannel(CPxImage& out, const CPxImage& image, Channel c) {
    // For a grey image c is ignored and the copy keeps the source's format.
    if (!isColour(image)) {
        out = image;
        return;
    }
    const int sampleBytes = image.GetChannelByte();
    out.Create(sampleBytes == 2 ? PXCM_GRAY16 : PXCM_GRAY8, image.Width(), image.Height(), 1);
    if (c == Channel::kGrey && sampleBytes == 1) {
        // The library's conversion: the same luma.
        if (image.GetChannelCount() == 3) RGBtoG(out, image);
        else RGBAtoG(out, image);
        return;
    }
    if (c == Channel::kGrey) {
        lumaRows<uint16_t>(out, image);
        return;
    }
    // Both are in bytes: red in a 16-bit, three-channel image starts at 2 * 2 = 4 within a pixel
    // of 6.
    const int pixel = image.GetByteCount(), offset = sampleIndex(c) * sampleBytes;
    for (int y = 0; y < image.Height(); ++y) {
        const BYTE* src = image.GetLineData(y) + offset;
        BYTE* dst = out.GetLineData(y);
        for (int x = 0; x < image.Width(); ++x, src += pixel, dst += sampleBytes)
            std::memcpy(dst, src, size_t(sampleBytes));
    }
}

}  // namespace pxv
