// Windows, views and documents as far as the library needs them: something to invalidate and a
// document whose views are refreshed. There is no window system here; an application (or a
// test) derives from these classes and overrides the virtual operations to do its drawing.
//
// The library calls CDocument::UpdateAllViews and CWnd::Invalidate from worker and monitor
// threads as well as from the caller's thread, so overrides must be safe to call from any
// thread. The base versions are.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "pxvision/platform/PxObject.h"
#include "pxvision/platform/PxTypes.h"

enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5 };

// A fresh window handle, unique in the process (never dereferenced).
namespace px {
PX_API HWND CreateWindowHandle();
}  // namespace px

class PX_API CWnd : public CObject {
    DECLARE_DYNAMIC(CWnd)

public:
    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    ~CWnd() override = default;

    // Marks the whole client area for repainting (bErase: erase the background first). The base
    // does nothing: there is nothing to paint.
    virtual void Invalidate(BOOL bErase = TRUE);
    // A part of the client area (null: all of it); the base calls Invalidate.
    virtual void InvalidateRect(const tagRECT* rect, BOOL bErase = TRUE);
    // Shows or hides the window; returns whether it was visible before.
    virtual BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const { return m_visible.load() ? TRUE : FALSE; }
    // Releases the window handle; FALSE when there was none.
    virtual BOOL DestroyWindow();

    // The handle once the window exists (see Attach), else null.
    HWND GetSafeHwnd() const { return m_hWnd; }
    BOOL Attach(HWND hwnd);
    HWND Detach();

    HWND m_hWnd = nullptr;

private:
    std::atomic<bool> m_visible{false};
};

class CDocument;

// A view of a document: UpdateAllViews reaches it through OnUpdate.
class PX_API CView : public CWnd {
    DECLARE_DYNAMIC(CView)

public:
    ~CView() override;
    CDocument* GetDocument() const { return m_pDocument; }
    // The document changed; the base invalidates the whole view.
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);

protected:
    friend class CDocument;
    CDocument* m_pDocument = nullptr;
};

// A document with a list of views (not owned).
class PX_API CDocument : public CObject {
    DECLARE_DYNAMIC(CDocument)

public:
    CDocument() = default;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;
    // Detaches the views that are still attached.
    ~CDocument() override;

    // Calls OnUpdate(pSender, lHint, pHint) on every attached view except pSender.
    virtual void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);
    // Attaches a view (detaching it from its previous document); RemoveView detaches it.
    void AddView(CView* view);
    void RemoveView(CView* view);
    int GetViewCount() const;

private:
    mutable std::mutex m_lock;
    std::vector<CView*> m_views;
};
