// CPxHoughTransform: binding, tables, conversions, grey rendering, end points and line drawing.
// The voting lives in PxHoughVote.cpp, the line detection in PxHoughDetect.cpp.
#include "pxvision/detect/PxHoughTransform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pxvision/geometry/PxRealTypes.h"
#include "pxvision/image/PxParallel.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A sine or cosine of a table entry this close to 0 is the remainder of the running sum of
// theta at 0 or -pi/2, not a direction: dividing by it gives meaningless coordinates.
constexpr double kNearZero = 1e-9;

// trunc(v 255 / m) for the grey renderings; m = 0 (no votes) gives 0 for v = 0. A cell above
// m (outside the maximum's area of interest) is limited to 255.
BYTE greyOf(DWORD v, DWORD m) {
    if (v == 0) return 0;
    if (m == 0) return 255;
    const uint64_t g = static_cast<uint64_t>(v) * 255u / m;
    return static_cast<BYTE>(std::min<uint64_t>(g, 255));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and binding

CPxHoughTransform::CPxHoughTransform(int thetaCount) : m_nThetaSize(thetaCount) {}

CPxHoughTransform::~CPxHoughTransform() {
    Clean();
}

void CPxHoughTransform::Clean() {
    m_pSin.reset();
    m_pCos.reset();
    m_nTableSize = 0;
    RemoveThetaRhoArray();
}

void CPxHoughTransform::RemoveThetaRhoArray() {
    for (void* p : m_ThetaRhoArray) delete static_cast<CPxThetaRho*>(p);
    m_ThetaRhoArray.RemoveAll();
}

int CPxHoughTransform::SetImage(CPxImage* image, int, CPxBImage*, CRect*) {
    if (!image || !image->CheckCreated() || m_nThetaSize <= 0) return 0;
    const double w = image->Width();
    const double h = image->Height();
    const double d = std::sqrt(h * h + w * w);
    const double bins = std::floor(2 * d + 0.5);
    // One block of at most 2^32 bytes holds the 4-byte counts.
    if (bins * 4.0 * m_nThetaSize + 64 >= 4294967296.0) return 0;

    auto acc = std::make_unique<CPxDWImage>();
    acc->Create(static_cast<int>(bins), m_nThetaSize, 1);
    BindOwnedDst(*image, std::move(acc));

    m_dThetaMax = kPi / 2;
    m_dThetaMin = -kPi / 2;
    m_dRhoMax = d;
    m_dRhoMin = -d;
    m_dThetaScale = m_nThetaSize / (m_dThetaMax - m_dThetaMin);
    m_dThetaStep = (m_dThetaMax - m_dThetaMin) / m_nThetaSize;
    m_dRhoScale = bins / (m_dRhoMax - m_dRhoMin);
    m_dRhoStep = (m_dRhoMax - m_dRhoMin) / bins;
    m_bTransformed = 0;
    m_bDetectLine = 0;
    ComputeSINCOS();
    return 1;
}

// theta_k is accumulated by repeated addition of the step, as the transform has always done;
// the rows near 0 and -pi/2 therefore carry tiny remainders instead of exact zeros.
void CPxHoughTransform::ComputeSINCOS() {
    m_pSin.reset();
    m_pCos.reset();
    m_nTableSize = 0;
    const CPxDWImage* acc = GetAccumulator();
    if (!acc || !acc->CheckCreated()) return;
    const int n = acc->Height();
    m_pSin.reset(new double[static_cast<size_t>(n)]);
    m_pCos.reset(new double[static_cast<size_t>(n)]);
    double theta = m_dThetaMin;
    for (int k = 0; k < n; ++k) {
        m_pSin[k] = std::sin(theta);
        m_pCos[k] = std::cos(theta);
        theta += m_dThetaStep;
    }
    m_nTableSize = n;
}

int CPxHoughTransform::R2X(double r) const {
    return px::RoundToInt(r * m_dRhoScale);
}

int CPxHoughTransform::T2Y(double t) const {
    return px::RoundToInt(t * m_dThetaScale);
}

// ---------------------------------------------------------------------------------------------
// Grey rendering

int CPxHoughTransform::GetGrayRTImage(CPxImage& image) {
    const CPxDWImage* acc = GetAccumulator();
    if (!acc || (!m_bTransformed && !HoughTransform())) return 0;
    const int w = acc->Width();
    image.Create(PXCM_GRAY8, w, acc->Height(), 1);
    const DWORD m = acc->GetMax();
    if (m == 0) return 1;  // no votes: all 0
    px::ParallelRows(0, acc->Height(), w, [&](int k0, int k1) {
        for (int k = k0; k < k1; ++k) {
            const DWORD* in = reinterpret_cast<const DWORD*>(acc->GetLineData(k));
            BYTE* out = image.GetLineData(k);
            for (int r = 0; r < w; ++r) out[r] = greyOf(in[r], m);
        }
    });
    return 1;
}

// ---------------------------------------------------------------------------------------------
// End points

namespace {

struct EdgeBox {
    double xL, xR, yT, yB;  // columns and (upward) Y values of the area's outer pixels
};

// Where the line rho = x c + y s enters and leaves the box; (x0, y0) and (x1, y1) in upward Y.
void clipLine(double rho, double c, double s, const EdgeBox& b, double e[4]) {
    const bool flatSin = std::fabs(s) < kNearZero;
    const bool flatCos = std::fabs(c) < kNearZero;
    if (std::fabs(c) == 1 || flatSin) {
        // Vertical: the ends on the top and bottom rows, limited to the columns.
        const double ys[2] = {b.yT, b.yB};
        for (int i = 0; i < 2; ++i) {
            double x = flatSin ? rho / c : (rho - ys[i] * s) / c;
            double y = ys[i];
            if (x < b.xL || x > b.xR) {
                x = x < b.xL ? b.xL : b.xR;
                if (!flatSin) y = (rho - x * c) / s;
            }
            e[2 * i] = x;
            e[2 * i + 1] = y;
        }
        return;
    }
    // Otherwise: the ends on the left and right columns, limited to the rows.
    const double xs[2] = {b.xL, b.xR};
    for (int i = 0; i < 2; ++i) {
        double x = xs[i];
        double y = flatCos ? rho / s : (rho - x * c) / s;
        if (y > b.yT || y < b.yB) {
            y = y > b.yT ? b.yT : b.yB;
            if (!flatCos) x = (rho - y * s) / c;
        }
        e[2 * i] = x;
        e[2 * i + 1] = y;
    }
}

}  // namespace

void CPxHoughTransform::SetLineInfo() {
    const CPxImage* src = GetSrcImage();
    if (!src || !src->CheckCreated()) return;
    if (!m_pCos) ComputeSINCOS();
    const CRect rect = src->GetImageInfo().GetAOIRect(1);
    const double h = src->Height();
    const EdgeBox box{static_cast<double>(rect.left), static_cast<double>(rect.right - 1),
                      (h - 1) - rect.top, h - rect.bottom};
    for (void* p : m_ThetaRhoArray) {
        CPxThetaRho& set = *static_cast<CPxThetaRho*>(p);
        set.m_PtArray[0].RemoveAll();
        set.m_PtArray[1].RemoveAll();
        if (set.m_nTheta < 0 || set.m_nTheta >= m_nTableSize) continue;
        const double c = m_pCos[set.m_nTheta];
        const double s = m_pSin[set.m_nTheta];
        for (int r : set.m_RhoArray) {
            double e[4];
            clipLine(r * m_dRhoStep - m_dRhoMax, c, s, box, e);
            set.m_PtArray[0].Add(
                CPxPointF(static_cast<float>(e[0]), static_cast<float>((h - 1) - e[1])));
            set.m_PtArray[1].Add(
                CPxPointF(static_cast<float>(e[2]), static_cast<float>((h - 1) - e[3])));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Line drawing

int CPxHoughTransform::IHoughTransform(CPxBImage* dst, CPxDWImage* acc) {
    const CPxImage* src = GetSrcImage();
    if (!dst || !acc || !src || !src->CheckCreated() || !dst->CheckCreated()) return 0;
    if (!m_pCos) ComputeSINCOS();
    if (acc->GetByteCount() != 4 || acc->Height() > m_nTableSize) return 0;
    CRect rect;
    CPxBImage mask;
    src->GetImageInfo().GetAOIInfo(rect, mask);
    rect.right = std::min<LONG>(rect.right, dst->Width());
    rect.bottom = std::min<LONG>(rect.bottom, dst->Height());
    drawLines(*dst, *acc, rect, mask);
    return 1;
}

void CPxHoughTransform::drawLines(CPxBImage& dst, const CPxDWImage& acc, const CRect& rect,
                                  const CPxBImage& mask) const {
    const int h = dst.Height();
    const DWORD m = acc.GetMax();
    for (int k = 0; k < acc.Height(); ++k) {
        const double c = m_pCos[k];
        const double s = m_pSin[k];
        const DWORD* cells = reinterpret_cast<const DWORD*>(acc.GetLineData(k));
        for (int r = 0; r < acc.Width(); ++r) {
            const DWORD v = cells[r];
            if (v < 128) continue;
            const BYTE g = greyOf(v, m);
            const double rho = r * m_dRhoStep - m_dRhoMax;
            if (std::fabs(c) > 0.5) {
                for (int row = rect.top; row < rect.bottom; ++row) {
                    const double y = (h - 1) - row;
                    const int x = px::TruncToInt((rho - y * s) * (1 / c));
                    if (x >= rect.left && x < rect.right && mask.GetAt(x, row)) {
                        dst.SetAt(x, row, g);
                    }
                }
            } else {
                for (int x = rect.left; x < rect.right; ++x) {
                    const int y = px::TruncToInt((rho - x * c) * (1 / s));
                    const int64_t row = static_cast<int64_t>(h - 1) - y;
                    if (row >= rect.top && row < rect.bottom &&
                        mask.GetAt(x, static_cast<int>(row))) {
                        dst.SetAt(x, static_cast<int>(row), g);
                    }
                }
            }
        }
    }
}

int CPxHoughTransform::GetLineImage(CPxImage& image) {
    if (!m_bDetectLine && !DetectLine()) return 0;
    image = m_LineImage;
    return 1;
}
