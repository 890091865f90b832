#include "pxvision/platform/PxDialog.h"

#include <unordered_map>

IMPLEMENT_DYNAMIC(CDialog, CWnd)
IMPLEMENT_DYNAMIC(CDialogItem, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CDialogItem)
IMPLEMENT_DYNAMIC(CButton, CDialogItem)

namespace {

struct ViewSlot {
    std::mutex lock;
    std::shared_ptr<px::ProgressView> view;
};
// Never destroyed: a window thread may still draw while static objects are torn down.
ViewSlot& viewSlot() {
    static ViewSlot* slot = new ViewSlot;
    return *slot;
}

// The dialogs that have a window, by handle, so that a posted command finds its dialog.
struct DialogTable {
    std::mutex lock;
    // Plain pointers: the destructor destroys a window that still exists, which removes the entry,
    // so none outlives its dialog.
    std::unordered_map<HWND, CDialog*> byHandle;
};
DialogTable& dialogTable() {
    static DialogTable* table = new DialogTable;  // never destroyed, as above
    return *table;
}

}  // namespace

px::ProgressView::~ProgressView() = default;

std::shared_ptr<px::ProgressView> px::SetProgressView(std::shared_ptr<px::ProgressView> view) {
    ViewSlot& slot = viewSlot();
    std::lock_guard<std::mutex> guard(slot.lock);
    std::swap(slot.view, view);
    return view;
}

std::shared_ptr<px::ProgressView> px::GetProgressView() {
    ViewSlot& slot = viewSlot();
    std::lock_guard<std::mutex> guard(slot.lock);
    return slot.view;
}

// ---- CDialog --------------------------------------------------------------------------------

CDialog::CDialog() : CDialog(0, nullptr) {}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd), m_nThreadId(0), m_nResult(0) {}

// The OnStateChanged call made from here reaches the base version, so a derived class sees no last
// change unless it destroys the window in its own destructor.
CDialog::~CDialog() {
    // Only this class's part: an override of DestroyWindow is gone by now.
    if (m_hWnd) CDialog::DestroyWindow();
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    if (m_hWnd) return FALSE;
    m_nIDTemplate = nIDTemplate;
    m_pParentWnd = pParentWnd;
    m_nResult.store(0, std::memory_order_relaxed);
    HWND h = px::CreateWindowHandle();
    Attach(h);
    m_nThreadId.store(GetCurrentThreadId(), std::memory_order_release);
    {
        DialogTable& t = dialogTable();
        std::lock_guard<std::mutex> guard(t.lock);
        t.byHandle[h] = this;
    }
    OnInitDialog();
    OnStateChanged();
    return TRUE;
}

BOOL CDialog::OnInitDialog() {
    return TRUE;
}

void CDialog::OnOK() {
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::EndDialog(int nResult) {
    // Stored before hiding, because ShowWindow calls OnStateChanged and an override may ask for
    // the result.
    m_nResult.store(nResult, std::memory_order_relaxed);
    ShowWindow(SW_HIDE);
}

BOOL CDialog::OnCommand(UINT nID) {
    switch (nID) {
        case IDOK:
            OnOK();
            return TRUE;
        case IDCANCEL:
            OnCancel();
            return TRUE;
        default:
            return FALSE;
    }
}

BOOL CDialog::PostCommand(UINT nID) {
    HWND h = GetSafeHwnd();
    if (!h) return FALSE;
    const DWORD owner = GetDialogThreadId();
    if (owner == GetCurrentThreadId()) {
        // TRUE from here means delivered; whether OnCommand handled the id is not reported.
        OnCommand(nID);
        return TRUE;
    }
    // The handle is sent, so a dialog destroyed before the message arrives is simply not found.
    // Only the low 16 bits of nID travel: 1001 arrives as 1001, but 0x10001 would arrive as 1.
    return ::PostThreadMessage(owner, WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED),
                               reinterpret_cast<LPARAM>(h));
}

BOOL CDialog::RouteCommand(const MSG& msg) {
    if (msg.message != WM_COMMAND) return FALSE;
    CDialog* dialog = nullptr;
    {
        DialogTable& t = dialogTable();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.byHandle.find(reinterpret_cast<HWND>(msg.lParam));
        if (it != t.byHandle.end()) dialog = it->second;
    }
    // A dialog is only destroyed on its own thread, so one found here that belongs to the
    // calling thread stays alive while its command runs.
    if (!dialog || dialog->GetDialogThreadId() != GetCurrentThreadId()) return FALSE;
    // Runs with the table unlocked, since the command may destroy the dialog and DestroyWindow
    // takes the same non-recursive lock.
    dialog->OnCommand(LOWORD(msg.wParam));
    return TRUE;
}

