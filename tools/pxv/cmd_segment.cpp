// pxv segment IN [--remove-border] [--fill-holes] [--min-size N] [--neighbor 4|8]
//                [--settings FILE] [--out FILE]: the object tree of a binary picture: every
// object and background component with its rectangle, pixel count and parent, and optionally
// the picture with the borders drawn (objects red, background components green).
#include <cstdio>
#include <string>

#include "BinaryInput.h"
#include "Command.h"
#include "ProgressView.h"
#include "pxvision/frame/PxProgressManager.h"
#include "pxvision/objects/PxSegmentation.h"

namespace pxv {

namespace {

// Builds segmentation settings from a file and the options, labels the picture, then reports the
// segments as a table and, if asked, as a colour picture. runSegment changes the settings through
// a reference into the CPxSegmentation, so they have to be complete before Create runs. The filled
// segmentation then goes to PrintTree and DrawBorders, which walk the segments by index and treat
// a positive object number as the mark of an object.
const std::vector<Option> kOptions = {
    {"--remove-border", nullptr, "drop objects touching the image's edge"},
    {"--fill-holes", nullptr, "merge holes into their objects"},
    {"--min-size", "N", "delete objects of fewer than N pixels first (default 32)"},
    {"--neighbor", "4|8", "connectivity of the objects (default 4)"},
    {"--settings", "FILE", "read the settings from a 16-byte settings file first"},
    {"--out", "FILE", "write the picture with the borders drawn"},
};

// Paints set pixels in a mid grey of 160, so that borders at full red or green stand out from
// them. Boundary points index the new picture directly, with no range check, so seg must have been
// created from a picture of the same size as binary.
void DrawBorders(CPxImage& out, const CPxBImage& binary, CPxSegmentation& seg) {
    out.Create(PXCM_RGB24, binary.Width(), binary.Height(), 1);
    for (int y = 0; y < binary.Height(); ++y)
        for (int x = 0; x < binary.Width(); ++x) {
            const BYTE v = binary.GetAt(x, y) ? 160 : 0;
            BYTE* p = out.GetLineData(y) + 3 * x;
            p[0] = p[1] = p[2] = v;
        }
    // Where boundary points of two segments coincide, the one with the higher index is drawn last
    // and its colour stays.
    for (int i = 0; i < seg.GetSOCount(); ++i) {
        CPxSegObject* so = seg.GetSO(i);
        const bool object = so->GetObjectNumber() > 0;
        for (int k = 0; k < so->GetBoundaryPtCount(); ++k) {
            const CPoint pt = so->GetBoundaryPoints()[k];
            BYTE* p = out.GetLineData(pt.y) + 3 * pt.x;  // blue, green, red
            p[0] = 0;
            p[1] = object ? 0 : 255;
            p[2] = object ? 255 : 0;
        }
    }
}

void PrintTree(CPxSegmentation& seg) {
    printf("%d segments, %d objects\n", seg.GetSOCount(), seg.GetObjectCount());
    printf("  id  kind         left   top right bottom   pixels parent  edge children\n");
    for (int i = 0; i < seg.GetSOCount(); ++i) {
        CPxSegObject* so = seg.GetSO(i);
        const CRect& r = so->GetMER();
        char kind[24];
        if (so->GetObjectNumber() > 0) {
            snprintf(kind, sizeof kind, "object %d", so->GetObjectNumber());
        } else {
            // Without an object number the pixel value decides the name: 0 gives "background",
            // another value "segment".
            snprintf(kind, sizeof kind, "%s", so->GetValue() == 0 ? "background" : "segment");
        }
        // printf does not convert its arguments, so the casts make the rectangle's fields match %d
        // whatever integer type CRect holds.
        printf("%4d  %-11s %5d %5d %5d %6d %8d %6d %5s ", so->GetID(), kind, int(r.left),
               int(r.top), int(r.right), int(r.bottom), so->GetPixelCount(), so->GetParent(),
               so->GetConnectBorder() ? "yes" : "no");
        CUIntArray& children = so->GetChildren();
        // The children are joined by commas without spaces, as in "3,5,9", and a lone "-" stands
        // for an empty list, so the last column is not blank.
        for (int c = 0; c < children.GetSize(); ++c) printf("%s%u", c ? "," : "", children[c]);
        printf("%s\n", children.GetSize() ? "" : "-");
    }
}

int runSegment(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, kOptions);
    if (a.operands.size() != 1) throw UsageError{"segment takes one input"};
    CPxSegmentation seg;
    CPxSegmentationInfo& info = seg.GetSegInfo();
    // Load has to come before the options below are applied: run after them, it could overwrite
    // what the command line asked for.
    if (a.Has("--settings") && !info.Load(a.Value("--settings").c_str()))
        return Fail("cannot read '" + a.Value("--settings") + "' as a 16-byte settings file");
    if (a.Has("--remove-border")) info.removeBorder = 1;
    if (a.Has("--fill-holes")) info.fillHoles = 1;
    if (a.Has("--neighbor")) info.neighbor = ParseNeighbor(a.Value("--neighbor"));
    if (a.Has("--min-size")) {
        info.minSize = ParseInt(a.Value("--min-size"), "--min-size");
        if (info.minSize < 0) throw UsageError{"--min-size must not be negative"};
    }
    const std::string out = a.Value("--out");
    if (!out.empty()) CheckOutputName(out);

    CPxBImage binary;
    ReadBinary(binary, a.operands[0]);
    int ok;
    {
        // The braces end the progress session before the failure message or the table is printed.
        ProgressSession progress(nullptr, "Segmenting");
        PXF_GetProgressManager().Initialize(1000);
        // The picture is this command's own copy: border removal and hole filling change it.
        ok = seg.Create(&binary, 1);
        // Released before ThrowIfInterrupted, because an exception from there would skip a later
        // call.
        PXF_GetProgressManager().Release();
        progress.ThrowIfInterrupted();
    }
    // Tested after the interruption check, so a run the user stopped is not reported as one that
    // did not settle.
    if (!ok) return Fail("segmentation of '" + a.operands[0] + "' did not settle");
    PrintTree(seg);
    if (!out.empty()) {
        CPxImage picture;
        // Create worked on binary itself, so the backdrop shows the picture as segmentation left
        // it, which can differ from the input file.
        DrawBorders(picture, binary, seg);
        WriteImage(picture, out);
        Say("borders written to %s\n", out.c_str());
    }
    return 0;
}

CommandRegistrar segmentCommand(
    {"segment",
     "IN [--remove-border] [--fill-holes] [--min-size N] [--neighbor 4|8] [--settings FILE] "
     "[--out FILE]",
     "object tree of a binary picture: objects, holes and their parents", runSegment, kOptions,
     "pxv segment mask.png --fill-holes --out borders.png",
     "Pixels of at least 128 (after conversion to grey) are objects; the background takes the\n"
     "other connectivity. Every object's parent is the background component around it, every\n"
     "hole's parent the object around it; ids are labels (objects first). Options given on the\n"
     "command line override the settings file."});

}  // namespace

}  // namespace pxv
