// CPxImageFilter: construction, the dispatcher with its operation table, thread mode (worker
// and monitor) and the filter-name table. The operations live in their own files
// (PxImageFilterMask.cpp, PxImageFilterKirsch.cpp, PxImageFilterRank.cpp,
// PxImageFilterStat.cpp, PxImageFilterPoint.cpp, ...).
//
// Thread mode. Filter starts a worker that runs the dispatcher. The dispatcher starts the
// monitor, which calls UpdateImage every 333 ms until the monitor event is signalled or S's stop
// request is set. The dispatcher signals that event as soon as the operation returns (whether
// it ran its rows or refused before them), then waits for the monitor before it applies and
// updates, so a worker that has ended never leaves a monitor behind and the monitor never
// touches images the object may free. The monitor only reads S's progress; the operation alone
// writes it.
#include "pxvision/filter/PxImageFilter.h"

#include <cstring>
#include <functional>

#include "pxvision/image/PxRowLoop.h"
#include "pxvision/platform/PxThreadSupport.h"

namespace {

// A record of the filter-name table.
struct FilterName {
    CString name;
    PXT_ImageProcessor value;
};

// The monitor's refresh period.
constexpr DWORD kMonitorPeriodMs = 333;

}  // namespace

CPxImageFilter::CPxImageFilter() : CPxIPBase() {
    OnConstructed();
}

CPxImageFilter::CPxImageFilter(CPxImage& image, int inPlace) : CPxIPBase(image, inPlace) {
    OnConstructed();
}

CPxImageFilter::CPxImageFilter(CPxImage& dst, CPxImage& src) : CPxIPBase(dst, src) {
    OnConstructed();
}

CPxImageFilter::~CPxImageFilter() {
    StopThread();
    Clean();
    cleanNames();
}

void CPxImageFilter::OnConstructed() {
    m_hWorkerThread = nullptr;
    m_hWorkerEvent = nullptr;
    m_hMonitorThread = nullptr;
    m_hMonitorEvent = nullptr;
    m_nOperation = static_cast<PXT_ImageProcessor>(0);
    m_nFirst = 0;
    m_nSecond = 0;
    m_bUseThread = 0;
}

// --- Running an operation ------------------------------------------------------------------

void CPxImageFilter::store(PXT_ImageProcessor op, unsigned int first, LONG second) {
    m_nOperation = op;
    m_nFirst = first;
    m_nSecond = second;
}

int CPxImageFilter::Filter(PXT_ImageProcessor op, unsigned int first, LONG second) {
    // A running worker reads the operation and parameters: wait for it before changing them.
    StopThread();
    store(op, first, second);
    if (m_bUseThread) return startWorker();
    m_nResult.store(RunFilter(), std::memory_order_relaxed);
    return 1;
}

int CPxImageFilter::FilterDirect(PXT_ImageProcessor op, unsigned int first, LONG second) {
    StopThread();
    store(op, first, second);
    m_nResult.store(RunFilter(), std::memory_order_relaxed);
    return 1;
}

int CPxImageFilter::Filter(const char* name, unsigned int first, LONG second) {
    const int value = GetFilter(name);
    if (value == -1) return 0;
    return Filter(static_cast<PXT_ImageProcessor>(value), first, second);
}

int CPxImageFilter::FilterDirect(const char* name, unsigned int first, LONG second) {
    const int value = GetFilter(name);
    if (value == -1) return 0;
    return FilterDirect(static_cast<PXT_ImageProcessor>(value), first, second);
}

int CPxImageFilter::RunFilter() {
    if (!m_pSrcImage || !m_pSrcImage->CheckCreated()) return -1;
    px::BeginRows(m_pSrcImage->GetImageInfo(), m_rectAOI.Height());
    const bool monitored = m_bUseThread != 0;
    if (monitored && !startMonitor()) return -1;
    int result;
    try {
        result = runOperation();
    } catch (...) {
        // Out of memory inside the operation: the monitor still ends before the caller sees it.
        if (monitored) endMonitor();
        throw;
    }
    if (monitored) endMonitor();
    if (result != 0) {
        if (m_bAutoApply) ApplyImage();
        UpdateImage();
    }
    return result;
}

