/*
 * Keeps undo and redo history per host, as two stacks of heap-allocated records. An add goes
 * through the manager, which finds or makes the host's group; the group builds the record, empties
 * the redo stack, appends and then trims the oldest blocks. Undo and Redo call the callback of the
 * top record and, unless it refuses, move that record's block to the other stack. A record is
 * owned by the stack that holds it, and the busy flag keeps a callback from changing the group
 * through Add, Undo or Redo.
 */
#include "pxvision/data/PxActionManager.h"

#include <cstring>
#include <memory>

namespace px::detail {
namespace {

// Clears a group's busy flag when the undo or redo step ends, however it ends.
class BusyGuard {
public:
    explicit BusyGuard(CPxActionGroup& group) : m_group(group) { m_group.SetBusy(1); }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
    ~BusyGuard() { m_group.SetBusy(0); }

private:
    CPxActionGroup& m_group;
};

// An index outside the list gives null, including the -1 that GetUpperBound yields for an empty
// list.
CPxActionUnit* recordAt(const CPxActionUnitArray& list, int i) {
    return i >= 0 && i < list.GetCount() ? list.GetAt(i) : nullptr;
}

// Moves n records from the end of one list to the end of the other, one at a time; raises
// CInvalidArgException when the source runs empty first.
void moveRecords(CPxActionUnitArray& from, CPxActionUnitArray& to, int n) {
    // Moving from the end reverses the order: with a, b, c in the undo list and n = 2, the redo
    // list becomes c, b. The first record of the block is then on top, ready for Redo, and moving
    // 2 back restores b, c.
    for (int i = 0; i < n; ++i) {
        const int last = from.GetUpperBound();
        if (last < 0) AfxThrowInvalidArgException();
        CPxActionUnit* r = from.GetAt(last);
        // Added to the target before it leaves the source, so a failing Add cannot lose the
        // record.
        to.Add(r);
        from.RemoveAt(last);
    }
}

}  // namespace
}  // namespace px::detail

using namespace px::detail;

// ---- CPxActionUnit ----------------------------------------------------------------------------

CPxActionUnit::CPxActionUnit()
    : m_pGroup(nullptr),
      m_pContext(nullptr),
      m_pCallback(nullptr),
      m_nType(-1),
      m_szName{},
      m_pData(nullptr),
      m_dwDataLength(0),
      m_nUndoCount(1),
      m_nRedoCount(1) {}

CPxActionUnit::CPxActionUnit(CPxActionGroup* group, MessageCallback callback, int type,
                             const char* name, const CPxGUID& id)
    : CPxActionUnit() {
    // The delegated constructor has already set the data pointer to null, which the Clean inside
    // Create relies on. It also makes the object complete, so the destructor runs if Create
    // throws.
    Create(group, callback, type, name, id);
}

CPxActionUnit::CPxActionUnit(CPxActionGroup* group, MessageCallback callback, int type,
                             const char* name, const CPxGUID& id, const void* data,
                             DWORD dataLength)
    : CPxActionUnit() {
    Create(group, callback, type, name, id, data, dataLength);
}

CPxActionUnit::CPxActionUnit(const CPxActionUnit& other) : CPxActionUnit() {
    copyFrom(other);
}

CPxActionUnit& CPxActionUnit::operator=(const CPxActionUnit& other) {
    // Self-assignment must be skipped: Clean in copyFrom would zero the very length that is read
    // from the other record afterwards.
    if (&other != this) copyFrom(other);
    return *this;
}

void CPxActionUnit::copyFrom(const CPxActionUnit& other) {
    // Copy the bytes first: a failed allocation leaves this record as it was.
    BYTE* data = nullptr;
    if (other.m_pData && other.m_dwDataLength) {
        data = new BYTE[other.m_dwDataLength];
        std::memcpy(data, other.m_pData, other.m_dwDataLength);
    }
    Clean();
    m_pGroup = other.m_pGroup;
    m_pContext = other.m_pContext;
    m_pCallback = other.m_pCallback;
    m_nType = other.m_nType;
    std::memcpy(m_szName, other.m_szName, sizeof m_szName);
    m_guid = other.m_guid;
    m_pData = data;
    m_dwDataLength = data ? other.m_dwDataLength : 0;
    m_nUndoCount = other.m_nUndoCount;
    m_nRedoCount = other.m_nRedoCount;
}

