// CPxHoughTransform: straight lines of an 8-bit image by the Hough transform, with end points
// clipped to the image's area of interest.
//
// Lines are in normal form x cos(theta) + y sin(theta) = rho with the y axis pointing up: the
// pixel in row `row` (counted from the top) has y = (H - 1) - row, and votes with x one more than
// its column index. theta covers [-pi/2, pi/2) in N rows of the accumulator, rho covers
// [-D, D] in B columns, D being the source's diagonal and B = round(2 D).
//
// Accumulator: a CPxDWImage (model 500) of B x N 32-bit counts owned by this operator as the
// processing base's destination; row k is theta_k = -pi/2 + k (pi / N) accumulated by repeated
// addition, column r is rho = r (2D / B) - D. Every pixel of the source's area of interest with
// a value v > 0 adds v to one cell of every row its sinusoid crosses: votes are weighted.
//
// Detection: the rows whose cells pass a fraction of the maximum feed a circular profile over
// theta; its smoothed peaks are the line directions, strongest first. Along each direction the
// cells passing a fraction of the row maximum feed a profile over rho whose smoothed peaks are
// the lines, in ascending rho. Each direction becomes a CPxThetaRho holding its lines and their
// end points, the line where it enters and leaves the area of interest.
//
// Threads: the voting splits the theta rows over the worker pool (each row is written by one
// worker; integer sums make the counts the same with any thread count). Everything else runs on
// the calling thread. One thread drives an object at a time.
//
// Binding a new image replaces the accumulator and clears the transformed and lines-detected
// flags (the new accumulator holds no votes yet); the line sets and the line image stay until
// the next detection replaces them. Copying is not offered (tables and line sets are owned).
#pragma once

#include <memory>

#include "pxvision/detect/PxThetaRho.h"
#include "pxvision/frame/PxIPBase.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxTypedImage.h"
#include "pxvision/platform/PxArray.h"
#include "pxvision/platform/PxExport.h"

class PX_API CPxHoughTransform : public CPxIPBase {
public:
    // N theta rows (360: steps of half a degree). Settings at their defaults.
    explicit CPxHoughTransform(int thetaCount = 360);
    CPxHoughTransform(const CPxHoughTransform&) = delete;
    CPxHoughTransform& operator=(const CPxHoughTransform&) = delete;
    ~CPxHoughTransform() override;

    // The base's binding calls stay reachable; they replace the accumulator by an image of
    // their own, after which the transform has no accumulator and refuses (0) until this
    // class's SetImage binds again.
    using CPxIPBase::SetImage;

    // Binds image (not owned) as the source, sets up ranges, steps and scales from its full
    // size and creates a cleared B x N accumulator. The other arguments are ignored: the area
    // of interest always comes from the source's own image info. 0 (nothing changed) for a
    // null or empty image, N <= 0, or an accumulator too large to address; else 1.
    virtual int SetImage(CPxImage* image, int inPlace = 0, CPxBImage* mask = nullptr,
                         CRect* rect = nullptr);

    // N; a new value takes effect at the next SetImage.
    void SetThetaSize(int thetaCount) { m_nThetaSize = thetaCount; }
    int GetThetaSize() const { return m_nThetaSize; }

    // Adds the votes of src's pixels into acc (null: the bound accumulator / the bound source).
    // The area of interest is the bound source's; B and N are the bound accumulator's, so the
    // images passed must have the sizes of those they stand for, and src must be one byte per
    // pixel. Counts add up over calls (wrapping at 2^32). 0 (nothing voted) when nothing is
    // bound or an image does not fit; else 1.
    int HoughTransform(CPxDWImage* acc = nullptr, CPxBImage* src = nullptr);
    // Draws every cell of acc with at least 128 votes as a line of grey trunc(v 255 / M) (M the
    // maximum of acc, clamped to 255) into dst, inside the bound source's area of interest
    // clipped to dst; dst is not cleared first. 0 when either is null, nothing is bound or acc
    // has more rows than the tables; else 1.
    int IHoughTransform(CPxBImage* dst, CPxDWImage* acc);
    // Transforms first if needed; image := model 110, B x N, pixel trunc(v 255 / M) with M the
    // accumulator's maximum over its area of interest (all 0 when there are no votes). 0 when
    // nothing is bound; else 1.
    int GetGrayRTImage(CPxImage& image);
    // Transforms first if needed, then builds the line sets (strongest direction first, lines
    // in ascending rho), their end points and the line image. 0 (nothing changed) when no
    // source is bound; else 1 (no direction found gives no line sets and a blank line image).
    int DetectLine();
    // Stores the theta max count, theta threshold, theta min interval, rho threshold and rho
    // min interval, in this order, then DetectLine().
    int DetectLine(int thetaMaxCount, double thetaThreshold, double thetaMinInterval,
                   double rhoThreshold, double rhoMinInterval);
    // End points of every line of every set: where the line meets the edges of the bound
    // source's area-of-interest rectangle, in image coordinates (x = column, y = row from the
    // top). Lines that are exactly (to within 1e-9 in sine or cosine) vertical or horizontal
    // keep their constant coordinate instead of dividing by the vanishing one.
    void SetLineInfo();
    // DetectLine() unless lines are detected already; image := the line image. 0 when the
    // detection fails; else 1.
    int GetLineImage(CPxImage& image);

