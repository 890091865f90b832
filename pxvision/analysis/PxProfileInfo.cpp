/*
 * Starts each settings object from one fixed set of defaults, which callers then override field by
 * field.
 */
#include "pxvision/analysis/PxProfileInfo.h"

CPxProfileInfo::CPxProfileInfo() {
    LoadDefault();
}

CPxProfileInfo::~CPxProfileInfo() = default;

void CPxProfileInfo::LoadDefault() {
    m_FindType = PXPF_STEP;
    m_nAutoLineWidth = 0;
    m_nLineWidth = 5;
    m_fMinIntervalRatio = 0.3f;
    m_fFindStepDRatio = 0.8f;
}