BOOL CDialog::ShowWindow(int nCmdShow) {
    const BOOL was = CWnd::ShowWindow(nCmdShow);
    OnStateChanged();
    return was;
}

BOOL CDialog::DestroyWindow() {
    HWND h = GetSafeHwnd();
    if (!h) return FALSE;
    {
        DialogTable& t = dialogTable();
        std::lock_guard<std::mutex> guard(t.lock);
        // Removed before the window goes, so that a command still in the queue no longer finds
        // this dialog.
        t.byHandle.erase(h);
    }
    CWnd::DestroyWindow();
    m_nThreadId.store(0, std::memory_order_release);
    OnStateChanged();
    return TRUE;
}

void CDialog::SetWindowText(const char* text) {
    {
        std::lock_guard<std::mutex> guard(m_textLock);
        m_strCaption = text ? text : "";
    }
    // Called outside the lock: an override that calls GetWindowText would otherwise lock the same
    // mutex twice.
    OnStateChanged();
}

CString CDialog::GetWindowText() const {
    std::lock_guard<std::mutex> guard(m_textLock);
    return m_strCaption;
}

void CDialog::OnStateChanged() {}

// ---- controls -------------------------------------------------------------------------------

BOOL CDialogItem::SubclassDlgItem(UINT nID, CDialog* pParent) {
    if (!pParent || m_pDialog) return FALSE;
    m_pDialog = pParent;
    m_nID = nID;
    if (!m_hWnd) Attach(px::CreateWindowHandle());
    CWnd::ShowWindow(SW_SHOW);  // a control is visible inside its dialog
    return TRUE;
}

void CDialogItem::changed() {
    if (m_pDialog) m_pDialog->OnStateChanged();
}

void CDialogItem::SetWindowText(const char* text) {
    {
        std::lock_guard<std::mutex> guard(m_textLock);
        m_strText = text ? text : "";
    }
    changed();
}

CString CDialogItem::GetWindowText() const {
    std::lock_guard<std::mutex> guard(m_textLock);
    return m_strText;
}

BOOL CDialogItem::ShowWindow(int nCmdShow) {
    const BOOL was = CWnd::ShowWindow(nCmdShow);
    changed();
    return was;
}

int CProgressCtrl::clampTo(int v, int lo, int hi) {
    // A reversed range is a bar that fills from the other end: limit to the same interval.
    const int a = lo < hi ? lo : hi;
    // With lo 100, hi 0 and v 130, a is 0 and b is 100, so the result is 100.
    const int b = lo < hi ? hi : lo;
    return v < a ? a : (v > b ? b : v);
}

void CProgressCtrl::SetRange32(int nLower, int nUpper) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_nLower = nLower;
        m_nUpper = nUpper;
        // A position of 80 becomes 50 when the range shrinks to 0 ... 50. GetPos reads without the
        // lock, hence the atomic.
        m_nPos.store(clampTo(m_nPos.load(std::memory_order_relaxed), nLower, nUpper),
                     std::memory_order_relaxed);
    }
    changed();
}

void CProgressCtrl::GetRange(int& nLower, int& nUpper) const {
    std::lock_guard<std::mutex> guard(m_lock);
    nLower = m_nLower;
    nUpper = m_nUpper;
}

int CProgressCtrl::SetPos(int nPos) {
    int previous;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The previous value is the limited one: in 0 ... 100, SetPos(150) stores 100 and the next
        // call returns 100.
        previous = m_nPos.exchange(clampTo(nPos, m_nLower, m_nUpper), std::memory_order_relaxed);
    }
    changed();
    return previous;
}

int CProgressCtrl::SetStep(int nStep) {
    return m_nStep.exchange(nStep, std::memory_order_relaxed);
}

int CProgressCtrl::StepIt() {
    int previous;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        previous = m_nPos.load(std::memory_order_relaxed);
        const long long next = static_cast<long long>(previous) + m_nStep.load(std::memory_order_relaxed);
        const int lo = m_nLower < m_nUpper ? m_nLower : m_nUpper;
        const int hi = m_nLower < m_nUpper ? m_nUpper : m_nLower;
        const int pos = (next < lo || next > hi) ? m_nLower : static_cast<int>(next);
        m_nPos.store(pos, std::memory_order_relaxed);
    }
    changed();
    return previous;
}

// TRUE means the command was run or posted; on another thread it may still be waiting.
BOOL CButton::Click() {
    return m_pDialog ? m_pDialog->PostCommand(m_nID) : FALSE;
}
