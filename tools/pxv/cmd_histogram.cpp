// pxv histogram: the histogram of an image's pixels, its peaks and valleys and its best bin
// (the automatic threshold between the two main populations), per channel: the grey value
// (luma) of a colour image by default, or --channel red|green|blue|alpha|all. --plot draws the
// curve as a picture with the peaks, valleys and best bin marked (HistogramPlot.cpp).
#include <cstdio>
#include <string>

#include "Channels.h"
#include "Command.h"
#include "HistogramPlot.h"
#include "pxvision/analysis/PxHistogram.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/platform/PxFile.h"

namespace pxv {

namespace {

// Prints a report for each selected channel and can save the chosen curve or draw a plot.
// runHistogram reads the image, extracts each channel into an image of its own and passes it to
// summarise, which stops the run by returning a non-zero status. Within summarise two histogram
// objects are at work: one runs the best-bin search and supplies the peaks and valleys, and a copy
// of it supplies the figures and the saved values of the chosen curve.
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
    // Prints at most 16 entries after the full count: 20 peaks show as "20:", sixteen positions
    // with their values in brackets, then ", ...". An empty array prints just 0.
    const int shown = a.GetSize() < 16 ? a.GetSize() : 16;
    for (int i = 0; i < shown; ++i)
        printf("%s%d (%d)", i ? ", " : ": ", a[i]->m_nPos, a[i]->m_nValue);
    if (shown < a.GetSize()) printf(", ...");
    printf("\n");
}

const std::vector<Option> kOptions = {
    {"--channel", "C", "grey (luma of a colour image; the default), red, green, blue, alpha or all"},
    {"--curve", "NAME", "curve summarised and saved: counts, smoothed, gradient, laplacian or third"},
    {"--save", "FILE", "write the curve's values, one per line (one channel only)"},
    {"--plot", "FILE", "draw the curve with peaks, valleys and best bin marked (one channel only)"},
};

// The reference points into the static table and so stays valid for the whole run. An unknown name
// throws, which spares the caller a null test.
const CurveName& parseCurve(const std::string& v) {
    for (const CurveName& c : kCurves)
        if (v == c.name) return c;
    throw UsageError{"unknown curve '" + v + "'"};
}

// The summary of one channel's histogram; --save and --plot outputs.
int summarise(const CPxImage& channel, const char* channelName, const CurveName& curve,
              const std::string& save, const std::string& plot) {
    CPxHistogram h;
    h.SetImage(const_cast<CPxImage&>(channel));
    // Added up in 64 bits so that the bins of a very large picture cannot overflow the sum.
    LONGLONG total = 0;
    for (int i = 0; i < h.GetLength(); ++i) total += h.GetAt(i);
    // Run before the copy is taken and before the peak arrays are read, so the report below shows
    // the state the search left behind.
    const int best = h.FindBestBinPos();

    // The difference curves are computed on a copy, so the search's curves stay as they were.
    CPxHistogram curves(h);
    // The test goes by the order of the enumerators: the difference curves must not rank below
    // PXHT_GRADIENT. For counts and smoothed the copy is used just as the search left it.
    if (curve.type >= PXHT_GRADIENT) curves.SetAnalysisHistogram(1, 1, 1, 1);

    int maxPos = 0, minPos = 0;
    // The position comes back through the second argument, next to the returned value.
    const int maxValue = curves.GetMax(curve.type, &maxPos);
    const int minValue = curves.GetMin(curve.type, &minPos);
    printf("channel        %s\n", channelName);
    printf("bins           %d, %lld pixels counted\n", h.GetLength(), static_cast<long long>(total));
    printf(
        "curve          %s: data in bins %d..%d, max %d at %d, min %d at %d, mean %.3f per bin\n",
        curve.name, curves.GetLMostDataPos(curve.type), curves.GetRMostDataPos(curve.type),
        maxValue, maxPos, minValue, minPos, curves.GetMean(curve.type));
    printExtrema("peaks", h.GetMaximaArray());
    printExtrema("valleys", h.GetMinimaArray());
    printExtrema("valid peaks", h.GetValidMaximaArray());
    // Bin 0 is a valid answer, so only a negative value means that none was found.
    if (best >= 0) {
        printf("best bin       %d, between peaks at %d and %d\n", best, h.GetBestBinPosPrevMaxima(),
               h.GetBestBinPosNextMaxima());
    } else {
        printf("best bin       none\n");
    }
    if (!save.empty()) {
        try {
            // Saving reports trouble by exception; it is caught here and becomes a failure status
            // that names the file. The summary has been printed by then.
            curves.SaveHistogram(curve.type, save.c_str());
        } catch (const CFileException& e) {
            return Fail("cannot write '" + save + "': " + e.what());
        }
        Say("saved          %s curve to %s\n", curve.name, save.c_str());
    }
    if (!plot.empty()) {
        CPxImage picture;
        PlotHistogram(picture, h, best);
        WriteImage(picture, plot);
        Say("plotted        %s to %s\n", channelName, plot.c_str());
    }
    return 0;
}

int runHistogram(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, kOptions);
    if (a.operands.empty()) throw UsageError{"no input file"};
    if (a.operands.size() > 1) throw UsageError{"more than one input file"};
    const CurveName& curve = parseCurve(a.Value("--curve", "counts"));
    const std::string save = a.Value("--save"), plot = a.Value("--plot");
    // Checked before the image is read, so a bad plot name fails early.
    if (!plot.empty()) CheckOutputName(plot);

    CPxImage image;
    ReadImage(image, a.operands[0]);
    const std::vector<Channel> channels = SelectChannels(image, a.Value("--channel", "grey"));
    // Each channel would write to the same file and replace the one before it. The test counts the
    // channels instead of looking for the word "all", so it depends on what SelectChannels
    // returned for this image.
    if (channels.size() > 1 && (!save.empty() || !plot.empty()))
        throw UsageError{"--save and --plot take one channel, not all"};
    printf("image          %d x %d, %s\n", image.Width(), image.Height(),
           px::ColorModelName(image.GetColorModel()));
    for (size_t i = 0; i < channels.size(); ++i) {
        CPxImage channel;
        ExtractChannel(channel, image, channels[i]);
        std::string name = ChannelName(channels[i]);
        // Grey is a computed brightness only when the image has three channels or more, so a plain
        // grey picture does not get the label.
        if (channels[i] == Channel::kGrey && image.GetChannelCount() >= 3) name += " (luma)";
        if (i) printf("\n");
        const int status = summarise(channel, name.c_str(), curve, save, plot);
        // The first failure ends the loop, and the remaining channels are not reported.
        if (status) return status;
    }
    return 0;
}

CommandRegistrar histogramCommand(
    {"histogram", "IN [--channel C] [--curve NAME] [--save FILE] [--plot FILE.png]",
     "histogram of an image: summary, peaks and valleys, best bin", runHistogram, kOptions,
     "pxv histogram parts.png --plot parts-histogram.png"});

}  // namespace

}  // namespace pxv
