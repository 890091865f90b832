/*
 * Keeps a window's handle and visible flag, and links documents and views in both directions. A
 * view's m_pDocument and its entry in m_views change together under the document's lock. A change
 * travels from UpdateAllViews to each view's OnUpdate, whose base version calls Invalidate, where
 * a subclass can react.
 */
#include "pxvision/platform/PxWindow.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CWnd, CObject)
IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CDocument, CObject)

HWND px::CreateWindowHandle() {
    // Numbers, not addresses: a handle names a window and is never dereferenced.
    static std::atomic<uintptr_t> next{0x10000};
    // Gives 0x10000, 0x10010, 0x10020 and so on. Relaxed order is enough because only the
    // uniqueness of the number matters.
    return reinterpret_cast<HWND>(next.fetch_add(0x10, std::memory_order_relaxed));
}

void CWnd::Invalidate(BOOL) {}

void CWnd::InvalidateRect(const tagRECT*, BOOL bErase) {
    Invalidate(bErase);
}

BOOL CWnd::ShowWindow(int nCmdShow) {
    // The exchange stores the new state and fetches the old one in a single step.
    return m_visible.exchange(nCmdShow != SW_HIDE) ? TRUE : FALSE;
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    m_hWnd = nullptr;
    m_visible = false;
    return TRUE;
}

BOOL CWnd::Attach(HWND hwnd) {
    if (!hwnd || m_hWnd) return FALSE;
    m_hWnd = hwnd;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND h = m_hWnd;
    m_hWnd = nullptr;
    return h;
}

CView::~CView() {
    if (m_pDocument) m_pDocument->RemoveView(this);
}

void CView::OnUpdate(CView*, LPARAM, CObject*) {
    Invalidate(TRUE);
}

CDocument::~CDocument() {
    std::lock_guard<std::mutex> guard(m_lock);
    for (CView* v : m_views) v->m_pDocument = nullptr;
    m_views.clear();
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
    std::vector<CView*> views;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The loop runs over this copy, so a view removed by another view's OnUpdate is still
        // called in this round.
        views = m_views;
    }
    // Outside the lock, so that a view may add or remove views from OnUpdate.
    for (CView* v : views) {
        if (v != pSender) v->OnUpdate(pSender, lHint, pHint);
    }
}

void CDocument::AddView(CView* view) {
    if (!view || view->m_pDocument == this) return;
    // Done before taking this document's lock: RemoveView locks the previous document, and so the
    // two locks are never held together.
    if (view->m_pDocument) view->m_pDocument->RemoveView(view);
    std::lock_guard<std::mutex> guard(m_lock);
    m_views.push_back(view);
    view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view) {
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = std::find(m_views.begin(), m_views.end(), view);
    // A view of another document is left alone, with its m_pDocument unchanged.
    if (it == m_views.end()) return;
    m_views.erase(it);
    view->m_pDocument = nullptr;
}

int CDocument::GetViewCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int>(m_views.size());
}
