// pxv resize IN OUT W H [--bilinear]: resamples a bitmap to W x H pixels and writes it.
//
// Nearest neighbour by default (pixel centres onto pixel centres, so enlarging by a whole
// factor repeats every pixel in a block); --bilinear interpolates, and the library reports the
// time the channels took on standard error ("Resize : <seconds>").
#include <cstdio>
#include <string>

#include "Command.h"
#include "Files.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxImageTransform.h"
#include "pxvision/image/PxImageUtil.h"

namespace pxv {

namespace {

int runResize(const std::vector<std::string>& args) {
    std::vector<std::string> plain;
    bool bilinear = false;
    for (const std::string& a : args) {
        if (a == "--bilinear") {
            bilinear = true;
        } else if (a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9')) {
            throw UsageError{"unknown option '" + a + "'"};
        } else {
            plain.push_back(a);
        }
    }
    if (plain.size() != 4)
        throw UsageError{"resize takes an input, an output, a width and a height"};
    const int w = ParseInt(plain[2], "width"), h = ParseInt(plain[3], "height");
    if (w <= 0 || h <= 0) throw UsageError{"the width and height must be positive"};

    CPxImage image;
    if (const std::string e = LoadInput(image, plain[0]); !e.empty()) return Fail(e);
    CPxImage out;
    int ok;
    if (bilinear) {
        CPxImageTransform t;
        t.SetImage(&image);
        ok = t.Resize(CSize(w, h), CRect(0, 0, 0, 0), &out);
    } else {
        ok = CPxImageUtil(&image).Resize(out, CSize(w, h), CRect(0, 0, 0, 0));
    }
    if (!ok) {
        return Fail("cannot resize '" + plain[0] + "' (" +
                    px::ColorModelName(image.GetColorModel()) + ") to " + plain[2] + " x " +
                    plain[3]);
    }
    if (!out.SaveDIB(plain[1].c_str())) return Fail("cannot write '" + plain[1] + "'");
    printf("resized %d x %d to %d x %d (%s), written to %s\n", image.Width(), image.Height(),
           out.Width(), out.Height(), bilinear ? "bilinear" : "nearest", plain[1].c_str());
    return 0;
}

CommandRegistrar resizeCommand({"resize", "IN OUT W H [--bilinear]",
                                "resample a bitmap to W x H pixels", runResize});

}  // namespace

}  // namespace pxv
