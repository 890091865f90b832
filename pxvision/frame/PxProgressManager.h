// Progress reporting with cancel: the process-wide progress manager and its stages.
//
// One manager (PXF_GetProgressManager()) shows a "Processing" window with a bar and a Cancel
// button while a long operation runs, and carries the user's cancel back to the operation. The
// window lives on a user-interface thread of its own (CPxProgressThread); the manager talks to
// it only by posting thread messages, so a slow window never blocks the operation.
//
// Progress is a tree of stages (CPxProgressUnit). Every stage maps its own positions onto its
// parent's share of the bar, so a nested operation needs no knowledge of where it sits:
//
//     PXF_GetProgressManager().Initialize(1000);
//     if (!mgr.AddChild(300, rows)) return 0;          // stage 0 ... 300 of the scale 1000
//     for (...) { if (!mgr.StepIt()) return 0; ... }   // 0 once the user pressed Cancel
//     mgr.EndChild();                                  // bar at the stage's end
//     ...
//     mgr.Release();                                   // hides the window, resets the run
//
// Without a run (Initialize not called, or released) AddChild and StepIt answer 1 and nothing is
// shown, so operations behave the same with and without a window.
//
// Threads: the unit tree, the active unit, the range and the position belong to the caller's
// thread. The cancel flag is written by the progress thread (Cancel pressed) and read by the
// caller's thread at its next AddChild or StepIt; it is an atomic word, no lock is taken.
#pragma once

#include <atomic>

#include "pxvision/frame/PxProgressDlg.h"
#include "pxvision/platform/PxArray.h"
#include "pxvision/platform/PxTypes.h"

class CPxProgressManager;
class CWnd;
class CProgressCtrl;
class CButton;

// One stage of a run. Positions are kept twice: on the manager's scale relative to the parent
// (start, end) and in bar positions (real start, real end). A unit owns its children.
class PX_API CPxProgressUnit {
public:
    // Everything zero, no manager, no parent, no children.
    CPxProgressUnit();
    // Deletes the children.
    ~CPxProgressUnit();
    CPxProgressUnit(const CPxProgressUnit&) = delete;
    CPxProgressUnit& operator=(const CPxProgressUnit&) = delete;

    // Sets the owning manager and the enclosing stage (null for the root).
    void Create(CPxProgressManager* pManager, CPxProgressUnit* pParent);
    // Stores the stage's start and end on the manager's scale and maps them to bar positions:
    // with a parent, real = trunc(P * (value / R) + parent real start), P the parent's real
    // range and R the manager's progress range, in double precision in that order; without a
    // parent the values are the bar positions themselves. A manager range of 0 maps both ends
    // to the parent's real start.
    void SetRange(int nStart, int nEnd);
    // Announces n steps: steps done := 0, step size := real range / n (0 when n is 0).
    void SetStepCount(int nSteps);
    // Appends a sub-stage ending at nEnd (on the scale of this stage) with nSteps steps. It starts
    // one past the previous sub-stage's end, or at 0 for the first. The new stage becomes the
    // manager's active unit; returns it.
    CPxProgressUnit* AddChild(int nEnd, int nSteps);
    // One step: dispatches at most one pending message of the calling thread, moves the bar to
    // real start + round(steps done * step size) (halves away from zero). Returns 1.
    int StepIt();
    // Ends this stage: dispatches at most one pending message of the calling thread, moves the
    // bar to the real end and makes the parent the manager's active unit (the root stays
    // active when it is ended itself).
    void EndChild();

    int GetStart() const { return m_nStart; }
    int GetEnd() const { return m_nEnd; }
    int GetRange() const { return m_nEnd - m_nStart; }
    int GetRealStart() const { return m_nRealStart; }
    int GetRealEnd() const { return m_nRealEnd; }
    int GetRealRange() const { return m_nRealEnd - m_nRealStart; }
    int GetStepCount() const { return m_nStepCount; }
    int GetStepsDone() const { return m_nStepsDone; }
    float GetStepSize() const { return m_fStepSize; }
    CPxProgressUnit* GetParent() const { return m_pParent; }
    CPxProgressManager* GetManager() const { return m_pManager; }
    int GetChildCount() const { return m_Children.GetSize(); }
    // The i-th sub-stage; an index outside 0 ... count - 1 raises CInvalidArgException.
    CPxProgressUnit* GetChild(int i) const;

    // Deletes every sub-stage.
    void Destroy() { Clean(); }

protected:
    // Deletes every child (recursively), empties the list, child index := -1.
    void Clean();
    // A new child with this unit's manager and this unit as parent, appended to the list.
    CPxProgressUnit* CreateChild();
    // The last child, or null.
    CPxProgressUnit* GetLastChild() const;

    CPxProgressManager* m_pManager;
    int m_nStart;
    int m_nEnd;
    int m_nRealStart;
    int m_nRealEnd;
    int m_nStepCount;
    float m_fStepSize;
    int m_nStepsDone;
    CPxProgressUnit* m_pParent;
    CPtrArray m_Children;  // owned CPxProgressUnit*
    int m_nChildIndex;     // -1 at construction and after Clean; kept for layout, never read
};

