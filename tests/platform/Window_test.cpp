// Documents, views and windows: refresh requests reach the application's overrides.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "pxvision/platform/PxThreadSupport.h"
#include "pxvision/platform/PxWindow.h"

namespace {

// Counts refreshes that arrive through the virtual calls. The counters are atomic because one test
// raises them on a started thread and reads them on its own.
class CCountingView : public CView {
public:
    std::atomic<int> updates{0}, invalidates{0}, erases{0};
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObj) override {
        ++updates;
        lastHint = hint;
        CView::OnUpdate(sender, hint, hintObj);  // the base invalidates
    }
    void Invalidate(BOOL erase) override {
        ++invalidates;
        if (erase) ++erases;
    }
    LPARAM lastHint = -1;
};

TEST(DocumentTest, UpdateAllViewsReachesEveryViewButTheSender) {
    CDocument doc;
    // Declared after doc, so the views are destroyed first, while the document they are attached
    // to still exists.
    CCountingView a, b, c;
    doc.AddView(&a);
    doc.AddView(&b);
    doc.AddView(&c);
    EXPECT_EQ(a.GetDocument(), &doc);
    doc.UpdateAllViews(nullptr);
    // Names b as the sender, so this round skips it: a and c end at 2 updates, b at 1.
    doc.UpdateAllViews(&b, 7);
    EXPECT_EQ(a.updates.load(), 2);
    EXPECT_EQ(b.updates.load(), 1);
    EXPECT_EQ(c.updates.load(), 2);
    EXPECT_EQ(a.lastHint, 7);
    EXPECT_EQ(a.invalidates.load(), 2);
    EXPECT_EQ(a.erases.load(), 2) << "the base update invalidates with erase";
}

TEST(DocumentTest, ViewsDetachOnDestructionAndMove) {
    CDocument doc, other;
    CCountingView kept;
    doc.AddView(&kept);
    {
        CCountingView temporary;
        doc.AddView(&temporary);
        EXPECT_EQ(doc.GetViewCount(), 2);
    }
    EXPECT_EQ(doc.GetViewCount(), 1);
    // A view belongs to one document at a time: adding it here takes it out of doc, whose count
    // drops from 1 to 0.
    other.AddView(&kept);
    EXPECT_EQ(doc.GetViewCount(), 0);
    EXPECT_EQ(kept.GetDocument(), &other);
    doc.UpdateAllViews(nullptr);
    EXPECT_EQ(kept.updates.load(), 0);
}

TEST(DocumentTest, UpdatesFromAnotherThreadAreSafe) {
    // The library refreshes views from a monitor thread while the caller's thread works.
    CDocument doc;
    CCountingView v;
    doc.AddView(&v);
    HANDLE t = px::StartThread([&] {
        for (int i = 0; i < 50; ++i) doc.UpdateAllViews(nullptr);
        return DWORD(0);
    });
    // The count is discarded; the loop only makes reads of the view list overlap the updates.
    for (int i = 0; i < 50; ++i) doc.GetViewCount();
    // Must come before the check and the end of scope, since the thread uses doc by reference.
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    EXPECT_EQ(v.updates.load(), 50);
}

TEST(WindowTest, VisibilityAndHandles) {
    CWnd w;
    EXPECT_EQ(w.GetSafeHwnd(), nullptr);
    EXPECT_FALSE(w.DestroyWindow());
    const HWND h = px::CreateWindowHandle();
    EXPECT_NE(h, px::CreateWindowHandle());
    EXPECT_TRUE(w.Attach(h));
    EXPECT_FALSE(w.Attach(h)) << "already attached";
    // ShowWindow returns the earlier visibility, not success: FALSE here, then TRUE when hiding.
    EXPECT_FALSE(w.ShowWindow(SW_SHOW));
    EXPECT_TRUE(w.IsWindowVisible());
    EXPECT_TRUE(w.ShowWindow(SW_HIDE));
    EXPECT_FALSE(w.IsWindowVisible());
    EXPECT_TRUE(w.DestroyWindow());
    EXPECT_EQ(w.GetSafeHwnd(), nullptr);
}

}  // namespace
