// pxv label IN [--neighbor 4|8] [--min-size N] [--background] [--out LABELS.png]: the connected
// objects of a binary picture (pixels of at least 128), one line per label with its rectangle
// and pixel count, and optionally a picture with every label in a colour of its own.
#include <cstdio>
#include <string>

#include "BinaryInput.h"
#include "Command.h"
#include "ProgressView.h"
#include "pxvision/frame/PxProgressManager.h"
#include "pxvision/objects/PxLabel.h"

namespace pxv {

namespace {

const std::vector<Option> kOptions = {
    {"--neighbor", "4|8", "connectivity of the objects (default 8)"},
    {"--min-size", "N", "delete objects of fewer than N pixels first (default 0)"},
    {"--background", nullptr, "label the background components too (the other connectivity)"},
    {"--out", "FILE", "write the labels as a colour picture"},
};

// Options and the output name are checked before the input is read, so a mistake on the command
// line costs no labelling time.
int runLabel(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, kOptions);
    if (a.operands.size() != 1) throw UsageError{"label takes one input"};
    const PXT_IPNeighbor nb = ParseNeighbor(a.Value("--neighbor", "8"));
    const int minSize = ParseInt(a.Value("--min-size", "0"), "--min-size");
    if (minSize < 0) throw UsageError{"--min-size must not be negative"};
    const std::string out = a.Value("--out");
    if (!out.empty()) CheckOutputName(out);

    CPxBImage binary;
    ReadBinary(binary, a.operands[0]);
    CPxLabel label;
    int total;
    {
        // The scope ends the progress session before the table is printed. Inside it the progress
        // manager is initialised before Create and released after it, and the interruption test
        // comes last, so an interrupted labelling throws before its result is printed or written.
        ProgressSession progress(nullptr, "Labelling");
        PXF_GetProgressManager().Initialize(1000);
        // total covers objects and, with --background, the background components too;
        // label.GetObjectCount() gives the objects alone.
        total = label.Create(&binary, nb, minSize, a.Has("--background") ? 1 : 0, 255);
        PXF_GetProgressManager().Release();
        progress.ThrowIfInterrupted();
    }
    printf("%d objects, %d labels\n", label.GetObjectCount(), total);
    printf("label  kind        left   top right bottom   pixels\n");
    // Objects take the lowest labels, so comparing with the object count is enough to tell the
    // kinds apart. With 3 objects and a total of 5, labels 0 to 2 print as "object" and 3 and 4 as
    // "background".
    for (int l = 0; l < total; ++l) {
        const CRect r = label.GetMER(l);
        printf("%5d  %-10s %5d %5d %5d %6d %8d\n", l,
               l < label.GetObjectCount() ? "object" : "background", int(r.left), int(r.top),
               int(r.right), int(r.bottom), label.GetPixelCount(l));
    }
    // The picture is painted from the same label object as the table, so its regions are the ones
    // listed above.
    if (!out.empty()) {
        CPxImage picture;
        PaintLabels(picture, label);
        WriteImage(picture, out);
        Say("labels written to %s\n", out.c_str());
    }
    return 0;
}

CommandRegistrar labelCommand(
    {"label", "IN [--neighbor 4|8] [--min-size N] [--background] [--out LABELS.png]",
     "connected objects of a binary picture: rectangles and pixel counts", runLabel, kOptions,
     "pxv label mask.png --min-size 20 --out labels.png",
     "Pixels of at least 128 (after conversion to grey) are objects. Labels are numbered in the\n"
     "order of each object's first pixel (top to bottom, then left to right); background labels\n"
     "follow the objects. Rectangles are left, top, right, bottom with right and bottom\n"
     "exclusive."});

}  // namespace

}  // namespace pxv