int CPxImageFilter::runOperation() {
    switch (static_cast<int>(m_nOperation)) {
        case PXIP_BRIGHTNESS: return BrightContrast(static_cast<int>(m_nFirst), 1);
        case PXIP_CONTRAST: return BrightContrast(0, static_cast<int>(m_nFirst));
        case PXIP_BRIGHT_CONTRAST: return BrightContrast(static_cast<int>(m_nFirst), m_nSecond);
        case PXIP_MAX: return Max(static_cast<int>(m_nFirst));
        case PXIP_MIN: return Min(static_cast<int>(m_nFirst));
        case PXIP_MEAN: return Mean(static_cast<int>(m_nFirst));
        case PXIP_MEDIAN: return Median(static_cast<int>(m_nFirst));
        case PXIP_VARIANCE_S: return VarianceS(static_cast<int>(m_nFirst));
        case PXIP_VARIANCE: return Variance(static_cast<int>(m_nFirst));
        case PXIP_DIFF: return Diff(static_cast<int>(m_nFirst), m_nSecond);
        case PXIP_DIFF_MAX: return DiffMax(static_cast<int>(m_nFirst), 0);
        case 10150:
        case 10151: return 0;  // known values that run nothing
        case PXIP_KIRSCH: return KirschEdge();
        case PXIP_GAUSS:
        case PXIP_LAPLACE:
        case PXIP_LOG:
        case PXIP_SMOOTH:
        case PXIP_SHARPEN:
        case PXIP_EMBOSS:
        case PXIP_HIGHPASS:
        case PXIP_HIGHPASS_NEG:
        case PXIP_ROBERTS:
        case PXIP_PREWITT:
        case PXIP_SOBEL:
        case PXIP_COMPASS:
        case PXIP_EDGE_MISC:
        case PXIP_MASK_10173: return Mask(m_nOperation);
        default: return 0;
    }
}

// --- Threads -------------------------------------------------------------------------------

namespace {

// Creates a manual-reset event (not signalled) and a thread running body at the priority; on
// failure nothing is left open and the result is 0.
int startThreadWithEvent(HANDLE& event, HANDLE& thread, std::function<void()> body, int priority) {
    event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    if (!event) return 0;
    thread = px::StartThread([fn = std::move(body)]() -> DWORD {
        fn();
        return 0;
    });
    if (!thread) {
        CloseHandle(event);
        event = nullptr;
        return 0;
    }
    SetThreadPriority(thread, priority);
    return 1;
}

}  // namespace

int CPxImageFilter::startWorker() {
    return startThreadWithEvent(
        m_hWorkerEvent, m_hWorkerThread,
        [this] {
            int result = 0;  // an exception has nowhere to go on the worker: the run failed
            try {
                result = RunFilter();
            } catch (...) {
            }
            m_nResult.store(result, std::memory_order_relaxed);
        },
        THREAD_PRIORITY_NORMAL);
}

int CPxImageFilter::startMonitor() {
    return startThreadWithEvent(m_hMonitorEvent, m_hMonitorThread, [this] { monitorLoop(); },
                                THREAD_PRIORITY_IDLE);
}

void CPxImageFilter::monitorLoop() {
    const CPxImageInfo& info = m_pSrcImage->GetImageInfo();
    const HANDLE ended = m_hMonitorEvent;
    while (info.GetStopRequest() == 0 && WaitForSingleObject(ended, 0) == WAIT_TIMEOUT) {
        UpdateImage();
        if (WaitForSingleObject(ended, kMonitorPeriodMs) != WAIT_TIMEOUT) break;
    }
}

void CPxImageFilter::endMonitor() {
    SetEvent(m_hMonitorEvent);
    WaitForSingleObject(m_hMonitorThread, INFINITE);
    CloseHandle(m_hMonitorThread);
    CloseHandle(m_hMonitorEvent);
    m_hMonitorThread = nullptr;
    m_hMonitorEvent = nullptr;
}

void CPxImageFilter::closeHandles() {
    if (m_hWorkerEvent) CloseHandle(m_hWorkerEvent);
    m_hWorkerEvent = nullptr;
    // The worker ends its monitor before it ends; a monitor left here would belong to a
    // dispatcher that never finished, which cannot happen once the worker has been waited for.
    if (m_hMonitorThread) endMonitor();
}

int CPxImageFilter::StopThread() {
    if (m_hWorkerThread) {
        if (m_hWorkerEvent) SetEvent(m_hWorkerEvent);
        WaitForSingleObject(m_hWorkerThread, INFINITE);
        CloseHandle(m_hWorkerThread);
        m_hWorkerThread = nullptr;
    }
    closeHandles();
    return 1;
}

int CPxImageFilter::WaitForEndThread(DWORD milliseconds) {
    if (!m_hWorkerThread) return 1;
    return WaitForSingleObject(m_hWorkerThread, milliseconds) == WAIT_OBJECT_0 ? 1 : 0;
}

// --- Filter names --------------------------------------------------------------------------

int CPxImageFilter::GetFilter(const char* name) const {
    if (!name) return -1;
    for (int i = 0; i < m_FilterNames.GetSize(); ++i) {
        const auto* record = static_cast<const FilterName*>(m_FilterNames.GetAt(i));
        if (std::strcmp(record->name.GetString(), name) == 0) return record->value;
    }
    return -1;
}

int CPxImageFilter::CreateFilterNameArray() {
    cleanNames();
    return m_FilterNames.GetSize();
}

int CPxImageFilter::GetFilterNameArray(CStringArray& names) const {
    names.RemoveAll();
    for (int i = 0; i < m_FilterNames.GetSize(); ++i)
        names.Add(static_cast<const FilterName*>(m_FilterNames.GetAt(i))->name);
    return 1;
}

void CPxImageFilter::cleanNames() {
    for (int i = 0; i < m_FilterNames.GetSize(); ++i)
        delete static_cast<FilterName*>(m_FilterNames.GetAt(i));
    m_FilterNames.RemoveAll();
}
