/*
 * Copying ignores its argument, as the class has no fields.
 */
#include "pxvision/analysis/PxImageHist.h"

CPxImageHist::CPxImageHist() {}
CPxImageHist::CPxImageHist(const CPxImageHist&) {}
CPxImageHist& CPxImageHist::operator=(const CPxImageHist&) {
    return *this;
}
CPxImageHist::~CPxImageHist() {}
