/*
 * Gives a thread object its life on its own thread. CreateThread starts threadMain suspended and
 * records the handle and id. threadMain then runs either the worker function or InitInstance and
 * Run, and last hands the object to Delete. The thread-local t_current is set for just that span,
 * and AfxGetThread reads it. Both AfxBeginThread overloads end in startNewThread, and the
 * px::detail functions let code outside the class reach the private message dispatch.
 */
#include "pxvision/platform/PxWinThreadBase.h"

IMPLEMENT_DYNAMIC(CWinThread, CObject)

namespace {
// One pointer per thread, so it needs no lock. It stays null on threads that did not enter through
// threadMain.
thread_local CWinThread* t_current = nullptr;

// Starts a newly allocated thread object for AfxBeginThread: created suspended so the priority is
// set before it runs, then resumed unless the caller asked for it suspended. The object is
// deleted, and null returned, when no thread could be made.
CWinThread* startNewThread(CWinThread* thread, int priority, UINT stackSize, DWORD createFlags,
                           void* security) {
    if (!thread->CreateThread(createFlags | CREATE_SUSPENDED, stackSize, security)) {
        delete thread;
        return nullptr;
    }
    thread->SetThreadPriority(priority);
    // Once resumed, an auto-deleting thread may end and free the object before this returns. A
    // caller that goes on using the pointer needs CREATE_SUSPENDED, or an object whose
    // m_bAutoDelete is cleared.
    if (!(createFlags & CREATE_SUSPENDED)) thread->ResumeThread();
    return thread;
}
}  // namespace

// The friend named by CWinThread, through which the px::detail functions call the private
// dispatchThreadMessage.
struct CWinThreadAccess {
    static BOOL preTranslate(CWinThread* t, MSG* msg) { return t->PreTranslateMessage(msg); }
    static LRESULT dispatch(CWinThread* t, const MSG& msg) { return t->dispatchThreadMessage(msg); }
};

namespace px::detail {
BOOL WinThreadPreTranslate(CWinThread* thread, MSG* msg) {
    return CWinThreadAccess::preTranslate(thread, msg);
}
LRESULT WinThreadDispatch(CWinThread* thread, const MSG& msg) {
    return CWinThreadAccess::dispatch(thread, msg);
}
CWinThread* CurrentWinThread() {
    return t_current;
}
}  // namespace px::detail

const PxMessageMap* CWinThread::GetThisMessageMap() {
    // Holds just the terminator, as the base handles no messages; the null base pointer below ends
    // the walk in dispatchThreadMessage.
    static const PxMessageMapEntry entries[] = {{0, nullptr}};
    static const PxMessageMap map = {nullptr, entries};
    return &map;
}

const PxMessageMap* CWinThread::GetMessageMap() const {
    return GetThisMessageMap();
}

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID param)
    : m_pfnThreadProc(proc), m_pThreadParams(param) {}

CWinThread::~CWinThread() {
    if (m_hThread) CloseHandle(m_hThread);
}

BOOL CWinThread::CreateThread(DWORD createFlags, UINT, void*) {
    // Nothing here clears m_hThread when the thread ends, so an object starts one thread in its
    // life.
    if (m_hThread) return FALSE;
    DWORD id = 0;
    // Start suspended so that the handle and id are in place before the thread can read them
    // (or, with auto-delete, free the object).
    HANDLE h = px::StartThread([this] { return threadMain(); }, CREATE_SUSPENDED, &id);
    if (!h) return FALSE;
    m_hThread = h;
    m_nThreadID = id;
    // No member is read after this, because the running thread may already have deleted the
    // object.
    if (!(createFlags & CREATE_SUSPENDED)) ::ResumeThread(h);
    return TRUE;
}

DWORD CWinThread::ResumeThread() {
    return ::ResumeThread(m_hThread);
}

BOOL CWinThread::SetThreadPriority(int priority) {
    return ::SetThreadPriority(m_hThread, priority);
}

int CWinThread::GetThreadPriority() {
    return ::GetThreadPriority(m_hThread);
}

BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // An id of 0 means not started. The id is kept after the thread ends, so from then on
    // ::PostThreadMessage gives the answer.
    return m_nThreadID ? ::PostThreadMessage(m_nThreadID, message, wParam, lParam) : FALSE;
}

BOOL CWinThread::InitInstance() {
    return FALSE;
}

int CWinThread::Run() {
    while (GetMessage(&m_msgCur, nullptr, 0, 0)) {
        if (!PreTranslateMessage(&m_msgCur)) DispatchMessage(&m_msgCur);
    }
    return ExitInstance();
}

int CWinThread::ExitInstance() {
    // When InitInstance returned FALSE and no message was read, m_msgCur is still zeroed and the
    // result is 0. After a WM_QUIT with wParam 3 it is 3.
    return m_msgCur.message == WM_QUIT ? static_cast<int>(m_msgCur.wParam) : 0;
}

BOOL CWinThread::PreTranslateMessage(MSG*) {
    return FALSE;
}

void CWinThread::Delete() {
    if (m_bAutoDelete) delete this;
}

LRESULT CWinThread::dispatchThreadMessage(const MSG& msg) {
    for (const PxMessageMap* map = GetMessageMap(); map; map = map->base) {
        // A null handler ends the table, not message number 0. A message that matches no entry in
        // any map is dropped.
        for (const PxMessageMapEntry* e = map->entries; e->handler; ++e) {
            if (e->message == msg.message) {
                (this->*(e->handler))(msg.wParam, msg.lParam);
                return 0;
            }
        }
    }
    return 0;
}

DWORD CWinThread::threadMain() {
    t_current = this;
    int code;
    if (m_pfnThreadProc) {
        code = static_cast<int>(m_pfnThreadProc(m_pThreadParams));
    } else if (InitInstance()) {
        code = Run();
    } else {
        code = ExitInstance();
    }
    // Cleared while the object still exists, so that AfxGetThread cannot return a freed object; a
    // destructor run by Delete already sees null.
    t_current = nullptr;
    Delete();  // may free this object: nothing of it is touched afterwards
    return static_cast<DWORD>(code);
}

CWinThread* AfxBeginThread(CRuntimeClass* threadClass, int priority, UINT stackSize,
                           DWORD createFlags, void* security) {
    // This check is what makes the static_cast to CWinThread below valid.
    if (!threadClass || !threadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread))) return nullptr;
    CObject* obj = threadClass->CreateObject();
    if (!obj) return nullptr;
    return startNewThread(static_cast<CWinThread*>(obj), priority, stackSize, createFlags,
                          security);
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority, UINT stackSize,
                           DWORD createFlags, void* security) {
    if (!proc) return nullptr;
    return startNewThread(new CWinThread(proc, param), priority, stackSize, createFlags, security);
}

CWinThread* AfxGetThread() {
    return t_current;
}
