// CPxHistogram on images: counting against a per-pixel oracle over every area-of-interest form,
// and best bins of bimodal images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "pxvision/analysis/PxHistogram.h"
#include "pxvision/image/PxImage.h"

namespace {

// The plain count: every pixel of GetAOIInfo's rectangle whose mask byte is non-zero, sampled by
// the histogram's rule (16-bit sample for 16-bit images, else the pixel's first byte).
std::vector<int> oracle(const CPxImage& image) {
    CRect r;
    CPxBImage mask;
    image.GetAOIInfo(r, mask);
    const bool words = image.GetBitCount() == 16;
    std::vector<int> counts(words ? 65536 : 256, 0);
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            if (!mask.GetLineData(y)[x]) continue;
            const BYTE* p = image.GetAt(x, y);
            if (words) {
                uint16_t v;
                std::memcpy(&v, p, 2);
                ++counts[v];
            } else {
                ++counts[p[0]];
            }
        }
    }
    return counts;
}

std::vector<int> countsOf(CPxHistogram& h) {
    return std::vector<int>(h.GetHistogram(), h.GetHistogram() + h.GetLength());
}

void fillRandom(CPxImage& image, std::mt19937& rng, int valueRange) {
    for (int y = 0; y < image.Height(); ++y) {
        BYTE* row = image.GetLineData(y);
        const int bytes = image.Width() * image.GetByteCount();
        if (image.GetBitCount() == 16 || image.GetBitCount() == 12) {
            for (int i = 0; i + 1 < bytes; i += 2) {
                const uint16_t v = static_cast<uint16_t>(rng() % static_cast<unsigned>(valueRange));
                std::memcpy(row + i, &v, 2);
            }
        } else {
            // Runs of equal bytes, as real images have, next to noise.
            for (int i = 0; i < bytes; ++i) {
                row[i] = (rng() % 4 == 0 && i > 0) ? row[i - 1] : static_cast<BYTE>(rng());
            }
        }
    }
}

TEST(HistogramImage, CountsMatchOracleForEveryFormatAndArea) {
    std::mt19937 rng(2024);
    const PXT_ColorModel models[] = {PXCM_GRAY8,  PXCM_RGB24,  PXCM_RGBA32,
                                     PXCM_GRAY16, PXCM_GRAY12, PXCM_FLOAT32};
    for (PXT_ColorModel model : models) {
        for (int area = 0; area < 5; ++area) {
            CPxImage image(model, 37 + area, 23, 1);
            fillRandom(image, rng, model == PXCM_GRAY16 ? 700 : 4096);
            CPxImageInfo& info = image.GetImageInfo();
            CRgn rgn;
            CPxBImage mask;
            switch (area) {
                case 0:  // whole image
                    break;
                case 1: {
                    CRect r(3, 2, 30, 19);
                    info.SetAOIRect(r);
                    break;
                }
                case 2: {  // a triangle reaching outside the image
                    const POINT pts[] = {{-5, -4}, {50, 8}, {10, 40}};
                    rgn.CreatePolygonRgn(pts, 3, WINDING);
                    info.SetAOIRgn(&rgn);
                    break;
                }
                case 3: {  // a scattered mask image
                    mask.Create(PXCM_GRAY8, image.Width(), image.Height(), 1);
                    for (int y = 0; y < mask.Height(); ++y) {
                        for (int x = 0; x < mask.Width(); ++x) {
                            mask.GetLineData(y)[x] = (rng() % 3 == 0) ? 255 : 0;
                        }
                    }
                    ASSERT_EQ(info.SetAOIImage(mask), 1);
                    break;
                }
                case 4: {  // an area entirely outside the image
                    rgn.CreateRectRgn(100, 100, 120, 130);
                    info.SetAOIRgn(&rgn);
                    break;
                }
            }
            CPxHistogram h(1);
            ASSERT_EQ(h.SetImage(image), 1);
            EXPECT_EQ(h.IsCircular(), 0);
            EXPECT_EQ(h.GetLength(), model == PXCM_GRAY16 ? 65536 : 256);
            EXPECT_EQ(countsOf(h), oracle(image)) << "model " << model << " area " << area;
        }
    }
}

TEST(HistogramImage, LargeAreasSharedOutToThreadsCountTheSame) {
    // Large enough for the counting to be split over threads, with and without a ragged area.
    std::mt19937 rng(77);
    for (PXT_ColorModel model : {PXCM_GRAY8, PXCM_GRAY16}) {
        CPxImage image(model, 1600, 1500, 1);
        fillRandom(image, rng, 60000);
        CPxHistogram h;
        ASSERT_EQ(h.SetImage(image), 1);
        EXPECT_EQ(countsOf(h), oracle(image)) << "model " << model;
        const POINT pts[] = {{0, 0}, {1600, 300}, {900, 1500}, {100, 1400}};
        CRgn rgn;
        rgn.CreatePolygonRgn(pts, 4, ALTERNATE);
        image.GetImageInfo().SetAOIRgn(&rgn);
        ASSERT_EQ(h.SetImage(image), 1);
        EXPECT_EQ(countsOf(h), oracle(image)) << "model " << model << " polygon";
    }
}

