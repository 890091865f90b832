// Binary input and label pictures for the object commands (see BinaryInput.h).
#include "BinaryInput.h"

#include "Command.h"
#include "ProgressView.h"
#include "pxvision/frame/PxProgressManager.h"
#include "pxvision/image/PxImageUtil.h"
#include "pxvision/platform/PxDialog.h"

namespace pxv {

// The picture is brought to 8-bit grey first, so that one threshold serves all colour models: 127
// becomes 0 and 128 becomes 255.
void ReadBinary(CPxBImage& binary, const std::string& path) {
    CPxImage image;
    ReadImage(image, path);
    CPxImage grey;
    if (image.GetColorModel() == PXCM_GRAY8) {
        grey = image;
    } else if (!CPxImageUtil::ChangeCM(grey, PXCM_GRAY8, image)) {
        throw Failure{"cannot read '" + path + "' as a grey picture"};
    }
    binary.Create(grey.Width(), grey.Height(), 0);
    for (int y = 0; y < grey.Height(); ++y) {
        // Row pointers are fetched anew for each line, so the two images may differ in row
        // padding.
        const BYTE* g = grey.GetLineData(y);
        BYTE* b = binary.GetLineData(y);
        for (int x = 0; x < grey.Width(); ++x) b[x] = g[x] >= 128 ? 255 : 0;
    }
}

PXT_IPNeighbor ParseNeighbor(const std::string& text) {
    if (text == "4") return NEIGHBOR_4;
    if (text == "8") return NEIGHBOR_8;
    throw UsageError{"--neighbor takes 4 or 8, not '" + text + "'"};
}

void PaintLabels(CPxImage& out, CPxLabel& label) {
    out.Create(PXCM_RGB24, label.Width(), label.Height(), 1);
    for (int y = 0; y < label.Height(); ++y) {
        BYTE* row = out.GetLineData(y);
        const int* index = label.Get2DIndex()[y];
        for (int x = 0; x < label.Width(); ++x) {
            // Background pixels are skipped, not painted, so they keep what Create left there.
            if (index[x] < 0) continue;
            // Neighbouring labels differ strongly: a multiplicative hash spreads them.
            const uint32_t h = uint32_t(index[x] + 1) * 2654435761u;
            // Each sample lies in 64 to 255, which keeps labels apart from black. Index 0 hashes
            // to 0x9E3779B1 and gives the bytes 185, 247, 222; without the + 1 its hash would be
            // 0, a plain dark grey.
            row[3 * x] = BYTE(64 + (h >> 8) % 192);
            row[3 * x + 1] = BYTE(64 + (h >> 16) % 192);
            row[3 * x + 2] = BYTE(64 + (h >> 24) % 192);
        }
    }
}

void SplitWithProgress(CPxWaterShed& ws, int iterations) {
    ProgressSession progress(nullptr, "Splitting");
    CPxProgressManager& mgr = PXF_GetProgressManager();
    // Erosion layers, then about as many growing steps; the bar starts over if it takes more.
    mgr.Initialize(2 * iterations + 2);
    CProgressCtrl* bar = mgr.GetProgressCtrl();
    // The manager may have no bar, in which case the split runs with a null one.
    if (bar) bar->SetStep(1);
    ws.SetProgCtrl(bar);
    ws.AutoSplit(iterations);
    // ws belongs to the caller and outlives this call, so it must let go of the bar before the
    // manager is released. The interrupt check comes last because its exception would skip both
    // steps.
    ws.SetProgCtrl(nullptr);
    mgr.Release();
    progress.ThrowIfInterrupted();
}

}  // namespace pxv