    CPtrArray& GetThetaRhoArray() { return m_ThetaRhoArray; }
    // The line set i (null for an index out of range).
    CPxThetaRho* GetThetaRho(int i) const {
        return i >= 0 && i < m_ThetaRhoArray.GetSize()
                   ? static_cast<CPxThetaRho*>(m_ThetaRhoArray[i])
                   : nullptr;
    }
    int CheckTransformed() const { return m_bTransformed; }
    int CheckDetectLine() const { return m_bDetectLine; }
    // The bound accumulator (null when nothing is bound).
    CPxDWImage* GetAccumulator() const { return GetOwnedDWDst(); }

    // Detection settings (see DetectLine).
    int GetDLThetaMaxCount() const { return m_nDLThetaMaxCount; }
    void SetDLThetaMaxCount(int count) { m_nDLThetaMaxCount = count; }
    double GetDLThetaThreshold() const { return m_dDLThetaThreshold; }
    void SetDLThetaThreshold(double fraction) { m_dDLThetaThreshold = fraction; }
    double GetDLThetaMinInterval() const { return m_dDLThetaMinInterval; }
    void SetDLThetaMinInterval(double fraction) { m_dDLThetaMinInterval = fraction; }
    double GetDLRhoThreshold() const { return m_dDLRhoThreshold; }
    void SetDLRhoThreshold(double fraction) { m_dDLRhoThreshold = fraction; }
    double GetDLRhoMinInterval() const { return m_dDLRhoMinInterval; }
    void SetDLRhoMinInterval(double fraction) { m_dDLRhoMinInterval = fraction; }

    // Bin distances and parameter differences (scale only, no offset).
    double X2R(int x) const { return x * m_dRhoStep; }
    double Y2T(int y) const { return y * m_dThetaStep; }
    int R2X(double r) const;
    int T2Y(double t) const;
    // Table entry i, no range check (0.0 before any table exists).
    double COS(int i) const { return m_pCos ? m_pCos[i] : 0.0; }
    double SIN(int i) const { return m_pSin ? m_pSin[i] : 0.0; }

    double GetRhoStep() const { return m_dRhoStep; }
    double GetThetaStep() const { return m_dThetaStep; }
    double GetRhoMax() const { return m_dRhoMax; }

protected:
    // (Re)builds the sine and cosine tables for the bound accumulator's rows.
    void ComputeSINCOS();
    void RemoveThetaRhoArray();
    // Frees the tables and the line sets.
    void Clean();

private:
    int voteInto(CPxDWImage& acc, const CPxImage& src);
    void drawLines(CPxBImage& dst, const CPxDWImage& acc, const CRect& rect,
                   const CPxBImage& mask) const;
    int detectDirections(const CPxDWImage& acc, CPxDWImage& peaks);
    void detectLinesOf(CPxThetaRho& set, const CPxDWImage& acc, CPxDWImage& peaks);

    int m_nThetaSize;
    int m_bTransformed = 0;
    double m_dRhoStep = 0;
    double m_dThetaStep = 0;
    double m_dRhoScale = 0;
    double m_dThetaScale = 0;
    double m_dRhoMax = 0;
    double m_dRhoMin = 0;
    double m_dThetaMax = 0;
    double m_dThetaMin = 0;
    std::unique_ptr<double[]> m_pSin;
    std::unique_ptr<double[]> m_pCos;
    int m_nTableSize = 0;
    CPxBImage m_LineImage;
    CPtrArray m_ThetaRhoArray;
    int m_bDetectLine = 0;
    double m_dDLThetaThreshold = 0.8;
    int m_nDLThetaMaxCount = 2;
    double m_dDLThetaCountFactor = 3.0;
    double m_dDLThetaMinInterval = 0.05;
    double m_dDLRhoThreshold = 0.5;
    double m_dDLRhoMinInterval = 0.01;
};
