// pxv fitline POINTS.txt [--size S] [--cell F]: the straight segment through measured points by
// the Hough transform, so that outliers do not pull it away; one "x y" pair per line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Command.h"
#include "pxvision/detect/PxLineFitHT.h"

namespace pxv {

namespace {

// Turns a text list of points into one line segment and prints its two ends. readPoints either
// returns the whole list or throws at the first malformed line, so the fit does not run on part of
// the data. runFitLine then calls one of two overloads of PXF_GetLineBestFitHT, chosen by whether
// --cell was given, and reads the outcome from the return value and the two points it passed in.
const std::vector<Option> kOptions = {
    {"--size", "S", "raster cells along the points' longer side (default 1000)"},
    {"--cell", "F", "one raster cell per F units, up to --size cells"},
};

// The points of the file ("-": standard input): "x y" per line; blank lines and lines starting
// with '#' are skipped.
std::vector<CPxPointF> readPoints(const std::string& path) {
    std::ifstream file;
    if (path != "-") {
        file.open(path);
        if (!file) throw Failure{"cannot read '" + path + "': " + std::strerror(errno)};
    }
    // The file object stands outside the branch because this reference may refer to it for the
    // rest of the function; for "-" it is never opened.
    std::istream& in = path == "-" ? std::cin : file;
    std::vector<CPxPointF> points;
    std::string line;
    // Skipped lines are counted too, so the number in an error message is the line's real position
    // in the file.
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream fields(line);
        std::string first;
        if (!(fields >> first) || first[0] == '#') continue;
        // The first field was read as text only to spot blank and comment lines, so the line is
        // loaded again. The clear() is needed because a line with a single field has already set
        // the end-of-file state, and later reads would fail on that.
        fields.str(line);
        fields.clear();
        float x, y;
        std::string rest;
        // A third field is refused as well: "1 2 3" fails, while "1 2" with trailing blanks
        // passes.
        if (!(fields >> x >> y) || (fields >> rest))
            throw Failure{"'" + path + "' line " + std::to_string(number) + ": expected \"x y\""};
        points.push_back(CPxPointF(x, y));
    }
    return points;
}

int runFitLine(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, kOptions);
    if (a.operands.size() != 1) throw UsageError{"fitline takes one file of points"};
    const int size = ParseInt(a.Value("--size", "1000"), "--size");
    if (size < 1 || size > 16384) throw UsageError{"--size must lie in 1..16384"};
    const double cell = a.Has("--cell") ? ParseDouble(a.Value("--cell"), "--cell") : 0;
    // Written as a negation so that a NaN is refused along with zero and negative values.
    if (a.Has("--cell") && !(cell > 0)) throw UsageError{"--cell must be above 0"};

    const std::vector<CPxPointF> points = readPoints(a.operands[0]);
    CPxPointF start(0, 0), end(0, 0);
    const int n = static_cast<int>(points.size());
    const int result = a.Has("--cell")
                           ? PXF_GetLineBestFitHT(start, end, points.data(), n, float(cell), size)
                           : PXF_GetLineBestFitHT(start, end, points.data(), n, size);
    if (result == 0) {
        // A file with no usable lines also ends here, with n = 0, and gets the message about too
        // few points.
        return Fail(n < 2 ? "'" + a.operands[0] + "' holds fewer than 2 points"
                          : "no line through the points of '" + a.operands[0] + "'");
    }
    printf("%s through %d points\n", result == 1 ? "segment" : "fitted line", n);
    printf("start %g %g\nend %g %g\n", start.x, start.y, end.x, end.y);
    return 0;
}

CommandRegistrar fitlineCommand(
    {"fitline", "POINTS.txt [--size S] [--cell F]",
     "straight segment through measured points, robust against outliers", runFitLine, kOptions,
     "pxv fitline edge_points.txt --cell 0.5",
     "The points are drawn into a small raster, the strongest Hough line of it is taken, and the\n"
     "segment runs between the outermost projections of the points on that line (by x, or by y\n"
     "for a vertical line). Two points give themselves."});

}  // namespace

}  // namespace pxv