void CPxActionUnit::Clean() {
    delete[] m_pData;
    m_pData = nullptr;
    m_dwDataLength = 0;
}

void CPxActionUnit::Create(CPxActionGroup* group, MessageCallback callback, int type,
                           const char* name, const CPxGUID& id) {
    // Frees the buffer of an earlier Create. The undo and redo counts are not reset, so a record
    // created again keeps its block counts.
    Clean();
    m_pGroup = group;
    m_pContext = group ? group->GetActionHost() : nullptr;
    m_nType = type;
    m_pCallback = callback;
    // Stops at 511 characters, which leaves room for the terminator; a null name gives length 0.
    const size_t n = name ? ::strnlen(name, NAME_SIZE - 1) : 0;
    if (n) std::memcpy(m_szName, name, n);
    m_szName[n] = '\0';
    m_guid = id;
}

void CPxActionUnit::Create(CPxActionGroup* group, MessageCallback callback, int type,
                           const char* name, const CPxGUID& id, const void* data,
                           DWORD dataLength) {
    Create(group, callback, type, name, id);
    if (data && dataLength) {
        // The call above has already freed the old buffer, so if this allocation throws the record
        // is left with no data and length 0.
        m_pData = new BYTE[dataLength];
        std::memcpy(m_pData, data, dataLength);
        m_dwDataLength = dataLength;
    }
}

void CPxActionUnit::SetContinuousUndo(int n) {
    if (!m_pGroup || n < 1) return;
    CPxActionUnitArray& list = m_pGroup->GetActionArray();
    if (list.IsEmpty()) return;
    // Undo reads its count from the newest record, Redo from the oldest of the block, so each end
    // stores n. With five records and n = 3, the record at index 4 gets undo count 3 and the one
    // at index 2 gets redo count 3. Keep n within the list's count, because Undo moves exactly
    // that many records.
    m_nUndoCount = n;
    const int first = list.GetCount() - n;
    list.GetAt(first > 0 ? first : 0)->m_nRedoCount = n;
}

// ---- CPxActionGroup ---------------------------------------------------------------------------

CPxActionGroup::CPxActionGroup() : m_pHost(nullptr), m_nMaxActionCount(1000), m_bBusy(0) {}

int CPxActionGroup::Create(void* host, int maxActionCount) {
    // Records already held are not trimmed here; a lower maximum takes effect at the next add.
    m_pHost = host;
    m_nMaxActionCount = maxActionCount;
    return 1;
}

void CPxActionGroup::RemoveRedo() {
    for (CPxActionUnit* r : m_redo) delete r;
    m_redo.RemoveAll();
}

void CPxActionGroup::Clean() {
    RemoveRedo();
    for (CPxActionUnit* r : m_undo) delete r;
    m_undo.RemoveAll();
}

void CPxActionGroup::CheckMaxActionCount() {
    // Whole blocks go, so the list can end up below the maximum: with a maximum of 3 and a, b, c,
    // d, where a and b are tied, both are deleted and two remain. The empty test ends the loop
    // when the maximum is negative.
    while (m_undo.GetCount() > m_nMaxActionCount && !m_undo.IsEmpty()) {
        int block = m_undo.GetAt(0)->GetRedoCount();
        // Guarantees that each pass removes at least one record.
        if (block < 1) block = 1;
        for (int i = 0; i < block && !m_undo.IsEmpty(); ++i) {
            CPxActionUnit* r = m_undo.GetAt(0);
            m_undo.RemoveAt(0);
            delete r;
        }
    }
}

