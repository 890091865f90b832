// Undo/redo records. A process-wide action manager (PXF_GetActionManager) keeps, for every host
// (any object the application identifies by its address, typically a document or a view), an
// undo list and a redo list of action records.
//
// The library does not know how to undo anything: each record carries the application's
// callback, an action type, a name, a 16-byte identifier and an optional private copy of data.
// Undo calls callback(context, PXAM_UNDO, index of the record, record) and Redo calls
// callback(context, PXAM_REDO, index, record); a result of -1 means the callback did not carry
// the action out (the lists stay as they were), anything else that it did, and the records then
// move between the lists. A record with no callback moves without a call.
//
// Continuous undo: after adding a(k) ... a(k+n-1), SetContinuousUndo(n) on a(k+n-1) ties them
// into one block; one Undo (one callback, for a(k+n-1)) moves the whole block to the redo list,
// one Redo (one callback, for a(k)) brings it back. A new Add clears the redo list. When the
// undo list exceeds its maximum, the oldest block is dropped without a callback.
//
// While a callback runs, its group is busy: Add, Undo and Redo on that group refuse (-1 or null),
// so a callback cannot record or undo re-entrantly. The busy flag is cleared however the call
// ends, an exception included.
//
// Everything here belongs to the application's user-interface thread; nothing is locked.
#pragma once

#include "pxvision/data/PxGUID.h"
#include "pxvision/platform/PxArray.h"
#include "pxvision/platform/PxTypes.h"

// Callback codes.
enum : unsigned int { PXAM_UNDO = 2025, PXAM_REDO = 2026 };

class CPxActionGroup;

// One record.
class PX_API CPxActionUnit {
public:
    enum { NAME_SIZE = 512 };  // bytes of the name, terminator included

    CPxActionUnit();
    CPxActionUnit(CPxActionGroup* group, MessageCallback callback, int type, const char* name,
                  const CPxGUID& id);
    CPxActionUnit(CPxActionGroup* group, MessageCallback callback, int type, const char* name,
                  const CPxGUID& id, const void* data, DWORD dataLength);
    // A copy has its own copy of the data bytes.
    CPxActionUnit(const CPxActionUnit& other);
    CPxActionUnit& operator=(const CPxActionUnit& other);
    ~CPxActionUnit() { Clean(); }

    // Frees the data; sets group, context := the group's host, type and callback; copies the
    // name (cut to 511 characters; null is empty) and the identifier.
    void Create(CPxActionGroup* group, MessageCallback callback, int type, const char* name,
                const CPxGUID& id);
    // The same, then a private copy of dataLength bytes of the data (none when data is null).
    void Create(CPxActionGroup* group, MessageCallback callback, int type, const char* name,
                const CPxGUID& id, const void* data, DWORD dataLength);
    // Ties the last n records of the group's undo list into one block: this record's undo
    // count := n, and the record at index max(count - n, 0) gets redo count := n. Called on the
    // newest record; n below 1, or a record without group, changes nothing.
    void SetContinuousUndo(int n);

    CPxActionGroup* GetGroup() const { return m_pGroup; }
    void* GetContext() const { return m_pContext; }
    void SetContext(void* context) { m_pContext = context; }
    MessageCallback GetCallback() const { return m_pCallback; }
    int GetType() const { return m_nType; }
    const char* GetName() const { return m_szName; }
    const CPxGUID& GetGUID() const { return m_guid; }
    BYTE* GetData() const { return m_pData; }
    DWORD GetDataLength() const { return m_dwDataLength; }
    int GetUndoCount() const { return m_nUndoCount; }
    int GetRedoCount() const { return m_nRedoCount; }

protected:
    // Frees the data buffer.
    void Clean();

private:
    void copyFrom(const CPxActionUnit& other);

    CPxActionGroup* m_pGroup;
    void* m_pContext;
    MessageCallback m_pCallback;
    int m_nType;
    char m_szName[NAME_SIZE];
    CPxGUID m_guid;
    BYTE* m_pData;
    DWORD m_dwDataLength;
    int m_nUndoCount;
    int m_nRedoCount;
};

typedef CArray<CPxActionUnit*, CPxActionUnit*> CPxActionUnitArray;

// The undo and redo lists of one host.
class PX_API CPxActionGroup {
public:
    CPxActionGroup();
    CPxActionGroup(const CPxActionGroup&) = delete;
    CPxActionGroup& operator=(const CPxActionGroup&) = delete;
    ~CPxActionGroup() { Clean(); }

