// pxv histogram: the histogram of a bitmap's pixels, its peaks and valleys and its best bin
// (the automatic threshold between the two main populations).
#include <cstdio>
#include <string>

#include "Command.h"
#include "Files.h"
#include "pxvision/analysis/PxHistogram.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/platform/PxFile.h"

namespace pxv {

namespace {

struct CurveName {
    const char* name;
    PXT_HistType type;
};
const CurveName kCurves[] = {{"counts", PXHT_HISTOGRAM},
                             {"smoothed", PXHT_SMOOTHED},
                             {"gradient", PXHT_GRADIENT},
                             {"laplacian", PXHT_LAPLACIAN},
                             {"third", PXHT_3RD_DIFF}};

void printExtrema(const char* title, CPxHistDensityArray& a) {
    printf("%-14s %d", title, a.GetSize());
    const int shown = a.GetSize() < 16 ? a.GetSize() : 16;
    for (int i = 0; i < shown; ++i)
        printf("%s%d (%d)", i ? ", " : ": ", a[i]->m_nPos, a[i]->m_nValue);
    if (shown < a.GetSize()) printf(", ...");
    printf("\n");
}

int runHistogram(const std::vector<std::string>& args) {
    std::string in, save;
    PXT_HistType curve = PXHT_HISTOGRAM;
    const char* curveName = "counts";
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--curve" || a == "--save") {
            if (i + 1 >= args.size()) throw UsageError{a + " needs a value"};
            const std::string& v = args[++i];
            if (a == "--save") {
                save = v;
                continue;
            }
            bool known = false;
            for (const CurveName& c : kCurves) {
                if (v == c.name) {
                    curve = c.type;
                    curveName = c.name;
                    known = true;
                }
            }
            if (!known) throw UsageError{"unknown curve '" + v + "'"};
        } else if (a.size() > 1 && a[0] == '-') {  // "-" alone is standard input
            throw UsageError{"unknown option '" + a + "'"};
        } else if (in.empty()) {
            in = a;
        } else {
            throw UsageError{"more than one input file"};
        }
    }
    if (in.empty()) throw UsageError{"no input file"};

    CPxImage image;
    if (const std::string e = LoadInput(image, in); !e.empty()) return Fail(e);

    CPxHistogram h;
    h.SetImage(image);
    LONGLONG total = 0;
    for (int i = 0; i < h.GetLength(); ++i) total += h.GetAt(i);
    const int best = h.FindBestBinPos();

    // The difference curves are computed on a copy, so the search's curves stay as they were.
    CPxHistogram curves(h);
    if (curve >= PXHT_GRADIENT) curves.SetAnalysisHistogram(1, 1, 1, 1);

    int maxPos = 0, minPos = 0;
    const int maxValue = curves.GetMax(curve, &maxPos);
    const int minValue = curves.GetMin(curve, &minPos);
    printf("image          %d x %d, %s\n", image.Width(), image.Height(),
           px::ColorModelName(image.GetColorModel()));
    printf("bins           %d, %lld pixels counted\n", h.GetLength(),
           static_cast<long long>(total));
    printf(
        "curve          %s: data in bins %d..%d, max %d at %d, min %d at %d, mean %.3f per bin\n",
        curveName, curves.GetLMostDataPos(curve), curves.GetRMostDataPos(curve), maxValue, maxPos,
        minValue, minPos, curves.GetMean(curve));
    printExtrema("peaks", h.GetMaximaArray());
    printExtrema("valleys", h.GetMinimaArray());
    printExtrema("valid peaks", h.GetValidMaximaArray());
    if (best >= 0) {
        printf("best bin       %d, between peaks at %d and %d\n", best, h.GetBestBinPosPrevMaxima(),
               h.GetBestBinPosNextMaxima());
    } else {
        printf("best bin       none\n");
    }

    if (!save.empty()) {
        try {
            curves.SaveHistogram(curve, save.c_str());
        } catch (const CFileException& e) {
            return Fail("cannot write '" + save + "': " + e.what());
        }
        printf("saved          %s curve to %s\n", curveName, save.c_str());
    }
    return 0;
}

CommandRegistrar histogramCommand(
    {"histogram", "IN [--curve counts|smoothed|gradient|laplacian|third] [--save FILE]",
     "histogram of a bitmap: summary, peaks and valleys, best bin", runHistogram});

}  // namespace

}  // namespace pxv
