// pxv morph IN OUT erode|dilate|open|close|thin [SIZE] [--aoi x,y,w,h]: erosion, dilation,
// opening or closing with a SIZE x SIZE square, or Zhang-Suen thinning, written to OUT.
//
// Erosion and dilation work on 8-bit grey and 8-bit colour images (blue, green and red each on
// its own; a fourth byte is kept);
// thinning on 8-bit grey images (non-zero is foreground). With --aoi erosion and dilation change
// only the rectangle; opening and closing write the whole picture, where outside the rectangle
// the second step works on black (the first step's result exists only inside it); thinning
// clears the image's one-pixel border where the rectangle touches it.
#include <cstring>
#include <string>

#include "Command.h"
#include "ProgressView.h"
#include "pxvision/filter/PxMorphology.h"
#include "pxvision/image/PxColorModel.h"
#include "pxvision/image/PxImage.h"

namespace pxv {

namespace {

enum class Operation { kErode, kDilate, kOpen, kClose, kThin };

struct NamedOperation {
    const char* name;
    Operation op;
    const char* caption;  // for the progress bar
};

const NamedOperation kOperations[] = {{"erode", Operation::kErode, "Eroding"},
                                      {"dilate", Operation::kDilate, "Dilating"},
                                      {"open", Operation::kOpen, "Opening"},
                                      {"close", Operation::kClose, "Closing"},
                                      {"thin", Operation::kThin, "Thinning"}};

const NamedOperation* findOperation(const std::string& name) {
    for (const NamedOperation& o : kOperations)
        if (name == o.name) return &o;
    return nullptr;
}

const std::vector<Option> kOptions = {
    {"--aoi", "X,Y,W,H", "work only inside this rectangle (see below for open and close)"},
};

const char* const kDetails =
    "OPERATION is erode (minimum), dilate (maximum), open (erode, then dilate), close (dilate,\n"
    "then erode) over a SIZE x SIZE square (default 3, up to 46340; even sizes reach one pixel\n"
    "further left and up), or thin (Zhang-Suen thinning, no SIZE).\n"
    "erode, dilate, open and close take 8-bit grey and 8-bit colour images (blue, green and\n"
    "red each on its own, so red beside blue dilates to magenta; alpha is kept); thin takes\n"
    "8-bit grey (non-zero is foreground).\n"
    "With --aoi, erode and dilate change only that rectangle; open and close write the whole\n"
    "picture, where outside the rectangle the second step works on black; thin clears the\n"
    "image's border pixels where the rectangle touches the border.";

int run(Operation op, CPxIPMorphology& morph, int size) {
    switch (op) {
        case Operation::kErode:
            return morph.Erode(size);
        case Operation::kDilate:
            return morph.Dilate(size);
        case Operation::kOpen:
            return morph.Open(size);
        case Operation::kClose:
            return morph.Close(size);
        case Operation::kThin:
            return morph.Thining_ZhangSuen();
    }
    return 0;
}

// The library skips (erode ... close) or refuses (thin) other models; pxv says so instead of
// writing an unchanged picture.
void checkModel(Operation op, const CPxImage& image, const std::string& name,
                const std::string& in) {
    const PXT_ColorModel m = image.GetColorModel();
    const bool ok = op == Operation::kThin
                        ? m == PXCM_GRAY8
                        : (m == PXCM_GRAY8 || m == PXCM_RGB24 || m == PXCM_RGBA32);
    if (ok) return;
    throw Failure{name + " works on 8-bit grey" +
                  (op == Operation::kThin ? std::string() : std::string(" and 8-bit colour")) +
                  " images; '" + in + "' is " + px::ColorModelName(m) +
                  " (pxv convert --to gray8 makes one)"};
}

int runMorph(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, kOptions);
    if (a.operands.size() < 3 || a.operands.size() > 4)
        throw UsageError{"morph takes an input, an output, an operation and a size"};
    const std::string &in = a.operands[0], &outName = a.operands[1], &name = a.operands[2];
    const NamedOperation* op = findOperation(name);
    if (!op) throw UsageError{"unknown operation '" + name + "' (see pxv morph --help)"};
    if (op->op == Operation::kThin && a.operands.size() > 3) throw UsageError{"thin takes no size"};
    const int size = a.operands.size() > 3 ? ParseInt(a.operands[3], "size") : 3;
    if (size < 1 || size > CPxIPMorphology::kMaxSize)
        throw UsageError{"the size must lie in 1..46340"};
    CheckOutputName(outName);
    CPxImage image;
    ReadImage(image, in);
    checkModel(op->op, image, name, in);
    ApplyAreaOption(a, image, in);
    CPxImage out(image);  // erosion and dilation keep the pixels outside the area
    CPxIPMorphology morph(out, image);
    int result;
    {
        ProgressSession progress(&image, op->caption);
        result = run(op->op, morph, size);
        progress.ThrowIfInterrupted();
    }
    if (result != 1) return Fail(name + " gave no result for '" + in + "'");
    WriteImage(out, outName);
    if (op->op == Operation::kThin) {
        Say("thinned %d x %d, written to %s\n", image.Width(), image.Height(), outName.c_str());
    } else {
        Say("%s %d x %d with a %d x %d square, written to %s\n", name.c_str(), image.Width(),
            image.Height(), size, size, outName.c_str());
    }
    return 0;
}

CommandRegistrar morphCommand({"morph", "IN OUT OPERATION [SIZE] [--aoi X,Y,W,H]",
                               "erode, dilate, open, close or thin an image", runMorph, kOptions,
                               "pxv morph parts.png cleaned.png open 5", kDetails});

}  // namespace

}  // namespace pxv
