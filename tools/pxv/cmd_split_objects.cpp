// pxv split-objects IN OUT [ITERATIONS] [--labels FILE]: separates touching objects of a binary
// picture (pixels of at least 128) by eroding them into seeds and growing the seeds back; a
// one-pixel background line is drawn where objects met.
#include <cstdio>
#include <string>

#include "BinaryInput.h"
#include "Command.h"
#include "pxvision/objects/PxWaterShed.h"

namespace pxv {

namespace {

// Separates touching objects within one picture held in memory, which serves as both input and
// output. The watershed object is created on that picture, SplitWithProgress runs the iterations,
// and the same picture is then written out. The object count and the optional colour picture come
// from the watershed's labels, so both are taken after the split.
const std::vector<Option> kOptions = {
    {"--labels", "FILE", "also write the split objects as a colour picture"},
};

int runSplitObjects(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, kOptions);
    if (a.operands.size() < 2 || a.operands.size() > 3)
        throw UsageError{"split-objects takes an input, an output and optionally the iterations"};
    // The operand count has been checked above, so index 2 exists whenever it is read; with two
    // operands the default of 5 applies.
    const int iterations = a.operands.size() == 3 ? ParseInt(a.operands[2], "ITERATIONS") : 5;
    if (iterations < 0 || iterations > 100000)
        throw UsageError{"ITERATIONS must lie between 0 and 100000"};
    CheckOutputName(a.operands[1]);
    const std::string labels = a.Value("--labels");
    // Both output names are checked before the input is read, so a rejected labels name cannot
    // leave a run half done with the first output already written.
    if (!labels.empty()) CheckOutputName(labels);

    CPxBImage binary;
    ReadBinary(binary, a.operands[0]);
    CPxWaterShed ws;
    // ws works on binary through this pointer, which is why writing binary below gives the split
    // picture. Declaring binary first keeps it alive for as long as ws.
    ws.Create(&binary, nullptr);
    SplitWithProgress(ws, iterations);
    WriteImage(binary, a.operands[1]);
    Say("%d objects after %d iterations, written to %s\n", ws.GetLabel().GetObjectCount(),
        iterations, a.operands[1].c_str());
    if (!labels.empty()) {
        CPxImage picture;
        PaintLabels(picture, ws.GetLabel());
        WriteImage(picture, labels);
        Say("labels written to %s\n", labels.c_str());
    }
    return 0;
}

CommandRegistrar splitObjectsCommand(
    {"split-objects", "IN OUT [ITERATIONS] [--labels FILE]",
     "separate touching objects of a binary picture by erosion and regrowing", runSplitObjects,
     kOptions, "pxv split-objects coins.png split.png 8 --labels objects.png",
     "Pixels of at least 128 (after conversion to grey) are objects. Every object loses its\n"
     "border ring ITERATIONS times (default 5), so objects joined by a neck fall apart into\n"
     "seeds; an object with nothing left inside (a line) is kept. The seeds then grow back ring\n"
     "by ring inside the objects as they were; a pixel two seeds reach at once stays\n"
     "background, which leaves a one-pixel line between them. More iterations split wider\n"
     "necks. No object is eroded away (its last layer is kept), but a small round object\n"
     "eroded that far can fall into pieces that touch only at corners and come back as\n"
     "wedges: keep ITERATIONS below about two thirds of the smallest object's radius."});

}  // namespace

}  // namespace pxv
