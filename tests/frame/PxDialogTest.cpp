// The headless dialog and its controls, on the calling thread.
#include <gtest/gtest.h>

#include "pxvision/platform/PxDialog.h"

namespace {

class CountingDialog : public CDialog {
public:
    int cancels = 0;
    int changes = 0;
    CProgressCtrl bar;
    CButton cancel;

protected:
    BOOL OnInitDialog() override {
        bar.SubclassDlgItem(100, this);
        cancel.SubclassDlgItem(IDCANCEL, this);
        return TRUE;
    }
    void OnCancel() override {
        ++cancels;
        CDialog::OnCancel();
    }
    void OnStateChanged() override { ++changes; }
};

}  // namespace

TEST(PxDialog, ProgressBarKeepsPositionInsideRange) {
    CProgressCtrl bar;  // works without a dialog
    int lo = -1, hi = -1;
    bar.GetRange(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
    struct Case {
        int lo, hi, pos, expected;
    };
    const Case cases[] = {
        {0, 1000, 500, 500}, {0, 1000, -3, 0}, {0, 1000, 1001, 1000},
        {10, 20, 5, 10},     {20, 10, 25, 20}, {-5, 5, -5, -5},
    };
    for (const Case& c : cases) {
        bar.SetRange32(c.lo, c.hi);
        const int before = bar.GetPos();
        EXPECT_EQ(bar.SetPos(c.pos), before);
        EXPECT_EQ(bar.GetPos(), c.expected) << c.lo << ".." << c.hi << " at " << c.pos;
    }
    // A narrower range pulls the position in.
    bar.SetRange32(0, 1000);
    bar.SetPos(900);
    bar.SetRange32(0, 300);
    EXPECT_EQ(bar.GetPos(), 300);
}

TEST(PxDialog, ProgressBarStepsAndStartsOverPastItsRange) {
    CProgressCtrl bar;
    EXPECT_EQ(bar.GetStep(), 10);
    bar.SetRange32(0, 25);
    EXPECT_EQ(bar.StepIt(), 0);
    EXPECT_EQ(bar.StepIt(), 10);
    EXPECT_EQ(bar.GetPos(), 20);
    EXPECT_EQ(bar.StepIt(), 20);  // 30 would leave the range: back to the start
    EXPECT_EQ(bar.GetPos(), 0);
    EXPECT_EQ(bar.SetStep(-3), 10);
    bar.SetRange32(5, 9);
    EXPECT_EQ(bar.StepIt(), 5);  // 2 lies below the range
    EXPECT_EQ(bar.GetPos(), 5);
    bar.SetStep(4);
    bar.StepIt();
    EXPECT_EQ(bar.GetPos(), 9);  // the upper end itself is inside

    CountingDialog dlg;  // a step is a change the dialog's view hears of
    ASSERT_TRUE(dlg.Create(7, nullptr));
    const int before = dlg.changes;
    dlg.bar.StepIt();
    EXPECT_EQ(dlg.changes, before + 1);
}

TEST(PxDialog, ButtonPressOnTheDialogsThreadRunsAtOnce) {
    CButton loose;
    EXPECT_FALSE(loose.Click());  // not in a dialog

    CountingDialog dlg;
    EXPECT_FALSE(dlg.cancel.Click());  // no window yet
    ASSERT_TRUE(dlg.Create(7, nullptr));
    EXPECT_FALSE(dlg.Create(7, nullptr));
    EXPECT_EQ(dlg.GetDialogThreadId(), GetCurrentThreadId());
    EXPECT_FALSE(dlg.IsWindowVisible());
    EXPECT_TRUE(dlg.bar.IsWindowVisible());
    dlg.ShowWindow(SW_SHOW);
    EXPECT_TRUE(dlg.IsWindowVisible());

    ASSERT_TRUE(dlg.cancel.Click());
    EXPECT_EQ(dlg.cancels, 1);
    EXPECT_EQ(dlg.GetDialogResult(), IDCANCEL);
    EXPECT_FALSE(dlg.IsWindowVisible());  // the standard cancel handling hides it
    EXPECT_FALSE(dlg.OnCommand(1234));    // unknown commands are not handled

    // Every change of the dialog or a control is reported.
    const int before = dlg.changes;
    dlg.bar.SetPos(50);
    dlg.SetWindowText("Busy");
    EXPECT_EQ(dlg.changes, before + 2);
    EXPECT_STREQ(dlg.GetWindowText(), "Busy");

    // A posted command names its dialog; another thread's message is not routed here.
    MSG msg{};
    msg.message = WM_COMMAND;
    msg.wParam = MAKEWPARAM(IDCANCEL, BN_CLICKED);
    msg.lParam = reinterpret_cast<LPARAM>(dlg.GetSafeHwnd());
    EXPECT_TRUE(CDialog::RouteCommand(msg));
    EXPECT_EQ(dlg.cancels, 2);
    msg.lParam = 0;
    EXPECT_FALSE(CDialog::RouteCommand(msg));

    // Once destroyed, the old handle names no dialog.
    const HWND old = dlg.GetSafeHwnd();
    ASSERT_TRUE(dlg.DestroyWindow());
    EXPECT_FALSE(dlg.DestroyWindow());
    EXPECT_FALSE(dlg.cancel.Click());
    msg.lParam = reinterpret_cast<LPARAM>(old);
    EXPECT_FALSE(CDialog::RouteCommand(msg));
    EXPECT_EQ(dlg.cancels, 2);
}
