// threshold_parts [FILE.bmp]: finds the bright parts of an 8-bit inspection image.
//
// Loads the bitmap (or builds the library's synthetic scene when no file is given, and evens
// out its light by shading correction against the scene's empty background), takes the
// automatic threshold from the histogram's best bin (the deepest valley between the two main
// peaks), turns the pixels above it into a mask and the mask into a region, and prints what
// it found.
#include <cstdio>

#include "pxvision/analysis/PxHistogram.h"
#include "pxvision/filter/PxBKCorrection.h"
#include "pxvision/image/PxDemoScene.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxImageInfo.h"
#include "pxvision/platform/PxRgn.h"

int main(int argc, char** argv) {
    CPxImage image;
    if (argc > 1) {
        if (!image.LoadDIB(argv[1])) {
            fprintf(stderr, "threshold_parts: cannot load '%s'\n", argv[1]);
            return 1;
        }
    } else {
        px::DemoSceneOptions options;
        options.width = 640;
        options.height = 480;
        px::DemoScene scene = px::BuildDemoScene(options);
        image = scene.image;
        CPxBKCorrection correction(image, scene.image);
        correction.SetBKImage(&scene.background);
        correction.ShadingCorrect();
    }
    if (image.GetBitCount() != 8) {
        fprintf(stderr, "threshold_parts: need an 8-bit image\n");
        return 1;
    }

    CPxHistogram histogram;
    const int threshold = histogram.FindBestBinPos(image);
    if (threshold < 0) {
        fprintf(stderr, "threshold_parts: the histogram has no two peaks to separate\n");
        return 1;
    }

    // Pixels brighter than the valley are part; the mask covers the whole image.
    CPxBImage mask;
    mask.Create(image.Width(), image.Height(), 1);
    for (int y = 0; y < image.Height(); ++y) {
        const unsigned char* src = image.GetLineData(y);
        for (int x = 0; x < image.Width(); ++x) mask.SetAt(x, y, src[x] > threshold ? 255 : 0);
    }
    CRgn parts;
    PXF_MaskImage2Rgn(parts, mask, CRect(0, 0, 0, 0), 1, 255);
    CRect box;
    parts.GetRgnBox(box);

    printf("%d x %d image, threshold %d (between the peaks at %d and %d)\n", image.Width(),
           image.Height(), threshold, histogram.GetBestBinPosPrevMaxima(),
           histogram.GetBestBinPosNextMaxima());
    printf("part pixels in %d runs, bounding box (%d, %d, %d, %d), mask mean %.1f\n",
           parts.GetRectCount(), int(box.left), int(box.top), int(box.right), int(box.bottom),
           mask.GetMean());
    return 0;
}
