// Progress manager, stages and the progress window on its own thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "pxvision/frame/PxProgressManager.h"
#include "tests/frame/FrameTestSupport.h"

namespace {

using pxtest::waitFor;

// Records every state the progress window draws.
class RecordingView : public px::ProgressView {
public:
    void Draw(const px::ProgressViewState& s) override {
        std::lock_guard<std::mutex> g(m_lock);
        m_states.push_back(s);
    }
    std::vector<px::ProgressViewState> states() const {
        std::lock_guard<std::mutex> g(m_lock);
        return m_states;
    }
    px::ProgressViewState last() const {
        std::lock_guard<std::mutex> g(m_lock);
        return m_states.empty() ? px::ProgressViewState{} : m_states.back();
    }
    // The distinct bar positions drawn, in order.
    std::vector<int> positions() const {
        std::vector<int> out;
        for (const auto& s : states()) {
            if (out.empty() || out.back() != s.position) out.push_back(s.position);
        }
        return out;
    }

private:
    mutable std::mutex m_lock;
    std::vector<px::ProgressViewState> m_states;
};

// A manager of its own with its window thread running and a view that records the window.
class ProgressFixture : public ::testing::Test {
protected:
    void SetUp() override {
        px::SetProgressView(view);
        ASSERT_EQ(mgr.Create(nullptr, nullptr, nullptr), 1);
    }
    void TearDown() override { px::SetProgressView(nullptr); }

    // Waits until the window shows this position and visibility.
    bool barShows(int pos, BOOL visible = TRUE) {
        return waitFor([&] {
            const px::ProgressViewState s = view->last();
            return s.position == pos && s.visible == visible;
        });
    }

    std::shared_ptr<RecordingView> view = std::make_shared<RecordingView>();
    CPxProgressManager mgr;
};

}  // namespace

