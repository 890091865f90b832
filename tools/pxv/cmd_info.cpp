// pxv info FILE: what an image file holds, as the library loads it (palette images with their
// palette, not expanded).
#include <cstdio>

#include "Command.h"
#include "PrintInfo.h"
#include "pxvision/image/PxImage.h"

namespace pxv {

namespace {

// "grey ramp" (entry i is i, i, i), "grey" (blue = green = red, another order), or "colour".
const char* paletteKind(const CPxImage& img, int& nonGrey) {
    // One pass settles both answers: nonGrey counts the entries whose three bytes differ, and ramp
    // turns false at the first entry that is not (i, i, i).
    bool ramp = true;
    nonGrey = 0;
    for (int i = 0; i < img.GetPaletteCount(); ++i) {
        const RGBQUAD& e = img.GetPalette()[i];
        if (e.rgbBlue != e.rgbGreen || e.rgbGreen != e.rgbRed) ++nonGrey;
        if (e.rgbBlue != i || e.rgbGreen != i || e.rgbRed != i) ramp = false;
    }
    // nonGrey is tested first because a coloured entry breaks the ramp as well. A palette of (0,
    // 0, 0) and (255, 255, 255) has nonGrey 0 but fails the ramp at i = 1, where 255 != 1, so it
    // is "grey". A palette with no entries comes out as "grey ramp".
    return nonGrey ? "colour" : (ramp ? "grey ramp" : "grey");
}

}  // namespace

// Each output line starts with indent, so a caller can nest the report under text of its own.
void PrintImageInfo(FILE* out, const CPxImage& img, const char* indent) {
    // This return must stay ahead of the rest: the bitmap header fetched further down is
    // dereferenced without a null test.
    if (!img.CheckCreated()) {
        fprintf(out, "%sempty image\n", indent);
        return;
    }
    fprintf(out, "%smodel:       %s (%d), data format %s (%d)\n", indent,
            px::ColorModelName(img.GetColorModel()), int(img.GetColorModel()),
            px::DataFormatName(img.GetDataFormat()), int(img.GetDataFormat()));
    fprintf(out, "%ssize:        %d x %d\n", indent, img.Width(), img.Height());
    fprintf(out, "%sbit depth:   %d bits per pixel, %d byte%s, %d channel%s of %d bits\n", indent,
            img.GetBitCount(), img.GetByteCount(), img.GetByteCount() == 1 ? "" : "s",
            img.GetChannelCount(), img.GetChannelCount() == 1 ? "" : "s", img.GetChannelBit());
    fprintf(out, "%sstride:      %u bytes per row, %u bytes of pixels\n", indent,
            unsigned(img.GetDataWidthBytes()), unsigned(img.GetDataSizeBytes()));
    if (img.GetPalette()) {
        int nonGrey = 0;
        const char* kind = paletteKind(img, nonGrey);
        fprintf(out, "%spalette:     %d entries, %s", indent, img.GetPaletteCount(), kind);
        // The count appears just for a "colour" palette, since the other two kinds have nonGrey 0.
        if (nonGrey) fprintf(out, " (%d entries not grey)", nonGrey);
        fprintf(out, "\n");
    } else {
        fprintf(out, "%spalette:     none\n", indent);
    }
    const BITMAPINFOHEADER* h = img.GetBIH();
    // The int casts drop any fraction of the DPI figures, so the header's own pixels per metre are
    // printed beside them.
    fprintf(out, "%sresolution:  %d x %d DPI (%d x %d pixels per metre)\n", indent,
            int(px::PelsPerMeterToDPI(h->biXPelsPerMeter)),
            int(px::PelsPerMeterToDPI(h->biYPelsPerMeter)), int(h->biXPelsPerMeter),
            int(h->biYPelsPerMeter));
    const CPxImageInfo& info = img.GetImageInfo();
    const CRect r = info.GetAOIRect(1);
    // The four numbers are the rectangle's edges, not a position and a size, and they are printed
    // for "explicit" and "whole image" alike.
    fprintf(out, "%sarea:        %s, (%d, %d, %d, %d), %d rectangle%s\n", indent,
            info.CheckAOI() ? "explicit" : "whole image", int(r.left), int(r.top), int(r.right),
            int(r.bottom), info.GetAOIRgn()->GetRectCount(),
            info.GetAOIRgn()->GetRectCount() == 1 ? "" : "s");
}

namespace {

int runInfo(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, {});
    if (a.operands.size() != 1) throw UsageError{"info takes one file"};
    CPxImage img;
    const char* format = ReadImage(img, a.operands[0], false);
    printf("file:        %s (%s)\n", a.operands[0] == "-" ? "standard input" : a.operands[0].c_str(),
           format);
    PrintImageInfo(stdout, img);
    return 0;
}

// Constructing this namespace-scope object registers the command during static initialisation,
// which lets runInfo stay private to this file.
CommandRegistrar infoCommand({"info", "FILE", "print what an image file holds", runInfo, {},
                              "pxv info photo.png"});

}  // namespace

}  // namespace pxv
