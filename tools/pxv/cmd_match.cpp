// pxv match A B [--two-level] [--range N] [--block N] [--out FILE]: the translation that carries
// frame B onto frame A by block matching (CPxBMAManager), its vote score and the number of
// blocks searched; --out draws those blocks and each block's own best vector over B.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Channels.h"
#include "Command.h"
#include "pxvision/detect/PxBMA.h"
#include "pxvision/image/PxColorConvert.h"
#include "pxvision/image/PxImage.h"

namespace pxv {

namespace {

// matchCommand reads this vector during static initialisation, so the definition has to stay above
// it.
const std::vector<Option> kOptions = {
    {"--two-level", nullptr, "search half-resolution frames first, then refine by +-3"},
    {"--range", "N", "largest displacement searched in x and y (default 64)"},
    {"--block", "N", "block width and height in pixels (default 8)"},
    {"--out", "FILE", "B in colour with the searched blocks (green) and their vectors (red)"},
};

// The grey bytes of an image file (luma of colour, 16-bit samples scaled to 8 bits).
void readGrey(CPxBImage& grey, const std::string& path) {
    CPxImage image, channel;
    ReadImage(image, path);
    ExtractChannel(channel, image, Channel::kGrey);
    // Channels wider than one byte are reduced to 8 bits. The copy is needed because channel is
    // the destination of the conversion and cannot also serve as its source.
    if (channel.GetByteCount() != 1) {
        CPxImage wide(channel);
        G16toG8(channel, wide, 1);
    }
    // The cast changes no data; it serves to select the overload of Create that takes a const
    // CPxImage&.
    grey.Create(static_cast<const CPxImage&>(channel));
}

void setPixel(CPxImage& rgb, int x, int y, BYTE b, BYTE g, BYTE r) {
    // Clipping happens here for all drawing, so drawBlock and drawVector may pass coordinates
    // beyond the picture, as a vector near the edge can.
    if (!rgb.PtInImage(x, y)) return;
    // The offset 3 * x holds for 24-bit pixels stored as blue, green, red; an image with another
    // pixel size would be written at the wrong places.
    BYTE* p = rgb.GetLineData(y) + 3 * x;
    p[0] = b;
    p[1] = g;
    p[2] = r;
}

void drawBlock(CPxImage& rgb, int x0, int y0, int w, int h) {
    // The outline lies inside the block, with its last column at x0 + w - 1, so adjacent blocks do
    // not draw over each other's edges. For blocks one pixel wide or high the opposite edges
    // coincide.
    for (int i = 0; i < w; ++i) {
        setPixel(rgb, x0 + i, y0, 0, 255, 0);
        setPixel(rgb, x0 + i, y0 + h - 1, 0, 255, 0);
    }
    for (int j = 0; j < h; ++j) {
        setPixel(rgb, x0, y0 + j, 0, 255, 0);
        setPixel(rgb, x0 + w - 1, y0 + j, 0, 255, 0);
    }
}

void drawVector(CPxImage& rgb, double x, double y, CPoint v) {
    // The + 1 keeps steps above zero, so a zero vector divides by 1 and marks its start point. It
    // also keeps each step shorter than a pixel, which leaves no gaps: for v = (6, 3) steps is 7
    // and x moves by 6/7 at a time. The loop includes i = steps, so the end point is drawn.
    const int steps = std::max(std::abs(v.x), std::abs(v.y)) + 1;
    for (int i = 0; i <= steps; ++i)
        setPixel(rgb, int(std::lround(x + double(v.x) * i / steps)),
                 int(std::lround(y + double(v.y) * i / steps)), 0, 0, 255);
}

// B in colour, every searched block outlined, its own best displacement drawn from its centre.
void drawBlocks(const CPxBImage& b, const CPxFSBMA& last, const std::string& out) {
    CPxImage rgb;
    GtoRGB(rgb, b);
    CPxFSBMA probe(last);  // GetBlockMV votes: ask a copy
    const CSize size = probe.GetInfo().m_BlockSize;
    for (const CPoint& block : last.GetSearchedBlocks()) {
        // Searched blocks are listed by column and row, not by pixel: with 8 x 8 blocks, block (3,
        // 2) starts at pixel (24, 16).
        const int x0 = block.x * size.cx, y0 = block.y * size.cy;
        drawBlock(rgb, x0, y0, size.cx, size.cy);
        CPoint mv;
        // A block without a positive score keeps its green outline but gets no vector, which
        // separates "no vote" from a displacement of zero, drawn as a red dot.
        if (probe.GetBlockMV(mv, block.x, block.y) > 0.0f)
            drawVector(rgb, x0 + size.cx / 2.0, y0 + size.cy / 2.0, mv);
    }
    WriteImage(rgb, out);
    Say("%d block%s drawn over B, written to %s\n", int(last.GetSearchedBlocks().size()),
        last.GetSearchedBlocks().size() == 1 ? "" : "s", out.c_str());
}

int runShift(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, kOptions);
    if (a.operands.size() != 2) throw UsageError{"match takes two frames, A and B"};
    const int range = ParseInt(a.Value("--range", "64"), "--range");
    const int block = ParseInt(a.Value("--block", "8"), "--block");
    // The bounds are tested before either frame is loaded, so a bad setting is reported without
    // reading files.
    if (range < 0 || range > 1024) throw UsageError{"--range must lie in 0..1024"};
    if (block < 1 || block > 4096) throw UsageError{"--block must lie in 1..4096"};
    const std::string out = a.Value("--out");
    if (!out.empty()) CheckOutputName(out);