TEST(PxProgressManager, CreateOnceInitializeOnlyAfterCreate) {
    CPxProgressManager mgr;
    EXPECT_EQ(mgr.CheckCreated(), 0);
    EXPECT_EQ(mgr.Initialize(1000), nullptr);
    // No window yet: nothing to hand out.
    EXPECT_EQ(mgr.GetProgressCtrl(), nullptr);
    EXPECT_EQ(mgr.GetCancelButton(), nullptr);
    // Without a run, stages are accepted and ignored; the position still moves (posting to a
    // thread that does not exist is silently dropped).
    EXPECT_EQ(mgr.AddChild(300, 1), 1);
    EXPECT_EQ(mgr.StepIt(), 1);
    mgr.EndChild();
    EXPECT_EQ(mgr.GetProgressUnit()->GetChildCount(), 0);
    mgr.SetProgressPosition(42);
    EXPECT_EQ(mgr.GetProgressPosition(), 42);

    ASSERT_EQ(mgr.Create(nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(mgr.CheckCreated(), 1);
    EXPECT_EQ(mgr.Create(nullptr, nullptr, nullptr), 0);
}

TEST_F(ProgressFixture, WindowExistsHiddenOnceCreateReturns) {
    // The references are valid as soon as Create returns: the dialog exists by then.
    CPxProgressDlg* dlg = mgr.GetProgressDlg();
    ASSERT_NE(dlg, nullptr);
    ASSERT_EQ(mgr.GetProgressCtrl(), &dlg->GetProgressCtrl());
    ASSERT_EQ(mgr.GetCancelButton(), &dlg->GetCancelButton());
    EXPECT_NE(dlg->GetSafeHwnd(), nullptr);
    EXPECT_EQ(dlg->GetTemplateID(), 7000u);
    EXPECT_STREQ(dlg->GetWindowText(), "Processing");
    EXPECT_FALSE(dlg->IsWindowVisible());
    EXPECT_EQ(mgr.GetProgressCtrl()->GetDlgCtrlID(), 7000);
    EXPECT_EQ(mgr.GetCancelButton()->GetDlgCtrlID(), 2);
    EXPECT_STREQ(mgr.GetCancelButton()->GetWindowText(), "Cancel");
    int lo = -1, hi = -1;
    mgr.GetProgressCtrl()->GetRange(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 1000);
    EXPECT_TRUE(mgr.GetProgressThread()->IsKindOf(RUNTIME_CLASS(CWinThread)));
    EXPECT_STREQ(dlg->GetRuntimeClass()->m_lpszClassName, "CPxProgressDlg");
    EXPECT_NE(CRuntimeClass::FromName("CPxProgressThread"), nullptr);
}

TEST_F(ProgressFixture, WorkedExampleStagesAndNesting) {
    CPxProgressUnit* root = mgr.Initialize(1000);
    ASSERT_EQ(root, mgr.GetProgressUnit());
    EXPECT_EQ(mgr.GetActiveUnit(), root);
    ASSERT_TRUE(barShows(0, TRUE));
    int lo = -1, hi = -1;
    mgr.GetProgressCtrl()->GetRange(lo, hi);
    EXPECT_EQ(hi, 1000);

    ASSERT_EQ(mgr.AddChild(300, 3), 1);
    CPxProgressUnit* first = mgr.GetActiveUnit();
    ASSERT_EQ(first, root->GetChild(0));
    EXPECT_EQ(first->GetRealStart(), 0);
    EXPECT_EQ(first->GetRealEnd(), 300);
    EXPECT_FLOAT_EQ(first->GetStepSize(), 100.0f);
    for (int expected : {100, 200, 300}) {
        ASSERT_EQ(mgr.StepIt(), 1);
        EXPECT_EQ(mgr.GetProgressPosition(), expected);
    }
    mgr.EndChild();
    EXPECT_EQ(mgr.GetProgressPosition(), 300);
    EXPECT_EQ(mgr.GetActiveUnit(), root);

    ASSERT_EQ(mgr.AddChild(500, 1), 1);
    CPxProgressUnit* second = mgr.GetActiveUnit();
    EXPECT_EQ(second->GetStart(), 301);
    EXPECT_EQ(second->GetRealStart(), 301);
    EXPECT_EQ(second->GetRealEnd(), 500);

    // 199 * (500 / 1000) + 301 = 400.5, truncated.
    ASSERT_EQ(mgr.AddChild(500, 1), 1);
    CPxProgressUnit* nested = mgr.GetActiveUnit();
    EXPECT_EQ(nested->GetParent(), second);
    EXPECT_EQ(nested->GetStart(), 0);
    EXPECT_EQ(nested->GetRealStart(), 301);
    EXPECT_EQ(nested->GetRealEnd(), 400);
    mgr.EndChild();
    EXPECT_EQ(mgr.GetProgressPosition(), 400);
    EXPECT_EQ(mgr.GetActiveUnit(), second);
    mgr.EndChild();
    EXPECT_EQ(mgr.GetProgressPosition(), 500);

    // The window saw every position, in order.
    ASSERT_TRUE(barShows(500));
    const std::vector<int> drawn = view->positions();
    const std::vector<int> expected = {0, 100, 200, 300, 400, 500};
    EXPECT_EQ(drawn, expected);

    mgr.Release();
    EXPECT_TRUE(barShows(500, FALSE));
    EXPECT_EQ(root->GetChildCount(), 0);
}

TEST_F(ProgressFixture, SiblingStagesAndRangeMapping) {
    struct Case {
        int range;       // Initialize
        int end1, end2;  // two sibling stages
        int real1[2], real2[2];
    };
    const Case cases[] = {
        {1000, 300, 700, {0, 300}, {301, 700}},
        // On a scale of 2000 the stage ends are half-way on the bar: 0.15 * 2000 etc.
        {2000, 300, 700, {0, 300}, {301, 700}},
    };
    for (const Case& c : cases) {
        CPxProgressUnit* root = mgr.Initialize(c.range);
        ASSERT_EQ(mgr.AddChild(c.end1, 1), 1);
        CPxProgressUnit* a = mgr.GetActiveUnit();
        mgr.EndChild();
        ASSERT_EQ(mgr.AddChild(c.end2, 1), 1);
        CPxProgressUnit* b = mgr.GetActiveUnit();
        mgr.EndChild();
        EXPECT_EQ(root->GetChildCount(), 2);
        EXPECT_EQ(a->GetRealStart(), c.real1[0]);
        EXPECT_EQ(a->GetRealEnd(), c.real1[1]);
        EXPECT_EQ(b->GetStart(), c.end1 + 1);
        EXPECT_EQ(b->GetRealStart(), c.real2[0]);
        EXPECT_EQ(b->GetRealEnd(), c.real2[1]);
    }
    // Nested on a scale of 3 the quotient comes first: 300 * (1 / 3) = 100 exactly.
    mgr.Initialize(3);
    CPxProgressUnit* root = mgr.GetProgressUnit();
    root->SetRange(0, 300);  // the root's positions are its range itself
    ASSERT_EQ(mgr.AddChild(1, 1), 1);
    EXPECT_EQ(mgr.GetActiveUnit()->GetRealEnd(), 100);
    EXPECT_THROW(root->GetChild(1), CInvalidArgException);
    EXPECT_THROW(root->GetChild(-1), CInvalidArgException);
    mgr.Release();
}

TEST_F(ProgressFixture, StepRoundsHalvesAwayFromZero) {
    struct Case {
        int precedingEnd;  // a sibling ended before, or -1
        int end, steps;
        std::vector<int> positions;  // after each StepIt
    };
    const Case cases[] = {
        {-1, 5, 2, {3, 5}},  // +2.5 -> 3
        {-1, 3, 2, {2, 3}},  // +1.5 -> 2
        {-1, 1000, 3, {333, 667, 1000}},
        {300, 296, 2, {298, 296}},  // real 301 ... 296: -2.5 -> -3
        {300, 298, 2, {299, 298}},  // real 301 ... 298: -1.5 -> -2
    };
    for (const Case& c : cases) {
        mgr.Initialize(1000);
        if (c.precedingEnd >= 0) {
            mgr.AddChild(c.precedingEnd, 1);
            mgr.EndChild();
        }
        ASSERT_EQ(mgr.AddChild(c.end, c.steps), 1);
        for (int expected : c.positions) {
            ASSERT_EQ(mgr.StepIt(), 1);
            EXPECT_EQ(mgr.GetProgressPosition(), expected) << "stage end " << c.end;
        }
    }
    // The manager's SetStepCount re-announces the active stage.
    mgr.Initialize(1000);
    mgr.AddChild(10, 1);
    mgr.SetStepCount(4);
    EXPECT_FLOAT_EQ(mgr.GetActiveUnit()->GetStepSize(), 2.5f);
    mgr.StepIt();
    EXPECT_EQ(mgr.GetProgressPosition(), 3);
    mgr.Release();
}

TEST_F(ProgressFixture, StagesWithoutRunAreIgnored) {
    const int drawnBefore = static_cast<int>(view->states().size());
    EXPECT_EQ(mgr.AddChild(300, 1), 1);
    EXPECT_EQ(mgr.StepIt(), 1);
    mgr.EndChild();
    mgr.SetStepCount(5);
    mgr.Cancel();
    EXPECT_EQ(mgr.GetProgressUnit()->GetChildCount(), 0);
    EXPECT_EQ(mgr.GetProgressPosition(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(static_cast<int>(view->states().size()), drawnBefore);  // nothing was posted

    // After a released run the same holds.
    mgr.Initialize(1000);
    mgr.AddChild(300, 1);
    mgr.Release();
    EXPECT_EQ(mgr.CheckRunning(), 0);
    EXPECT_EQ(mgr.AddChild(300, 1), 1);
    EXPECT_EQ(mgr.GetProgressUnit()->GetChildCount(), 0);
}

TEST_F(ProgressFixture, CancelPressedStopsStagesUntilRelease) {
    mgr.Initialize(1000);
    ASSERT_EQ(mgr.AddChild(300, 10), 1);
    CPxProgressUnit* stage = mgr.GetActiveUnit();
    ASSERT_TRUE(barShows(0, TRUE));

    ASSERT_TRUE(mgr.GetCancelButton()->Click());
    ASSERT_TRUE(waitFor([&] { return mgr.GetCancel() == 1; }));
    // The standard cancel handling hides the window.
    EXPECT_TRUE(barShows(0, FALSE));
    EXPECT_EQ(mgr.GetProgressDlg()->GetDialogResult(), IDCANCEL);

    EXPECT_EQ(mgr.AddChild(100, 1), 0);
    EXPECT_EQ(mgr.StepIt(), 0);
    mgr.EndChild();
    EXPECT_EQ(mgr.GetActiveUnit(), stage);
    EXPECT_EQ(stage->GetChildCount(), 0);
    EXPECT_EQ(mgr.GetProgressPosition(), 0);

    mgr.Release();
    EXPECT_EQ(mgr.GetCancel(), 0);
    EXPECT_EQ(mgr.CheckRunning(), 0);
    EXPECT_EQ(mgr.GetProgressUnit()->GetChildCount(), 0);
    EXPECT_EQ(mgr.AddChild(300, 1), 1);
}

TEST_F(ProgressFixture, InitializeDuringRunStartsFreshTree) {
    mgr.Initialize(1000);
    mgr.AddChild(300, 3);
    mgr.StepIt();
    mgr.AddChild(500, 1);
    mgr.GetCancelButton()->Click();
    ASSERT_TRUE(waitFor([&] { return mgr.GetCancel() == 1; }));

    CPxProgressUnit* root = mgr.Initialize(1000);
    EXPECT_EQ(mgr.GetCancel(), 0);
    EXPECT_EQ(root->GetChildCount(), 0);
    EXPECT_EQ(mgr.GetActiveUnit(), root);
    EXPECT_EQ(mgr.GetProgressPosition(), 0);
    EXPECT_EQ(mgr.AddChild(300, 1), 1);
    EXPECT_EQ(root->GetChildCount(), 1);
    // Hidden by the cancel, shown again by the new run.
    EXPECT_TRUE(barShows(0, TRUE));
    mgr.Release();
}

TEST_F(ProgressFixture, CancelFromAnotherThreadReachesRunningStepIt) {
    mgr.Initialize(1000);
    ASSERT_EQ(mgr.AddChild(1000, 1000000), 1);
    std::atomic<int> steps{0};
    std::thread user([&] {
        // The user presses Cancel once the operation is well under way.
        waitFor([&] { return steps.load() >= 50; });
        mgr.GetCancelButton()->Click();
    });
    int result = 1;
    int n = 0;
    for (; n < 1000000; ++n) {
        if (!mgr.StepIt()) {
            result = 0;
            break;
        }
        steps.store(n + 1);
        if (n % 64 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    user.join();
    EXPECT_EQ(result, 0);
    EXPECT_GE(n, 50);
    EXPECT_LT(n, 1000000);
    EXPECT_EQ(mgr.GetCancel(), 1);
    mgr.Release();
    EXPECT_EQ(mgr.GetCancel(), 0);
}

TEST_F(ProgressFixture, CallbackCodesOtherThanCancelAreIgnored) {
    CPxProgressThread* t = mgr.GetProgressThread();
    EXPECT_EQ(t->CallCB(1224, 0, 0), 0);
    EXPECT_EQ(mgr.GetCancel(), 0);
    EXPECT_EQ(CPxProgressManager::OnCBProgressThread(&mgr, 1225, 0, 0), 0);
    EXPECT_EQ(mgr.GetCancel(), 1);
    EXPECT_EQ(CPxProgressManager::OnCBProgressThread(nullptr, 1225, 0, 0), 0);
    CPxProgressThread idle;
    EXPECT_EQ(idle.CallCB(1225, 0, 0), 0);  // no callback
    EXPECT_FALSE(idle.WaitForDialog(0));    // never started
}

TEST_F(ProgressFixture, DegenerateStagesStayDefined) {
    // A stage announced with 0 steps does not move on StepIt.
    mgr.Initialize(1000);
    mgr.AddChild(300, 0);
    EXPECT_EQ(mgr.StepIt(), 1);
    EXPECT_EQ(mgr.GetProgressPosition(), 0);
    mgr.EndChild();
    // One EndChild too many keeps the root active, so the run can go on.
    mgr.EndChild();
    EXPECT_EQ(mgr.GetActiveUnit(), mgr.GetProgressUnit());
    EXPECT_EQ(mgr.AddChild(500, 1), 1);
    EXPECT_EQ(mgr.GetActiveUnit()->GetRealStart(), 301);
    // A null active unit means the root.
    mgr.SetActiveUnit(nullptr);
    EXPECT_EQ(mgr.AddChild(700, 1), 1);
    EXPECT_EQ(mgr.GetProgressUnit()->GetChildCount(), 3);
    // A scale of 0 maps every stage onto its parent's start.
    mgr.Initialize(0);
    mgr.AddChild(300, 2);
    EXPECT_EQ(mgr.GetActiveUnit()->GetRealStart(), 0);
    EXPECT_EQ(mgr.GetActiveUnit()->GetRealEnd(), 0);
    EXPECT_EQ(mgr.StepIt(), 1);
    // Absurd step counts saturate instead of overflowing.
    mgr.Initialize(2147483647);
    mgr.AddChild(2147483647, 1);
    mgr.StepIt();
    EXPECT_EQ(mgr.GetProgressPosition(), 2147483647);
    mgr.Release();
}

TEST(PxProgressManager, ProcessWideManagerIsOne) {
    EXPECT_EQ(&PXF_GetProgressManager(), &PXF_GetProgressManager());
    CPxProgressManager& m = PXF_GetProgressManager();
    EXPECT_EQ(m.AddChild(300, 1), 1);  // no run: operations work unchanged without a window
}

TEST_F(ProgressFixture, StepAndEndChildDispatchOnePendingMessageEach) {
    std::vector<UINT> handled;
    px::SetThreadMessageHandler([&](const MSG& m) -> LRESULT {
        handled.push_back(m.message);
        return 0;
    });
    for (UINT m = WM_USER + 1; m <= WM_USER + 4; ++m) {
        ASSERT_TRUE(PostThreadMessage(GetCurrentThreadId(), m, 0, 0));
    }
    mgr.Initialize(1000);
    mgr.AddChild(300, 2);
    EXPECT_TRUE(handled.empty());  // AddChild does not dispatch
    mgr.StepIt();
    EXPECT_EQ(handled, (std::vector<UINT>{WM_USER + 1}));
    mgr.StepIt();
    mgr.EndChild();
    EXPECT_EQ(handled, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3}));
    // Without a run nothing is dispatched.
    mgr.Release();
    mgr.StepIt();
    EXPECT_EQ(handled.size(), 3u);
    // The fourth message is still pending; take it out so that no later test on this thread
    // dispatches it.
    MSG left{};
    EXPECT_TRUE(PeekMessage(&left, nullptr, WM_USER + 1, WM_USER + 4, PM_REMOVE));
    EXPECT_EQ(left.message, WM_USER + 4);
    EXPECT_FALSE(PeekMessage(&left, nullptr, WM_USER + 1, WM_USER + 4, PM_REMOVE));
    px::SetThreadMessageHandler(nullptr);
}