TEST(HistogramImage, RectangleIgnoresMaskAndStaysInsideImage) {
    std::mt19937 rng(7);
    CPxImage image(PXCM_GRAY8, 40, 30, 1);
    fillRandom(image, rng, 256);
    CRect aoi(0, 0, 5, 5);
    image.GetImageInfo().SetAOIRect(aoi);

    CRect r(10, 5, 33, 21);
    CPxHistogram h;
    ASSERT_EQ(h.SetImage(image, r), 1);
    std::vector<int> expected(256, 0);
    for (int y = 5; y < 21; ++y) {
        for (int x = 10; x < 33; ++x) ++expected[image.GetLineData(y)[x]];
    }
    EXPECT_EQ(countsOf(h), expected);

    // A rectangle reaching past the image counts only its part inside.
    CRect wide(-10, 25, 100, 60);
    ASSERT_EQ(h.SetImage(image, wide), 1);
    std::fill(expected.begin(), expected.end(), 0);
    for (int y = 25; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) ++expected[image.GetLineData(y)[x]];
    }
    EXPECT_EQ(countsOf(h), expected);

    // An image without pixels gives 256 empty bins.
    CPxImage none;
    ASSERT_EQ(h.SetImage(none), 1);
    EXPECT_EQ(h.GetLength(), 256);
    EXPECT_EQ(h.GetMax(), 0);
}

// A grey scene with a dark background and bright blobs, both noisy, from a fixed seed.
CPxImage bimodalScene(int width, int height, unsigned seed, double dark, double bright,
                      double sigma, double brightShare) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    CPxImage image(PXCM_GRAY8, width, height, 1);
    // Blobs until roughly the wanted share of the area is covered.
    std::vector<BYTE> inside(static_cast<size_t>(width) * height, 0);
    size_t covered = 0;
    while (covered < brightShare * width * height) {
        const double cx = uni(rng) * width, cy = uni(rng) * height;
        const double rad = 4 + uni(rng) * width / 10.0;
        for (int y = std::max(0, int(cy - rad)); y < std::min(height, int(cy + rad) + 1); ++y) {
            for (int x = std::max(0, int(cx - rad)); x < std::min(width, int(cx + rad) + 1); ++x) {
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > rad * rad) continue;
                BYTE& in = inside[static_cast<size_t>(y) * width + x];
                if (!in) ++covered;
                in = 1;
            }
        }
    }
    for (int y = 0; y < height; ++y) {
        // A gentle illumination slope, as on a real bench.
        const double slope = 8.0 * y / height;
        for (int x = 0; x < width; ++x) {
            const double v =
                (inside[static_cast<size_t>(y) * width + x] ? bright : dark) + slope + noise(rng);
            image.GetLineData(y)[x] = static_cast<BYTE>(std::min(255.0, std::max(0.0, v)));
        }
    }
    return image;
}

TEST(HistogramImage, BestBinOfBimodalScenesFallsBetweenTheModes) {
    struct Case {
        unsigned seed;
        double dark, bright, sigma, share;
    };
    const Case cases[] = {
        {1, 50, 190, 12, 0.3},
        {2, 80, 160, 10, 0.5},
        {3, 30, 120, 8, 0.15},
        {4, 110, 230, 15, 0.4},
    };
    for (const Case& c : cases) {
        CPxImage image = bimodalScene(256, 192, c.seed, c.dark, c.bright, c.sigma, c.share);
        CPxHistogram h;
        const int best = h.FindBestBinPos(image);
        // Between the two populations, clear of both noise bands.
        EXPECT_GT(best, c.dark + 2 * c.sigma) << "seed " << c.seed;
        EXPECT_LT(best, c.bright - 2 * c.sigma) << "seed " << c.seed;
        // Its peaks lie on either side. (They need not be the modes themselves: a small noise
        // bump next to a valley is a peak of the curve too.)
        EXPECT_LT(h.GetBestBinPosPrevMaxima(), best) << "seed " << c.seed;
        EXPECT_GT(h.GetBestBinPosNextMaxima(), best) << "seed " << c.seed;
        EXPECT_LE(h.GetBestBinPosNextMaxima(), c.bright + 4 + c.sigma) << "seed " << c.seed;
    }
}

TEST(HistogramImage, BestBinOfBlueChannelAndOfARectangle) {
    // Colour pixels count their first (blue) byte.
    CPxImage grey = bimodalScene(160, 120, 9, 60, 170, 10, 0.35);
    CPxImage colour(PXCM_RGB24, 160, 120, 1);
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 160; ++x) {
            BYTE* p = colour.GetAt(x, y);
            p[0] = grey.GetLineData(y)[x];
            p[1] = 255;
            p[2] = static_cast<BYTE>(x);
        }
    }
    CPxHistogram a, b;
    EXPECT_EQ(a.FindBestBinPos(grey), b.FindBestBinPos(colour));
    EXPECT_GT(a.GetBestBinPos(), 80);
    EXPECT_LT(a.GetBestBinPos(), 150);

    // The local search over a rectangle is limited to [low, high].
    CRect r(0, 0, 160, 120);
    CPxHistogram local;
    const int free = local.FindLocalBestBinPos(grey, r, 0, 255);
    EXPECT_EQ(free, a.GetBestBinPos());
    EXPECT_EQ(local.FindLocalBestBinPos(grey, r, 0, 90), 90);
    EXPECT_EQ(local.FindLocalBestBinPos(grey, r, 140, 255), 140);
}

}  // namespace
