// CPxPattern: the pattern table, the search thread and the view refresher. The two patterns'
// arithmetic lives in PxPatternKernels.cpp.
//
// Thread rule: the caller's thread starts and waits for the search; the search thread starts,
// wakes and joins the refresher; nothing else starts or joins either thread. Both thread
// objects are only touched by those threads at those points, so their handles are free of
// races; the three row-progress integers are atomics.
#include "pxvision/detect/PxPattern.h"

#include <cstring>
#include <exception>
#include <functional>

#include "pxvision/frame/PxThread.h"
#include "pxvision/image/PxParallel.h"
#include "pxvision/platform/PxWindow.h"

CPxPatternEntry::~CPxPatternEntry() = default;

namespace px {
namespace detail {

// A frame worker thread running a body given by its owner; Nap gives the body the stop
// event as an interruptible sleep.
class PatternThread : public CPxThread {
public:
    explicit PatternThread(std::function<void(PatternThread&)> body) : m_body(std::move(body)) {}
    ~PatternThread() override { StopThread(); }
    // Sleeps up to ms milliseconds; true when the thread was asked to stop.
    bool Nap(DWORD ms) { return CheckStop(ms) != 0; }
    // Waits for the thread without limit (nothing when it never ran).
    void Join() {
        if (GetThreadHandle()) WaitForEndThread(INFINITE);
    }

protected:
    DWORD ThreadProc() override {
        m_body(*this);
        return 0;
    }

private:
    std::function<void(PatternThread&)> m_body;
};

}  // namespace detail
}  // namespace px

namespace {
constexpr DWORD kRefreshMs = 333;
}

CPxPattern::CPxPattern()
    : m_searchThread(
          new px::detail::PatternThread([this](px::detail::PatternThread&) { runSearch(); })),
      m_refreshThread(new px::detail::PatternThread(
          [this](px::detail::PatternThread& self) { runRefresh(self); })) {
    m_patterns.Add(new CPxPatternEntry("pxPattern_Plane5", PATTERN_PLANE5));
    m_patterns.Add(new CPxPatternEntry("pxPattern_Plane8", PATTERN_PLANE8));
}

CPxPattern::~CPxPattern() {
    WaitForEndThread();
    m_refreshThread->StopThread();
    for (int i = 0; i < m_patterns.GetSize(); ++i)
        delete static_cast<CPxPatternEntry*>(m_patterns[i]);
    m_patterns.RemoveAll();
    CleanChImage();
}

void CPxPattern::SetImage(CPxImage& image) {
    WaitForEndThread();
    m_pSrcImage = &image;
    m_Image.Create(image);
}

int CPxPattern::GetPatternNameArray(CStringArray& names) {
    names.RemoveAll();
    for (int i = 0; i < m_patterns.GetSize(); ++i)
        names.Add(static_cast<CPxPatternEntry*>(m_patterns[i])->m_strName);
    return 1;
}

int CPxPattern::PatternSearch(PXT_Pattern pattern) {
    return startSearch(pattern);
}

int CPxPattern::PatternSearch(CString name) {
    for (int i = 0; i < m_patterns.GetSize(); ++i) {
        const CPxPatternEntry* e = static_cast<CPxPatternEntry*>(m_patterns[i]);
        if (e->m_strName.Compare(name) == 0) return startSearch(e->m_nPattern);
    }
    return 0;
}

int CPxPattern::startSearch(int pattern) {
    WaitForEndThread();
    m_nPattern = pattern;
    m_nResult.store(0);
    return m_searchThread->StartThread(nullptr, 0) ? 1 : 0;
}

void CPxPattern::WaitForEndThread() {
    m_searchThread->Join();
}

void CPxPattern::UpdateImage() {
    if (m_pDocument) {
        m_pDocument->UpdateAllViews(nullptr, 0, nullptr);
    } else if (m_pWnd) {
        m_pWnd->Invalidate(TRUE);
    }
}

CPxDWImage* CPxPattern::GetChImage(int channel) {
    if (channel < 0 || channel >= GetChImageCount()) return nullptr;
    return m_chImages[static_cast<size_t>(channel)].get();
}

void CPxPattern::CreateChImage(int count) {
    const int w = m_Image.Width(), h = m_Image.Height();
    const bool reuse = GetChImageCount() == count && count > 0 && m_chImages[0]->Width() == w &&
                       m_chImages[0]->Height() == h;
    if (!reuse) {
        CleanChImage();
        for (int c = 0; c < count; ++c) {
            m_chImages.emplace_back(new CPxDWImage());
            m_chImages.back()->Create(w, h, 0);
        }
    }
    // Zeroed over the worker pool: the images are as large as the copy, four bytes a pixel.
    for (auto& image : m_chImages) {
        CPxDWImage* im = image.get();
        px::ParallelRows(0, h, int64_t(w) * 4, [im](int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                std::memset(im->GetLineData(y), 0, im->GetDataWidthBytes());
        });
    }
}

void CPxPattern::CleanChImage() {
    m_chImages.clear();
}

CPxImage* CPxPattern::fittingDestination(const CRect& rect) {
    CPxImage* dst = m_pDstImage ? m_pDstImage : m_pSrcImage;
    if (!dst || !dst->CheckCreated() || dst->GetChannelCount() != m_Image.GetChannelCount())
        return nullptr;
    if (dst->Width() < rect.right || dst->Height() < rect.bottom) return nullptr;
    const int bytes = dst->GetChannelByte();
    if (bytes != 1 && bytes != 2 && bytes != 4) return nullptr;
    if (dst->GetByteCount() != bytes * dst->GetChannelCount()) return nullptr;
    return dst;
}

void CPxPattern::runSearch() {
    CPxImageInfo& info = m_Image.GetImageInfo();
    m_nResult.store(0);
    if (!m_Image.CheckCreated()) return;
    const int32_t rows = info.GetAOIRect(1).Height();
    info.ResetProgress(rows);
    m_refreshThread->StartThread(nullptr, 0);
    int result = 0;
    try {
        if (m_nPattern == PATTERN_PLANE5) {
            int mask[25];
            for (int i = 0; i < 25; ++i) mask[i] = (i == 0 || i == 4 || i == 20 || i == 24) ? 0 : 1;
            result = PatternSearch(mask, 5, 5, 0, 0);
        } else if (m_nPattern == PATTERN_PLANE8) {
            result = PatternSearch(8);
        }
    } catch (const std::exception&) {
        // Out of memory for the channel images or the block spreads: nothing can reach the
        // caller from this thread but the result.
        result = 0;
    }
    m_nResult.store(result);
    // The completion mark whatever the pattern did (a refused destination returns before its
    // rows), so the refresher's loop ends; then it is woken from its sleep and joined.
    info.SetRowPos(rows);
    m_refreshThread->StopThread();
    UpdateImage();
}

void CPxPattern::runRefresh(px::detail::PatternThread& self) {
    CPxImageInfo& info = m_Image.GetImageInfo();
    while (info.GetRowPos() < info.GetRowTotal() && info.GetStopRequest() == 0) {
        UpdateImage();
        if (self.Nap(kRefreshMs)) break;
    }
    info.SetRowPos(0);
}
