// pxv pick IN OUT X,Y [--tolerance N] [--global] [--neighbor 4|8]: the pixels of the colour
// picked at (X, Y), within a tolerance per channel, as a binary mask: those connected to the
// point (default) or every one in the picture.
#include <cstdio>
#include <string>

#include "Command.h"
#include "ProgressView.h"
#include "BinaryInput.h"
#include "pxvision/frame/PxProgressManager.h"
#include "pxvision/objects/PxColorPicker.h"
#include "pxvision/platform/PxDialog.h"

namespace pxv {

namespace {

const std::vector<Option> kOptions = {
    {"--tolerance", "N", "accepted distance from the picked value in every channel (default 32)"},
    {"--global", nullptr, "select every matching pixel, not only those connected to the point"},
    {"--neighbor", "4|8", "connectivity of a contiguous selection (default 4)"},
};

// The text is split at the first comma: "120,45" gives "120" and "45". Whatever follows that comma
// goes to ParseInt whole, so further commas are left for it to judge.
CPoint parsePoint(const std::string& text) {
    const size_t comma = text.find(',');
    if (comma == std::string::npos) throw UsageError{"the point must be written X,Y"};
    return CPoint(ParseInt(text.substr(0, comma), "X"), ParseInt(text.substr(comma + 1), "Y"));
}

int countSelected(const CPxBImage& mask) {
    int n = 0;
    // The comparison adds 1 per selected pixel; summing the mask values themselves would add 255
    // for each.
    for (int y = 0; y < mask.Height(); ++y)
        for (int x = 0; x < mask.Width(); ++x) n += mask.GetAt(x, y) != 0;
    return n;
}

int runPick(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, kOptions);
    if (a.operands.size() != 3) throw UsageError{"pick takes an input, an output and a point X,Y"};
    const CPoint p = parsePoint(a.operands[2]);
    const int tolerance = ParseInt(a.Value("--tolerance", "32"), "--tolerance");
    if (tolerance < 0) throw UsageError{"--tolerance must not be negative"};
    const PXT_IPNeighbor nb = ParseNeighbor(a.Value("--neighbor", "4"));
    CheckOutputName(a.operands[1]);

    CPxImage image;
    ReadImage(image, a.operands[0]);
    const PXT_ColorModel model = image.GetColorModel();
    // Other models are refused before the picker sees the image, with a message that tells the
    // user to convert first.
    if (model != PXCM_GRAY8 && model != PXCM_RGB24 && model != PXCM_RGBA32)
        throw Failure{"'" + a.operands[0] + "': pick needs 8-bit grey, RGB or RGBA pixels (convert it first)"};
    // This check has to follow loading, as the picture's size is not known earlier. It ensures
    // that the picked point has a pixel to take the reference colour from.
    if (!image.PtInImage(p))
        throw Failure{"point " + a.operands[2] + " lies outside the " + std::to_string(image.Width()) +
                      " x " + std::to_string(image.Height()) + " picture"};

    CPxColorPicker picker;
    picker.Create(&image, 1, nullptr, 1);
    {
        // The session covers just the selection. ThrowIfInterrupted ends the block, so a cancelled
        // selection never reaches WriteImage and no partial mask is saved.
        ProgressSession progress(nullptr, "Picking");
        CPxProgressManager& mgr = PXF_GetProgressManager();
        mgr.Initialize(image.Height());  // global selection steps once per row
        CProgressCtrl* bar = mgr.GetProgressCtrl();
        // The manager may have no progress control, hence the null test; the picker is then given
        // a null pointer, the same value it is reset to afterwards.
        if (bar) bar->SetStep(1);
        picker.SetProgressCtrl(bar);
        // The second argument is 1 for a selection connected to the point and 0 for the whole
        // picture; nb matters for the connected kind.
        picker.SelectPoint(p, a.Has("--global") ? 0 : 1, tolerance, nb);
        // The control is taken back before the manager is released, because picker outlives this
        // block and would otherwise keep a pointer to a control it no longer has any claim to.
        picker.SetProgressCtrl(nullptr);
        mgr.Release();
        progress.ThrowIfInterrupted();
    }
    // This is a reference and not a copy, so picker has to stay alive until the mask has been
    // written and counted.
    const CPxBImage& mask = *picker.GetObInfo();
    WriteImage(mask, a.operands[1]);
    Say("%d of %d x %d pixels selected, written to %s\n", countSelected(mask), mask.Width(),
        mask.Height(), a.operands[1].c_str());
    return 0;
}

CommandRegistrar pickCommand(
    {"pick", "IN OUT X,Y [--tolerance N] [--global] [--neighbor 4|8]",
     "select the pixels of the colour at a point, as a mask", runPick, kOptions,
     "pxv pick board.png mask.png 120,45 --tolerance 20 --neighbor 8",
     "A pixel is selected when each of its channels (grey, or red, green and blue) lies within\n"
     "the tolerance of the picked pixel's. Without --global only the pixels connected to the\n"
     "point through selected pixels are taken. Selected pixels are 255 in the mask, the rest 0."});

}  // namespace

}  // namespace pxv
