// Headless dialogs and controls: CDialog, CProgressCtrl, CButton.
//
// There is no window system here. A dialog and its controls keep the state a real window would
// show (caption, visibility, a bar's range and position, a button's text) and let the
// application press a button. Whatever is to be seen is drawn by a replaceable view: a dialog
// calls OnStateChanged after every change of itself or of one of its controls, and the progress
// window turns that into a px::ProgressView::Draw call (the default view draws nothing; the
// command-line tool installs one that draws a bar on the terminal).
//
// Threads. A dialog belongs to the thread that created it. Pressing a button from any other
// thread posts WM_COMMAND (the control id in the low word of wParam, the dialog's handle in
// lParam) to the dialog's thread, whose message handling passes it on with
// CDialog::RouteCommand; on the dialog's own thread the press runs at once. The state getters
// may be called from any thread. A dialog must be destroyed on its own thread or after that
// thread has ended.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "pxvision/platform/PxMessageBox.h"
#include "pxvision/platform/PxString.h"
#include "pxvision/platform/PxThreadSupport.h"
#include "pxvision/platform/PxTypes.h"
#include "pxvision/platform/PxWindow.h"

enum : UINT { WM_COMMAND = 0x0111 };
enum : UINT { BN_CLICKED = 0 };

#ifndef LOWORD
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xFFFF))
#endif
#ifndef HIWORD
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xFFFF))
#endif
#ifndef MAKEWPARAM
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)(((WORD)(l)) | (((DWORD)(WORD)(h)) << 16)))
#endif

class CDialog;

// What a progress window shows, handed to the view after every change.
namespace px {

struct ProgressViewState {
    CString caption;
    BOOL visible;
    int lower;  // the bar's range
    int upper;
    int position;  // the bar's position, inside the range
};

// Draws progress windows. Draw runs on the window's thread, after every change; it must be
// quick and must not call back into the window.
class PX_API ProgressView {
public:
    virtual ~ProgressView();
    virtual void Draw(const ProgressViewState& state) = 0;
};

// Installs the view every progress window draws through (null: draw nothing); returns the
// previous one. px::GetProgressView answers the current one (or null).
PX_API std::shared_ptr<ProgressView> SetProgressView(std::shared_ptr<ProgressView> view);
PX_API std::shared_ptr<ProgressView> GetProgressView();

}  // namespace px

// A modeless dialog. Create makes its window (hidden), records the creating thread and calls
// OnInitDialog; DestroyWindow (or the destructor) ends it.
class PX_API CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)

public:
    CDialog();
    // Remembers the template for Create().
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    // Destroys the window when it still exists.
    ~CDialog() override;

    // Creates the window from the template (hidden); FALSE when it exists already.
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    BOOL Create() { return Create(m_nIDTemplate, m_pParentWnd); }
    // Called once the window exists; the base answers TRUE.
    virtual BOOL OnInitDialog();
    // The standard OK and Cancel handling: EndDialog(IDOK) and EndDialog(IDCANCEL).
    virtual void OnOK();
    virtual void OnCancel();
    // Ends the dialog with a result: the window is hidden (a modeless dialog stays alive).
    void EndDialog(int nResult);
    int GetDialogResult() const { return m_nResult.load(std::memory_order_relaxed); }

    // A command from control nID, on the dialog's thread: IDOK runs OnOK, IDCANCEL OnCancel.
    // TRUE when handled.
    virtual BOOL OnCommand(UINT nID);
    // Delivers a command from control nID: at once on the dialog's own thread, else posted to
    // it. FALSE when the window does not exist or the post failed.
    BOOL PostCommand(UINT nID);
    // Handles a WM_COMMAND posted by PostCommand when the dialog it names lives on the calling
    // thread; TRUE when it did. A thread hosting dialogs calls this from its message handling.
    static BOOL RouteCommand(const MSG& msg);

    BOOL ShowWindow(int nCmdShow) override;
    BOOL DestroyWindow() override;
    void SetWindowText(const char* text);
    CString GetWindowText() const;

    UINT GetTemplateID() const { return m_nIDTemplate; }
    CWnd* GetParent() const { return m_pParentWnd; }
    // The thread that created the window (0 before Create).
    DWORD GetDialogThreadId() const { return m_nThreadId.load(std::memory_order_acquire); }

    // Called after every change of the dialog or one of its controls, on the changing thread.
    // The base does nothing.
    virtual void OnStateChanged();

protected:
    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

private:
    std::atomic<DWORD> m_nThreadId;
    std::atomic<int> m_nResult;
    mutable std::mutex m_textLock;
    CString m_strCaption;
};

// A control bound to a dialog by SubclassDlgItem(id, dialog): it reports its changes to the
// dialog. A control without a dialog works on its own.
class PX_API CDialogItem : public CWnd {
    DECLARE_DYNAMIC(CDialogItem)

public:
    // Binds this control to item nID of the dialog and gives it a window; FALSE when already
    // bound or without a dialog.
    BOOL SubclassDlgItem(UINT nID, CDialog* pParent);
    int GetDlgCtrlID() const { return static_cast<int>(m_nID); }
    CDialog* GetParentDialog() const { return m_pDialog; }
    void SetWindowText(const char* text);
    CString GetWindowText() const;
    BOOL ShowWindow(int nCmdShow) override;

protected:
    void changed();

    CDialog* m_pDialog = nullptr;
    UINT m_nID = 0;

private:
    mutable std::mutex m_textLock;
    CString m_strText;
};

// A progress bar: a 32-bit range and a position kept inside it.
class PX_API CProgressCtrl : public CDialogItem {
    DECLARE_DYNAMIC(CProgressCtrl)

public:
    // Range 0 ... 100, position 0.
    CProgressCtrl() = default;

    void SetRange(short nLower, short nUpper) { SetRange32(nLower, nUpper); }
    // Sets the range; the position is moved into it.
    void SetRange32(int nLower, int nUpper);
    void GetRange(int& nLower, int& nUpper) const;
    // Moves to nPos, limited to the range; returns the previous position.
    int SetPos(int nPos);
    int GetPos() const { return m_nPos.load(std::memory_order_relaxed); }
    // The amount StepIt advances by (10 until set); returns the previous step.
    int SetStep(int nStep);
    int GetStep() const { return m_nStep.load(std::memory_order_relaxed); }
    // Advances the position by the step; a position that would leave the range starts over at
    // the range's lower end, as a bar that has filled begins again. Returns the previous
    // position.
    int StepIt();

private:
    static int clampTo(int v, int lo, int hi);

    mutable std::mutex m_lock;  // keeps range and position consistent with each other
    int m_nLower = 0;
    int m_nUpper = 100;
    std::atomic<int> m_nPos{0};
    std::atomic<int> m_nStep{10};
};

// A push button the application can press.
class PX_API CButton : public CDialogItem {
    DECLARE_DYNAMIC(CButton)

public:
    CButton() = default;
    // Presses the button: its dialog receives the command of the button's id (see
    // CDialog::PostCommand). FALSE when the button is not bound to a dialog or the dialog has no
    // window.
    BOOL Click();
};