CPxActionUnit* CPxActionGroup::addRecord(MessageCallback callback, int type, const char* name,
                                         const CPxGUID& id, const void* data, DWORD dataLength) {
    // Built before the redo list is cleared, so a failed allocation leaves both lists unchanged.
    // The smart pointer keeps ownership until the undo list holds the record.
    auto record = std::make_unique<CPxActionUnit>(this, callback, type, name, id, data, dataLength);
    RemoveRedo();
    CPxActionUnit* r = record.get();
    m_undo.Add(r);
    record.release();
    // Can delete the new record itself, so the returned pointer must be checked before use when
    // the maximum is below 1.
    CheckMaxActionCount();
    return r;
}

int CPxActionGroup::Add(void* host, MessageCallback callback, int type, const char* name,
                        const CPxGUID& id, const void* data, DWORD dataLength) {
    (void)host;
    if (m_bBusy) return -1;
    addRecord(callback, type, name, id, data, dataLength);
    // Counted after trimming, so this is not necessarily one more than before.
    return m_undo.GetCount();
}

CPxActionUnit* CPxActionGroup::Add(void* host, MessageCallback callback, int type, const char* name,
                                   const CPxGUID& id) {
    (void)host;
    if (m_bBusy) return nullptr;
    CPxActionUnit* r = addRecord(callback, type, name, id, nullptr, 0);
    // With a maximum below 1 the new record itself may have been dropped.
    return GetLastAction() == r ? r : nullptr;
}

int CPxActionGroup::callBack(CPxActionUnit* record, unsigned int code, int index) {
    MessageCallback cb = record->GetCallback();
    // A missing callback counts as success, so the caller goes on to move the records.
    if (!cb) return 0;
    const LRESULT r = cb(record->GetContext(), code, static_cast<unsigned int>(index),
                         reinterpret_cast<LPARAM>(record));
    return r == -1 ? -1 : 0;
}

int CPxActionGroup::Undo() {
    // Tested before the guard is made; otherwise a refused nested call would clear the flag of the
    // outer step on its way out.
    if (m_bBusy) return -1;
    BusyGuard busy(*this);
    if (m_undo.IsEmpty()) return 0;
    const int index = m_undo.GetUpperBound();
    CPxActionUnit* record = m_undo.GetAt(index);
    // Called while the record is still last in the undo list, so a refusal or an exception needs
    // no rollback. For a, b, c with b and c tied, only c gets a call, then both move and 1 is
    // returned.
    if (callBack(record, PXAM_UNDO, index) == -1) return -1;
    return UndoDataOnly(record->GetUndoCount());
}

int CPxActionGroup::Redo() {
    if (m_bBusy) return -1;
    BusyGuard busy(*this);
    if (m_redo.IsEmpty()) return 0;
    const int index = m_redo.GetUpperBound();
    // After a block has been undone its first record lies on top here, and that is the one that
    // carries the redo count.
    CPxActionUnit* record = m_redo.GetAt(index);
    if (callBack(record, PXAM_REDO, index) == -1) return -1;
    return RedoDataOnly(record->GetRedoCount());
}

int CPxActionGroup::UndoDataOnly(int n) {
    if (m_undo.IsEmpty()) return 0;
    // Neither the busy flag nor the block counts are consulted here; the caller chooses n, and n
    // below 1 moves nothing.
    moveRecords(m_undo, m_redo, n);
    return m_undo.GetCount();
}

int CPxActionGroup::RedoDataOnly(int n) {
    if (m_redo.IsEmpty()) return 0;
    moveRecords(m_redo, m_undo, n);
    return m_redo.GetCount();
}

CPxActionUnit* CPxActionGroup::GetAction(int i) const {
    return recordAt(m_undo, i);
}

CPxActionUnit* CPxActionGroup::GetRedoAction(int i) const {
    return recordAt(m_redo, i);
}

CPxActionUnit* CPxActionGroup::GetLastAction() const {
    return recordAt(m_undo, m_undo.GetUpperBound());
}

