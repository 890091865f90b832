// pxv convert: converts a bitmap to another colour model with the library's colour conversions
// and writes it as a bitmap.
//
//   pxv convert IN OUT --to gray8|rgb24|rgba32|hsi24|hsia32|gray16 [--from hsi24|hsia32]
//               [--scale]
//
// A bitmap file does not record whether its 24- or 32-bit pixels are RGB or HSI: files load as
// rgb24 / rgba32, and --from hsi24 (hsia32) reads them as HSI. --scale stretches 16-bit grey
// to 8 bits by the image's maximum instead of limiting values to 255. Grey, RGB and RGBA pairs
// go through CPxImageUtil::ChangeCM, the others through the colour conversions directly. A pair
// of models that no conversion accepts is refused with a message naming both.
#include <cstdio>
#include <string>

#include "Command.h"
#include "Files.h"
#include "pxvision/image/PxColorConvert.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxImageUtil.h"

namespace pxv {

namespace {

struct ModelName {
    const char* name;
    PXT_ColorModel model;
};
const ModelName kModels[] = {
    {"index8", PXCM_INDEX8}, {"gray8", PXCM_GRAY8},   {"hsi24", PXCM_HSI24},
    {"rgb24", PXCM_RGB24},   {"rgba32", PXCM_RGBA32}, {"hsia32", PXCM_HSIA32},
    {"gray10", PXCM_GRAY10}, {"gray12", PXCM_GRAY12}, {"gray16", PXCM_GRAY16},
    {"rgb48", PXCM_RGB48},   {"rgba64", PXCM_RGBA64}, {"int24", PXCM_INT24},
    {"int32", PXCM_INT32},
};
// The models --to may name, in the order the usage lists them.
const PXT_ColorModel kTargets[] = {PXCM_GRAY8, PXCM_RGB24,  PXCM_RGBA32,
                                   PXCM_HSI24, PXCM_HSIA32, PXCM_GRAY16};

std::string modelName(PXT_ColorModel m) {
    for (const ModelName& n : kModels)
        if (n.model == m) return n.name;
    return "model " + std::to_string(int(m));
}

PXT_ColorModel parseModel(const std::string& text, const char* what) {
    for (const ModelName& n : kModels)
        if (text == n.name) return n.model;
    throw UsageError{std::string("unknown ") + what + " model '" + text + "'"};
}

// Runs the conversion into `target`: the colour-model change of the image utilities for the
// grey, RGB and RGBA models it covers, else the conversion that produces the target (each
// refuses the sources it does not accept). Returns 1 on success, 0 when nothing accepts the pair.
int convertTo(CPxImage& dst, const CPxImage& src, PXT_ColorModel target, bool scale) {
    if (src.GetColorModel() == target) {
        dst = src;
        return 1;
    }
    if (src.GetColorModel() == PXCM_GRAY16 && target == PXCM_GRAY8 && !scale) {
        dst.Create(PXCM_GRAY8, src.Width(), src.Height(), 1);
        return G16toG8(dst, src, 0);
    }
    if (CPxImageUtil::ChangeCM(dst, target, src)) return 1;
    switch (target) {
        case PXCM_GRAY8:
            return RGBtoG(dst, src) || RGBAtoG(dst, src);
        case PXCM_RGB24:
            return RGBA2RGB(dst, src) || HSItoRGB(dst, src);
        case PXCM_RGBA32:
            return MakeRGBA(dst, src) || RGBtoRGBA(dst, src);
        case PXCM_HSI24:
            return RGBtoHSI(dst, src);
        case PXCM_HSIA32:
            return RGBA2HSIA(dst, src);
        default:
            return 0;
    }
}

int runConvert(const std::vector<std::string>& args) {
    std::string in, out;
    PXT_ColorModel to = PXCM_NONE, from = PXCM_NONE;
    bool scale = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--to" || a == "--from") {
            if (i + 1 >= args.size()) throw UsageError{a + " needs a model"};
            const std::string& v = args[++i];
            if (a == "--to") {
                to = parseModel(v, "target");
                bool allowed = false;
                for (PXT_ColorModel t : kTargets) allowed = allowed || t == to;
                if (!allowed) throw UsageError{"cannot convert to '" + v + "'"};
            } else {
                from = parseModel(v, "source");
                if (from != PXCM_HSI24 && from != PXCM_HSIA32)
                    throw UsageError{"--from takes hsi24 or hsia32"};
            }
        } else if (a == "--scale") {
            scale = true;
        } else if (a.size() > 1 && a[0] == '-') {  // "-" alone is standard input
            throw UsageError{"unknown option '" + a + "'"};
        } else if (in.empty()) {
            in = a;
        } else if (out.empty()) {
            out = a;
        } else {
            throw UsageError{"more than two files"};
        }
    }
    if (in.empty() || out.empty()) throw UsageError{"needs an input and an output file"};
    if (to == PXCM_NONE) throw UsageError{"--to is required"};

    CPxImage image;
    if (const std::string e = LoadInput(image, in); !e.empty()) return Fail(e);
    if (from != PXCM_NONE) {
        // The same bytes read as HSI: the pixel size must agree.
        if (PXF_GetByteCount(from) != image.GetByteCount())
            return Fail("'" + in + "' holds " + modelName(image.GetColorModel()) +
                        " pixels, which cannot be read as " + modelName(from));
        CPxImage as(from, image.Width(), image.Height(), static_cast<const void*>(image.GetData()));
        image = as;
    }

    CPxImage result;
    if (!convertTo(result, image, to, scale))
        return Fail("no conversion from " + modelName(image.GetColorModel()) + " to " +
                    modelName(to));
    if (!result.SaveDIB(out.c_str())) return Fail("cannot write '" + out + "'");
    printf("%s: %d x %d %s -> %s: %s\n", in.c_str(), image.Width(), image.Height(),
           modelName(image.GetColorModel()).c_str(), modelName(result.GetColorModel()).c_str(),
           out.c_str());
    return 0;
}

CommandRegistrar convertCommand(
    {"convert", "IN OUT --to MODEL [--from hsi24|hsia32] [--scale]",
     "convert a bitmap to gray8, rgb24, rgba32, hsi24, hsia32 or gray16", runConvert});

}  // namespace

}  // namespace pxv