    // Sets the host and the maximum action count; returns 1.
    int Create(void* host, int maxActionCount);
    // Busy: -1. Otherwise clears the redo list, appends a new record (context := this group's
    // host; the host argument is not used; data copied), drops the oldest blocks beyond the
    // maximum and returns the number of undo records.
    int Add(void* host, MessageCallback callback, int type, const char* name, const CPxGUID& id,
            const void* data, DWORD dataLength);
    // As above without data; the new record, or null when busy (or when the maximum dropped it
    // at once).
    CPxActionUnit* Add(void* host, MessageCallback callback, int type, const char* name,
                       const CPxGUID& id);
    // Busy: -1; nothing to undo: 0; callback refused: -1 and the lists unchanged; else the newest
    // record's block moves to the redo list and the new number of undo records is returned.
    int Undo();
    // Busy: -1; nothing to redo: 0; callback refused: -1; else the block moves back and the new
    // number of redo records is returned.
    int Redo();
    // Moves n records from the end of the undo list to the redo list, without callback; returns
    // the number of undo records (0 with an empty list). Raises CInvalidArgException when the
    // list runs empty before n records have moved (those moved stay moved).
    int UndoDataOnly(int n);
    // The same from the redo list to the undo list; returns the number of redo records (0 with
    // an empty redo list).
    int RedoDataOnly(int n);

    CPxActionUnit* GetAction(int i) const;
    CPxActionUnit* GetRedoAction(int i) const;
    CPxActionUnit* GetLastAction() const;
    // Walks the undo list from `start` (-1: the newest record) towards the oldest and returns the
    // occurrence-th record (0 = the first met) of the type; null when there is none or start is
    // outside the list.
    CPxActionUnit* ReverseFindAction(int type, int occurrence, int start) const;

    CPxActionUnitArray& GetActionArray() { return m_undo; }
    CPxActionUnitArray& GetRedoActionArray() { return m_redo; }
    int GetActionCount() const { return m_undo.GetCount(); }
    int GetRedoActionCount() const { return m_redo.GetCount(); }
    void* GetActionHost() const { return m_pHost; }
    int GetMaxActionCount() const { return m_nMaxActionCount; }
    int GetBusy() const { return m_bBusy; }
    void SetBusy(int busy) { m_bBusy = busy; }

protected:
    // Deletes all records of both lists.
    void Clean();
    // Deletes all records of the redo list.
    void RemoveRedo();
    // While the undo list holds more records than the maximum: deletes from the front as many
    // records as the oldest record's redo count (the oldest tied block).
    void CheckMaxActionCount();

private:
    CPxActionUnit* addRecord(MessageCallback callback, int type, const char* name,
                             const CPxGUID& id, const void* data, DWORD dataLength);
    int callBack(CPxActionUnit* record, unsigned int code, int index);

    void* m_pHost;
    CPxActionUnitArray m_undo;  // oldest first; owned
    CPxActionUnitArray m_redo;  // most recently undone last; owned
    int m_nMaxActionCount;
    int m_bBusy;
};

typedef CArray<CPxActionGroup*, CPxActionGroup*> CPxActionGroupArray;

// The groups of all hosts.
class PX_API CPxActionManager {
public:
    CPxActionManager() = default;
    CPxActionManager(const CPxActionManager&) = delete;
    CPxActionManager& operator=(const CPxActionManager&) = delete;
    ~CPxActionManager() { Clean(); }

    // Creates the host's group when there is none (maximum := the manager's default), then the
    // group's Add; returns its result.
    int Add(void* host, MessageCallback callback, int type, const char* name, const CPxGUID& id,
            const void* data, DWORD dataLength);
    CPxActionUnit* Add(void* host, MessageCallback callback, int type, const char* name,
                       const CPxGUID& id);
    // The host's group's Undo/Redo; -1 when the host has no group.
    int Undo(void* host);
    int Redo(void* host);

    CPxActionGroup* FindActionGroup(void* host) const;
    CPxActionGroup* GetActionGroup(int i) const;
    int GetGroupCount() const { return m_groups.GetCount(); }
    CPxActionGroupArray& GetActionGroupArray() { return m_groups; }
    // Records of the host's lists; null without group or out of range.
    CPxActionUnit* GetAction(void* host, int i) const;
    CPxActionUnit* GetRedoAction(void* host, int i) const;
    CPxActionUnit* GetLastAction(void* host) const;
    CPxActionUnit* ReverseFindAction(void* host, int type, int occurrence, int start) const;

    // The maximum action count given to groups created from now on (1000 by default).
    int GetMaxActionCount() const { return m_nMaxActionCount; }
    void SetMaxActionCount(int n) { m_nMaxActionCount = n; }

protected:
    // Deletes all groups and their records.
    void Clean();

private:
    CPxActionGroup* groupFor(void* host);

    CPxActionGroupArray m_groups;  // owned, in creation order
    int m_nMaxActionCount = 1000;
};

// The process-wide action manager (created on first use, destroyed at exit).
PX_API CPxActionManager& PXF_GetActionManager();