CPxActionUnit* CPxActionGroup::ReverseFindAction(int type, int occurrence, int start) const {
    // On an empty list start stays -1 and the next test returns null.
    if (start == -1) start = m_undo.GetUpperBound();
    if (start < 0 || start >= m_undo.GetCount() || occurrence < 0) return nullptr;
    int seen = 0;
    for (int i = start; i >= 0; --i) {
        CPxActionUnit* r = m_undo.GetAt(i);
        // The counter advances just for records of the wanted type. With types 1, 2, 1, 1, type 1
        // and occurrence 1, the search from the end passes index 3 and returns index 2.
        if (r->GetType() == type && seen++ == occurrence) return r;
    }
    return nullptr;
}

// ---- CPxActionManager -------------------------------------------------------------------------

void CPxActionManager::Clean() {
    // Deleting a group also deletes its undo and redo records, so pointers handed out earlier
    // become invalid.
    for (CPxActionGroup* g : m_groups) delete g;
    m_groups.RemoveAll();
}

CPxActionGroup* CPxActionManager::FindActionGroup(void* host) const {
    // A linear search that compares host addresses and never reads the host.
    for (CPxActionGroup* g : m_groups) {
        if (g->GetActionHost() == host) return g;
    }
    return nullptr;
}

CPxActionGroup* CPxActionManager::groupFor(void* host) {
    // Reusing the existing group keeps one history per host. Only the two Add methods come through
    // here; the other calls use FindActionGroup and so never create a group.
    if (CPxActionGroup* g = FindActionGroup(host)) return g;
    auto g = std::make_unique<CPxActionGroup>();
    g->Create(host, m_nMaxActionCount);
    // The group stays owned by the smart pointer until the array has taken it, so a failing Add
    // frees it.
    m_groups.Add(g.get());
    return g.release();
}

int CPxActionManager::Add(void* host, MessageCallback callback, int type, const char* name,
                          const CPxGUID& id, const void* data, DWORD dataLength) {
    return groupFor(host)->Add(host, callback, type, name, id, data, dataLength);
}

CPxActionUnit* CPxActionManager::Add(void* host, MessageCallback callback, int type,
                                     const char* name, const CPxGUID& id) {
    return groupFor(host)->Add(host, callback, type, name, id);
}

int CPxActionManager::Undo(void* host) {
    CPxActionGroup* g = FindActionGroup(host);
    // Also the result for a busy group or a refusing callback, so -1 alone does not tell these
    // cases apart.
    return g ? g->Undo() : -1;
}

int CPxActionManager::Redo(void* host) {
    CPxActionGroup* g = FindActionGroup(host);
    return g ? g->Redo() : -1;
}

CPxActionGroup* CPxActionManager::GetActionGroup(int i) const {
    return i >= 0 && i < m_groups.GetCount() ? m_groups.GetAt(i) : nullptr;
}

CPxActionUnit* CPxActionManager::GetAction(void* host, int i) const {
    CPxActionGroup* g = FindActionGroup(host);
    return g ? g->GetAction(i) : nullptr;
}

CPxActionUnit* CPxActionManager::GetRedoAction(void* host, int i) const {
    CPxActionGroup* g = FindActionGroup(host);
    return g ? g->GetRedoAction(i) : nullptr;
}

CPxActionUnit* CPxActionManager::GetLastAction(void* host) const {
    CPxActionGroup* g = FindActionGroup(host);
    return g ? g->GetLastAction() : nullptr;
}

CPxActionUnit* CPxActionManager::ReverseFindAction(void* host, int type, int occurrence,
                                                   int start) const {
    CPxActionGroup* g = FindActionGroup(host);
    // The start index counts from the oldest record of this host's undo list, not across hosts.
    return g ? g->ReverseFindAction(type, occurrence, start) : nullptr;
}

CPxActionManager& PXF_GetActionManager() {
    // Constructed on first use and destroyed at exit, after everything constructed later.
    static CPxActionManager manager;
    return manager;
}