// The process-wide progress manager. Use PXF_GetProgressManager(); the class can also be
// instantiated on its own (tests do), each instance with its own window thread.
class PX_API CPxProgressManager {
public:
    enum : UINT {
        // Thread messages to the progress thread and the callback code of the Cancel button.
        MSG_SHOW = 1125,      // first parameter: non-zero show, 0 hide
        MSG_SETRANGE = 1126,  // first: minimum, second: maximum
        MSG_SETPOS = 1127,    // first: position
        CB_CANCEL = 1225,     // the dialog's Cancel button was pressed
    };

    CPxProgressManager();
    // Deletes the unit tree and ends the progress thread (see the source for why it is ended).
    virtual ~CPxProgressManager();
    CPxProgressManager(const CPxProgressManager&) = delete;
    CPxProgressManager& operator=(const CPxProgressManager&) = delete;

    // Starts the progress thread with OnCBProgressThread as its callback and waits until the
    // thread has created its (hidden) dialog, then records the dialog, its bar and its button.
    // Returns 0 when already created or when the thread could not start, else 1. The three
    // arguments are not used.
    int Create(CWnd* pParent = nullptr, CProgressCtrl* pCtrl = nullptr, CWnd* pButton = nullptr);
    // Starts a run over 0 ... nRange: an active run is first hidden, cleared and its cancel
    // reset; then the root unit spans the range, becomes active, and the window is set to the
    // range, position 0 and shown. Returns the root unit, or null when not created.
    CPxProgressUnit* Initialize(int nRange);
    // Not running: 1 and nothing else. Cancelled: 0. Else a sub-stage of the active unit (which
    // becomes active) and 1.
    int AddChild(int nEnd, int nSteps);
    // Not running: 1. Cancelled: 0. Else one step of the active unit: 1.
    int StepIt();
    // Running and not cancelled: ends the active unit. Else nothing.
    void EndChild();
    // Running: re-announces the active unit's steps.
    void SetStepCount(int nSteps);
    // position := n and the bar is moved there, running or not.
    void SetProgressPosition(int nPos);
    // Ends the run: when running, hides the window, deletes the units below the root and
    // clears running and cancel. Otherwise nothing.
    void Cancel();
    void Release() { Cancel(); }

    // 1 once the user pressed Cancel during the current run.
    int GetCancel() const { return m_bCancel.load(std::memory_order_relaxed); }
    int CheckCreated() const { return m_bCreated; }
    int CheckRunning() const { return m_bRunning; }
    int GetProgressRange() const { return m_nProgressRange; }
    int GetProgressPosition() const { return m_nPosition; }
    // The window's bar, button and the window itself: null until Create has seen the dialog
    // created, so they are never handed out before they exist.
    CProgressCtrl* GetProgressCtrl() const { return m_pProgressCtrl; }
    CButton* GetCancelButton() const { return m_pCancelButton; }
    CPxProgressDlg* GetProgressDlg() const { return m_pProgressDlg; }
    CPxProgressThread* GetProgressThread() { return &m_ProgressThread; }
    // The root unit.
    CPxProgressUnit* GetProgressUnit() { return &m_RootUnit; }
    void SetActiveUnit(CPxProgressUnit* pUnit) { m_pActiveUnit = pUnit; }
    CPxProgressUnit* GetActiveUnit() const { return m_pActiveUnit; }

    // Handles the window's notifications: CB_CANCEL sets the cancel flag. Returns 0 for every
    // code. Runs on the progress thread.
    virtual LRESULT OnMSGProgressThread(UINT nCode, UINT nValue, LPARAM lValue);
    // The callback given to the progress thread: forwards to OnMSGProgressThread of the manager
    // passed as context.
    static LRESULT OnCBProgressThread(void* pContext, UINT nCode, UINT nValue, LPARAM lValue);

protected:
    // Hides the window (when the thread has created it), deletes the units below the root,
    // clears running and cancel.
    void endRun();
    // Posts a thread message to the progress thread; fails silently when it does not exist.
    void post(UINT nMsg, WPARAM wParam, LPARAM lParam);
    // The active unit, or the root when none is set.
    CPxProgressUnit* active() { return m_pActiveUnit ? m_pActiveUnit : &m_RootUnit; }

    CPxProgressThread m_ProgressThread;
    CPxProgressDlg* m_pProgressDlg;
    CProgressCtrl* m_pProgressCtrl;
    CButton* m_pCancelButton;
    int m_nProgressRange;
    int m_nPosition;
    CPxProgressUnit m_RootUnit;
    CPxProgressUnit* m_pActiveUnit;
    int m_bCreated;
    int m_bRunning;
    std::atomic<int32_t> m_bCancel;
};

// The process-wide progress manager (static lifetime).
PX_API CPxProgressManager& PXF_GetProgressManager();
