// pxv rotate IN OUT DEGREES: turns an image clockwise (as seen on screen) and writes it.
//
// Multiples of 90 degrees take the exact right-angle turn (a W x H picture becomes H x W); any
// other angle the rotation about the centre, on a canvas large enough for the turned picture
// whose uncovered corners are black.
#include <cmath>
#include <cstdio>
#include <string>

#include "Command.h"
#include "Files.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxImageUtil.h"
#include "ProgressView.h"

namespace pxv {

namespace {

int runRotate(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, {});
    if (a.operands.size() != 3) throw UsageError{"rotate takes an input, an output and an angle"};
    const std::string &in = a.operands[0], &outName = a.operands[1], &angle = a.operands[2];
    const double degrees = ParseDouble(angle, "angle");
    if (!std::isfinite(degrees) || std::fabs(degrees) > 1e9) {
        throw UsageError{"the angle must be a finite number of degrees"};
    }
    CheckOutputName(outName);
    CPxImage image;
    ReadImage(image, in);

    CPxImageUtil util(&image);
    CPxImage out;
    double turn = std::fmod(degrees, 360.0);
    if (turn < 0) turn += 360.0;
    int ok;
    {
        ProgressSession progress(&image, "Rotating");
        if (turn == 0.0) {
            out = image;
            ok = 1;
        } else if (turn == 90.0 || turn == 180.0 || turn == 270.0) {
            ok = util.Rotate(out, static_cast<int>(turn));
        } else {
            // The canvas of a turn by any angle can be far larger than the picture (a 20000 x 1
            // line turned by 45 degrees needs 14000 x 14000): held to the same limits as a file.
            const double rad = degrees * M_PI / 180.0;
            const double c = std::fabs(std::cos(rad)), s = std::fabs(std::sin(rad));
            const std::string tooLarge = CheckResultSize(image.Width() * c + image.Height() * s,
                                                         image.Width() * s + image.Height() * c, image);
            if (!tooLarge.empty()) return Fail("cannot rotate '" + in + "': " + tooLarge);
            ok = util.Rotate(out, static_cast<float>(degrees));
        }
        progress.ThrowIfInterrupted();
    }
    if (!ok) return Fail("cannot rotate '" + in + "' by " + angle + " degrees");
    WriteImage(out, outName);
    Say("rotated %d x %d by %s degrees: %d x %d, written to %s\n", image.Width(), image.Height(),
        angle.c_str(), out.Width(), out.Height(), outName.c_str());
    return 0;
}

CommandRegistrar rotateCommand({"rotate", "IN OUT DEGREES", "turn an image clockwise by any angle",
                                runRotate, {}, "pxv rotate scan.png upright.png -90",
                                "Multiples of 90 degrees turn exactly (W x H becomes H x W); other\n"
                                "angles turn about the centre onto a canvas that holds the whole\n"
                                "picture, with black corners."});

}  // namespace

}  // namespace pxv
