// CPxImageHist: an empty class kept for the interface. Construction, destruction and
// assignment do nothing; image histograms are made with CPxHistogram::SetImage.
#pragma once

#include "pxvision/platform/PxTypes.h"

class PX_API CPxImageHist {
public:
    CPxImageHist();
    CPxImageHist(const CPxImageHist& other);
    CPxImageHist& operator=(const CPxImageHist& other);
    ~CPxImageHist();
};