    CPxBImage first, second;
    readGrey(first, a.operands[0]);
    readGrey(second, a.operands[1]);
    // The size comparison has to wait until both frames are loaded, but it comes before the
    // manager is given either of them.
    if (first.GetSize() != second.GetSize())
        return Fail("'" + a.operands[0] + "' and '" + a.operands[1] + "' differ in size");

    CPxBMAManager manager;
    // Block size and search range are set on the manager before the images are handed over and the
    // search starts. The one --block and --range value serves both axes.
    manager.GetInfo().m_BlockSize = CSize(block, block);
    manager.GetInfo().m_SearchRange = CSize(range, range);
    manager.SetImage(&first, &second, nullptr);
    const CPoint mv = manager.Process(a.Has("--two-level") ? 1 : 0);
    // A failed search is signalled through the x component alone. The test must come before the
    // printout, or the marker value would be shown as a shift.
    if (mv.x == px::kBMANoMotion)
        return Fail("no displacement found: the frames need at least two blocks across and down "
                    "and some texture");
    const CPxFSBMA& last = manager.GetLastMatcher();
    printf("shift %d %d\nscore %.6g\nblocks %d\n", mv.x, mv.y, double(last.GetScore()),
           int(last.GetSearchedBlocks().size()));
    // The drawing uses second, which is B, because the searched blocks are positions in B.
    if (!out.empty()) drawBlocks(second, last, out);
    return 0;
}

CommandRegistrar matchCommand(
    {"match", "A B [--two-level] [--range N] [--block N] [--out FILE]",
     "the translation between two frames by block matching", runShift, kOptions,
     "pxv match frame1.png frame2.png --two-level --out blocks.png",
     "Prints the displacement (dx, dy) that carries B onto A: the block of B at (x, y) is found\n"
     "in A at (x + dx, y + dy). B is cut into blocks; the most textured tenth of them is\n"
     "searched over every displacement up to the range, and each tried displacement collects a\n"
     "vote weighted by the mean absolute difference and the block's texture. The score is the\n"
     "winner's votes / (weighted cost + 1); blocks is the number of blocks searched.\n"
     "--two-level matches half-resolution frames over half the range first and refines the\n"
     "doubled result by +-3 at full resolution. Colour frames are taken as their grey value."});

}  // namespace

}  // namespace pxv
