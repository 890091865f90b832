// Zhang-Suen thinning (T. Y. Zhang and C. Y. Suen, Communications of the ACM 27(3), 1984), see
// PxMorphology.h for the contract.
//
// A pixel's eight neighbours P2 (north), P3 (north-east), ..., P9 (north-west) are read as one
// byte of foreground bits, and whether a foreground pixel is deleted by either sub-pass depends
// on that byte alone: two 256-entry tables hold the rules (2 <= B <= 6 foreground neighbours,
// A = 1 background-to-foreground transition around P2 .. P9, P2, and the sub-pass's two
// products). A sub-pass finds every pixel to delete before it deletes any, as the rules demand,
// by collecting them first. Runs on the calling thread; no progress fields are written.
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pxvision/filter/PxMorphology.h"

namespace {

// Bit k - 2 of a neighbourhood byte is P_k (k = 2 .. 9).
constexpr bool bitOf(unsigned code, int k) {
    return ((code >> (k - 2)) & 1u) != 0;
}

// The deletion rule of sub-pass 1 or 2 for every neighbourhood byte.
constexpr std::array<std::array<bool, 256>, 2> makeRules() {
    std::array<std::array<bool, 256>, 2> rules{};
    for (unsigned code = 0; code < 256; ++code) {
        int b = 0, a = 0;
        for (int k = 2; k <= 9; ++k) {
            b += bitOf(code, k) ? 1 : 0;
            const int next = k == 9 ? 2 : k + 1;
            a += (!bitOf(code, k) && bitOf(code, next)) ? 1 : 0;
        }
        const bool p2 = bitOf(code, 2), p4 = bitOf(code, 4), p6 = bitOf(code, 6),
                   p8 = bitOf(code, 8);
        const bool common = b >= 2 && b <= 6 && a == 1;
        rules[0][code] = common && !(p2 && p4 && p8) && !(p2 && p6 && p8);
        rules[1][code] = common && !(p2 && p4 && p6) && !(p4 && p6 && p8);
    }
    return rules;
}
constexpr std::array<std::array<bool, 256>, 2> kRules = makeRules();

inline unsigned fg(uint8_t v) {
    return v != 0 ? 1u : 0u;
}

// The rectangle the sub-passes visit: the AOI rectangle less the image's one-pixel border
// where it touches it, which is set to 0 first.
CRect frameArea(CPxImage& img, CRect r) {
    const int w = img.Width(), h = img.Height();
    if (r.left == 0) {
        for (int y = 0; y < h; ++y) img.GetLineData(y)[0] = 0;
        r.left = 1;
    }
    if (r.right == w) {
        for (int y = 0; y < h; ++y) img.GetLineData(y)[w - 1] = 0;
        r.right = w - 1;
    }
    if (r.top == 0) {
        std::memset(img.GetLineData(0), 0, size_t(w));
        r.top = 1;
    }
    if (r.bottom == h) {
        std::memset(img.GetLineData(h - 1), 0, size_t(w));
        r.bottom = h - 1;
    }
    return r;
}

// One sub-pass over r: collects the pixels its rule deletes, then deletes them. Returns the
// number deleted.
size_t subPass(CPxImage& img, const CRect& r, const std::array<bool, 256>& rule,
               std::vector<uint8_t*>& marked) {
    marked.clear();
    for (int y = r.top; y < r.bottom; ++y) {
        const uint8_t* up = img.GetLineData(y - 1);
        uint8_t* row = img.GetLineData(y);
        const uint8_t* down = img.GetLineData(y + 1);
        for (int x = r.left; x < r.right; ++x) {
            if (row[x] == 0) continue;
            const unsigned code = fg(up[x]) | fg(up[x + 1]) << 1 | fg(row[x + 1]) << 2 |
                                  fg(down[x + 1]) << 3 | fg(down[x]) << 4 | fg(down[x - 1]) << 5 |
                                  fg(row[x - 1]) << 6 | fg(up[x - 1]) << 7;
            if (rule[code]) marked.push_back(row + x);
        }
    }
    for (uint8_t* p : marked) *p = 0;
    return marked.size();
}

}  // namespace

int CPxIPMorphology::Thining_ZhangSuen() {
    if (!m_pSrcImage || !m_pDstImage || !m_pSrcImage->CheckCreated()) return 0;
    if (m_pSrcImage->GetColorModel() != PXCM_GRAY8) return 0;
    CPxImage& img = *m_pDstImage;
    if (&img != m_pSrcImage) img = *m_pSrcImage;
    // A destination that cannot take an 8-bit copy of the source (a typed image) is refused.
    if (img.GetColorModel() != PXCM_GRAY8 || img.Width() != m_pSrcImage->Width() ||
        img.Height() != m_pSrcImage->Height())
        return 0;
    CRect r = GetAOIRect();
    if (r.IsRectEmpty()) return 1;
    r = frameArea(img, r);
    std::vector<uint8_t*> marked;
    while (r.left < r.right && r.top < r.bottom) {
        if (subPass(img, r, kRules[0], marked) == 0) break;
        subPass(img, r, kRules[1], marked);
    }
    return 1;
}

int CPxIPMorphology::Thining() {
    return Thining_ZhangSuen();
}
