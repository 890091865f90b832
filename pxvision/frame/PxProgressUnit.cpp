// CPxProgressUnit: one stage of a progress run and its mapping onto the bar.
#include <cmath>
#include <limits>

#include "pxvision/frame/PxProgressManager.h"

namespace px::detail {

// Truncates toward zero into the int range. The mapping only leaves that range on absurd
// inputs (huge step counts, ranges near the int limits); clamping keeps the conversion defined
// there instead of undefined.
int TruncToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (v <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(v);
}

}  // namespace px::detail

using px::detail::TruncToInt;

CPxProgressUnit::CPxProgressUnit()
    : m_pManager(nullptr),
      m_nStart(0),
      m_nEnd(0),
      m_nRealStart(0),
      m_nRealEnd(0),
      m_nStepCount(0),
      m_fStepSize(0.0f),
      m_nStepsDone(0),
      m_pParent(nullptr),
      m_nChildIndex(-1) {}

CPxProgressUnit::~CPxProgressUnit() {
    Clean();
}

void CPxProgressUnit::Create(CPxProgressManager* pManager, CPxProgressUnit* pParent) {
    m_pManager = pManager;
    m_pParent = pParent;
}

void CPxProgressUnit::SetRange(int nStart, int nEnd) {
    m_nStart = nStart;
    m_nEnd = nEnd;
    if (!m_pParent) {
        m_nRealStart = nStart;
        m_nRealEnd = nEnd;
        return;
    }
    const double base = m_pParent->m_nRealStart;
    const double parentRange =
        static_cast<double>(m_pParent->m_nRealEnd) - static_cast<double>(m_pParent->m_nRealStart);
    const int scale = m_pManager ? m_pManager->GetProgressRange() : 0;
    if (scale == 0) {
        // No scale to map onto: the stage collapses onto the parent's start.
        m_nRealStart = m_nRealEnd = m_pParent->m_nRealStart;
        return;
    }
    // The quotient first, then the product, then the sum: 199 * (500 / 1000) + 301 = 400.5 -> 400.
    m_nRealStart = TruncToInt(parentRange * (static_cast<double>(nStart) / scale) + base);
    m_nRealEnd = TruncToInt(parentRange * (static_cast<double>(nEnd) / scale) + base);
}

void CPxProgressUnit::SetStepCount(int nSteps) {
    m_nStepCount = nSteps;
    m_nStepsDone = 0;
    // A stage announced with no steps does not move on StepIt (a division by zero would make
    // the position undefined).
    m_fStepSize =
        nSteps != 0 ? static_cast<float>(static_cast<double>(GetRealRange()) / nSteps) : 0.0f;
}

CPxProgressUnit* CPxProgressUnit::CreateChild() {
    auto* child = new CPxProgressUnit;
    child->Create(m_pManager, this);
    m_Children.Add(child);
    return child;
}

CPxProgressUnit* CPxProgressUnit::GetLastChild() const {
    const int n = m_Children.GetSize();
    return n > 0 ? static_cast<CPxProgressUnit*>(m_Children.GetAt(n - 1)) : nullptr;
}

CPxProgressUnit* CPxProgressUnit::GetChild(int i) const {
    return static_cast<CPxProgressUnit*>(m_Children.GetAt(i));
}

CPxProgressUnit* CPxProgressUnit::AddChild(int nEnd, int nSteps) {
    const CPxProgressUnit* last = GetLastChild();
    // One past the previous sibling's end; saturates instead of overflowing at the int limit.
    const int start =
        last ? (last->m_nEnd == std::numeric_limits<int>::max() ? last->m_nEnd : last->m_nEnd + 1)
             : 0;
    CPxProgressUnit* child = CreateChild();
    child->SetRange(start, nEnd);
    child->SetStepCount(nSteps);
    if (m_pManager) m_pManager->SetActiveUnit(child);
    return child;
}

int CPxProgressUnit::StepIt() {
    if (m_nStepsDone < std::numeric_limits<int>::max()) ++m_nStepsDone;
    px::DispatchPendingMessage();
    const float product = static_cast<float>(m_nStepsDone) * m_fStepSize;
    const double rounded =
        product < 0.0f ? static_cast<double>(product) - 0.5 : static_cast<double>(product) + 0.5;
    const int pos = TruncToInt(static_cast<double>(m_nRealStart) + TruncToInt(rounded));
    if (m_pManager) m_pManager->SetProgressPosition(pos);
    return 1;
}

void CPxProgressUnit::EndChild() {
    px::DispatchPendingMessage();
    if (!m_pManager) return;
    m_pManager->SetProgressPosition(m_nRealEnd);
    // An unmatched EndChild on the root keeps the root active, so the next AddChild still has a
    // stage to add to.
    if (m_pParent) m_pManager->SetActiveUnit(m_pParent);
}

void CPxProgressUnit::Clean() {
    for (int i = 0; i < m_Children.GetSize(); ++i) {
        delete static_cast<CPxProgressUnit*>(m_Children.GetAt(i));
    }
    m_Children.RemoveAll();
    m_nChildIndex = -1;
}
