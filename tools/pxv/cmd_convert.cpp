// pxv convert: converts an image to another colour model with the library's colour conversions
// and writes it in the format of the output's extension.
//
//   pxv convert IN OUT [--to gray8|rgb24|rgba32|hsi24|hsia32|gray16] [--from hsi24|hsia32]
//               [--scale]
//
// Without --to the pixels are written as they are, so `pxv convert a.bmp b.png` changes only the
// file format. A file does not record whether its 24- or 32-bit pixels are RGB or HSI: files load as
// rgb24 / rgba32, and --from hsi24 (hsia32) reads them as HSI. --scale stretches 16-bit grey
// to 8 bits by the image's maximum instead of limiting values to 255. Grey, RGB and RGBA pairs
// go through CPxImageUtil::ChangeCM, the others through the colour conversions directly. A pair
// of models that no conversion accepts is refused with a message naming both.
#include <cstdio>
#include <string>

#include "Command.h"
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

const std::vector<Option> kOptions = {
    {"--to", "MODEL", "target colour model: gray8, rgb24, rgba32, hsi24, hsia32 or gray16"},
    {"--from", "MODEL", "read 24- or 32-bit pixels as hsi24 or hsia32 instead of RGB"},
    {"--scale", nullptr, "16-bit grey to 8 bits: stretch by the image's maximum (else limit to 255)"},
};

PXT_ColorModel parseTarget(const std::string& v) {
    const PXT_ColorModel to = parseModel(v, "target");
    for (PXT_ColorModel t : kTargets)
        if (t == to) return to;
    throw UsageError{"cannot convert to '" + v + "'"};
}

int runConvert(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, kOptions);
    if (a.operands.size() != 2) throw UsageError{"needs an input and an output file"};
    const std::string& in = a.operands[0];
    const std::string& out = a.operands[1];
    const PXT_ColorModel to = a.Has("--to") ? parseTarget(a.Value("--to")) : PXCM_NONE;
    PXT_ColorModel from = PXCM_NONE;
    if (a.Has("--from")) {
        from = parseModel(a.Value("--from"), "source");
        if (from != PXCM_HSI24 && from != PXCM_HSIA32) throw UsageError{"--from takes hsi24 or hsia32"};
    }
    CheckOutputName(out);

    CPxImage image;
    ReadImage(image, in);
    if (from != PXCM_NONE) {
        // The same bytes read as HSI: the pixel size must agree.
        if (PXF_GetByteCount(from) != image.GetByteCount())
            return Fail("'" + in + "' holds " + modelName(image.GetColorModel()) +
                        " pixels, which cannot be read as " + modelName(from));
        CPxImage as(from, image.Width(), image.Height(), static_cast<const void*>(image.GetData()));
        image = as;
    }

    CPxImage result;
    const PXT_ColorModel target = to == PXCM_NONE ? image.GetColorModel() : to;
    if (!convertTo(result, image, target, a.Has("--scale")))
        return Fail("no conversion from " + modelName(image.GetColorModel()) + " to " +
                    modelName(target));
    WriteImage(result, out);
    Say("%s: %d x %d %s -> %s: %s\n", in.c_str(), image.Width(), image.Height(),
        modelName(image.GetColorModel()).c_str(), modelName(result.GetColorModel()).c_str(),
        out.c_str());
    return 0;
}

CommandRegistrar convertCommand(
    {"convert", "IN OUT [--to MODEL] [--from hsi24|hsia32] [--scale]",
     "convert an image to another colour model and/or file format", runConvert, kOptions,
     "pxv convert photo.jpg grey.png --to gray8",
     "The output's extension picks the file format (.bmp, .png, .tif, .jpg). Palette images\n"
     "are read as the colours they show. A bitmap file does not record whether its pixels are\n"
     "RGB or HSI: --from reads them as HSI."});

}  // namespace

}  // namespace pxv
