/*
 * Drives an undo/redo manager through a host whose callback writes down each call it receives,
 * then compares that log with the manager's two lists. Adding a record creates a group for the
 * host if needed; undo passes the last record to the callback and, unless refused, moves it to the
 * redo list, and redo does the reverse. The tests cover refusal, tied blocks, the maximum, calls
 * made from inside the callback, exceptions, searching and copying of data. The fixture gives each
 * test a fresh manager and host, while the last test uses the instance shared by the process.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "pxvision/data/PxActionManager.h"

namespace {

// A host: the records' context is the host, so the callback finds its log there.
struct Host {
    struct Call {
        unsigned code;
        unsigned index;
        // A string copy, so the log stays readable after the record itself has been moved or
        // dropped.
        std::string name;
    };
    std::vector<Call> calls;
    // Returned to the manager by the callback: -1 refuses the move, while other values, 0
    // included, let it go ahead.
    LRESULT answer = 1;
    // What the callback tries while its group is busy, and what it got back.
    CPxActionManager* reenter = nullptr;
    std::vector<LRESULT> reentryResults;
    bool reentryRecordNull = false;
    bool throwInside = false;
};

// The call is logged before anything else happens, so attempts that later throw or are refused
// still count in calls. The record travels as an LPARAM and is cast back to a unit pointer.
LRESULT recordingCallback(void* context, unsigned code, unsigned index, LPARAM record) {
    Host* h = static_cast<Host*>(context);
    const auto* unit = reinterpret_cast<const CPxActionUnit*>(record);
    h->calls.push_back({code, index, unit->GetName()});
    if (h->reenter) {
        CPxGUID id;
        // The overload with data and length returns a number and the shorter one a pointer, so a
        // refusal shows as -1 here and as null on the next line. Results are stored in the order
        // Add, Undo, Redo.
        h->reentryResults.push_back(h->reenter->Add(h, recordingCallback, 0, "inner", id, "x", 1));
        h->reentryRecordNull = h->reenter->Add(h, recordingCallback, 0, "inner", id) == nullptr;
        h->reentryResults.push_back(h->reenter->Undo(h));
        h->reentryResults.push_back(h->reenter->Redo(h));
    }
    if (h->throwInside) throw std::runtime_error("callback failed");
    return h->answer;
}

std::vector<std::string> names(CPxActionUnitArray& list) {
    std::vector<std::string> out;
    for (CPxActionUnit* u : list) out.push_back(u->GetName());
    return out;
}

class Actions : public ::testing::Test {
protected:
    // ASSERT_NE needs a function returning void, and a failure leaves this helper, not the test
    // that called it.
    void add(const char* name, int type = 0) {
        ASSERT_NE(m.Add(&host, recordingCallback, type, name, id), nullptr);
    }
    // Dereferences the lookup directly, so a test must add a record for the host first.
    CPxActionGroup& group() { return *m.FindActionGroup(&host); }

    CPxActionManager m;
    Host host;
    CPxGUID id;
};

TEST_F(Actions, NothingToUndoAndUnknownHost) {
    Host stranger;
    // A host without a group gets -1, which differs from the 0 of a known host whose list is
    // empty.
    EXPECT_EQ(m.Undo(&stranger), -1);
    EXPECT_EQ(m.Redo(&stranger), -1);
    EXPECT_EQ(m.GetLastAction(&stranger), nullptr);
    EXPECT_EQ(m.ReverseFindAction(&stranger, 0, 0, -1), nullptr);
    add("a");
    EXPECT_EQ(m.Undo(&host), 0);
    EXPECT_EQ(m.Undo(&host), 0);  // empty list: no callback
    EXPECT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(m.Redo(&host), 0);  // returns the new redo count
    EXPECT_EQ(m.Redo(&host), 0);
    EXPECT_EQ(host.calls.size(), 2u);
    // Still one group: the lookups for the stranger did not create any.
    EXPECT_EQ(m.GetGroupCount(), 1);
    EXPECT_EQ(m.GetActionGroup(0), &group());
    EXPECT_EQ(m.GetActionGroup(1), nullptr);
    EXPECT_EQ(group().GetActionHost(), &host);
}

TEST_F(Actions, UndoRedoMoveOneRecordAndAddClearsRedo) {
    add("a");
    add("b");
    add("c");
    // The result is the number of undo records left: three less the one moved.
    EXPECT_EQ(m.Undo(&host), 2);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].code, 2025u);
    EXPECT_EQ(host.calls[0].index, 2u);
    EXPECT_EQ(host.calls[0].name, "c");
    EXPECT_EQ(m.GetRedoAction(&host, 0)->GetName(), std::string("c"));
    EXPECT_EQ(m.Redo(&host), 0);
    EXPECT_EQ(host.calls[1].code, 2026u);
    // The index for a redo counts in the redo list, where c is alone at 0; for the undo it was c's
    // place in the undo list, 2.
    EXPECT_EQ(host.calls[1].index, 0u);
    EXPECT_EQ(names(group().GetActionArray()), (std::vector<std::string>{"a", "b", "c"}));

    EXPECT_EQ(m.Undo(&host), 2);
    EXPECT_EQ(group().GetRedoActionCount(), 1);
    add("d");
    EXPECT_EQ(group().GetRedoActionCount(), 0);
    EXPECT_EQ(names(group().GetActionArray()), (std::vector<std::string>{"a", "b", "d"}));
    EXPECT_EQ(m.GetAction(&host, 2), m.GetLastAction(&host));
    EXPECT_EQ(m.GetAction(&host, 3), nullptr);
    EXPECT_EQ(m.GetRedoAction(&host, 0), nullptr);
}

TEST_F(Actions, RefusingCallbackLeavesListsAlone) {
    add("a");
    add("b");
    m.Undo(&host);
    // At this point a is undoable and b redoable, so both directions have something to refuse.
    host.answer = -1;
    EXPECT_EQ(m.Undo(&host), -1);
    EXPECT_EQ(m.Redo(&host), -1);
    EXPECT_EQ(names(group().GetActionArray()), std::vector<std::string>{"a"});
    EXPECT_EQ(names(group().GetRedoActionArray()), std::vector<std::string>{"b"});
    EXPECT_EQ(group().GetBusy(), 0);
    host.answer = 0;  // any value but -1 means done
    EXPECT_EQ(m.Redo(&host), 0);
    EXPECT_EQ(group().GetActionCount(), 2);
}

TEST_F(Actions, TiedBlockTakesOneCallbackEachWay) {
    add("a");
    add("b");
    add("c");
    m.GetLastAction(&host)->SetContinuousUndo(2);  // ties b and c
    EXPECT_EQ(m.GetAction(&host, 1)->GetRedoCount(), 2);
    EXPECT_EQ(m.GetAction(&host, 2)->GetUndoCount(), 2);

    // Both b and c move on a single callback, which sees c, the end of the block. They move last
    // first, so the redo list reads c, b and the redo callback then gets b at index 1.
    EXPECT_EQ(m.Undo(&host), 1);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].code, 2025u);
    EXPECT_EQ(host.calls[0].index, 2u);
    EXPECT_EQ(host.calls[0].name, "c");
    EXPECT_EQ(names(group().GetRedoActionArray()), (std::vector<std::string>{"c", "b"}));

    EXPECT_EQ(m.Redo(&host), 0);
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[1].code, 2026u);
    EXPECT_EQ(host.calls[1].index, 1u);
    EXPECT_EQ(host.calls[1].name, "b");
    EXPECT_EQ(names(group().GetActionArray()), (std::vector<std::string>{"a", "b", "c"}));

    // Tying the two records of a group of two: the callback for the undo gets index 1.
    CPxActionManager m2;
    Host h2;
    m2.Add(&h2, recordingCallback, 0, "x", id);
    m2.Add(&h2, recordingCallback, 0, "y", id)->SetContinuousUndo(2);
    EXPECT_EQ(m2.Undo(&h2), 0);
    EXPECT_EQ(m2.Redo(&h2), 0);
    ASSERT_EQ(h2.calls.size(), 2u);
    EXPECT_EQ(h2.calls[0].index, 1u);
    // After the undo the redo list is y, x, so x sits at index 1.
    EXPECT_EQ(h2.calls[1].index, 1u);
    EXPECT_EQ(h2.calls[1].name, "x");
}

TEST_F(Actions, MaximumDropsTheOldestBlock) {
    // Set before the first Add, so the group created there takes 2 as its maximum.
    m.SetMaxActionCount(2);
    CPxGUID none;
    EXPECT_EQ(m.Add(&host, recordingCallback, 0, "a", none, nullptr, 0), 1);
    EXPECT_EQ(m.Add(&host, recordingCallback, 0, "b", none, nullptr, 0), 2);
    EXPECT_EQ(m.Add(&host, recordingCallback, 0, "c", none, nullptr, 0), 2);
    EXPECT_EQ(names(group().GetActionArray()), (std::vector<std::string>{"b", "c"}));
    EXPECT_TRUE(host.calls.empty());  // dropped without a callback

    // A tied oldest block goes as a whole.
    m.GetLastAction(&host)->SetContinuousUndo(2);
    // Three records would exceed 2, and since b and c are tied both go, leaving a count of 1.
    EXPECT_EQ(m.Add(&host, recordingCallback, 0, "d", none, nullptr, 0), 1);
    EXPECT_EQ(names(group().GetActionArray()), std::vector<std::string>{"d"});

    // A group whose maximum is 0 keeps nothing, and says so.
    group().Create(&host, 0);
    EXPECT_EQ(m.Add(&host, recordingCallback, 0, "e", none), nullptr);
    EXPECT_EQ(group().GetActionCount(), 0);
}

TEST_F(Actions, BusyGroupRefusesReentry) {
    add("a");
    host.reenter = &m;
    EXPECT_EQ(m.Undo(&host), 0);
    EXPECT_EQ(host.reentryResults, (std::vector<LRESULT>{-1, -1, -1}));
    EXPECT_TRUE(host.reentryRecordNull);
    // The inner undo and redo were refused before reaching the callback; otherwise it would have
    // logged more calls.
    EXPECT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(group().GetBusy(), 0);
    host.reentryResults.clear();
    EXPECT_EQ(m.Redo(&host), 0);
    EXPECT_EQ(host.reentryResults, (std::vector<LRESULT>{-1, -1, -1}));
    EXPECT_EQ(group().GetActionCount(), 1);
    EXPECT_EQ(group().GetRedoActionCount(), 0);

    // Setting the flag by hand gives the same refusal outside any callback.
    group().SetBusy(1);
    EXPECT_EQ(m.Undo(&host), -1);
    EXPECT_EQ(m.Add(&host, recordingCallback, 0, "b", id, nullptr, 0), -1);
    group().SetBusy(0);
}

TEST_F(Actions, FailuresNeverLeaveTheGroupBusy) {
    add("a");
    add("b");
    // A block longer than the list: the move runs the list empty after the callback.
    m.GetLastAction(&host)->SetContinuousUndo(5);
    // The callback accepts, b and a move, and the third of five steps finds an empty list and
    // throws. What had moved stays in the redo list.
    EXPECT_THROW(m.Undo(&host), CInvalidArgException);
    EXPECT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(group().GetBusy(), 0);
    EXPECT_EQ(group().GetActionCount(), 0);
    EXPECT_EQ(group().GetRedoActionCount(), 2);

    host.throwInside = true;
    // The throw comes before any record moves, so the later add of c clears both redo records and
    // leaves a count of 1.
    EXPECT_THROW(m.Redo(&host), std::runtime_error);
    EXPECT_EQ(group().GetBusy(), 0);
    host.throwInside = false;
    add("c");  // the group still works
    EXPECT_EQ(group().GetActionCount(), 1);
    EXPECT_EQ(group().UndoDataOnly(1), 0);  // undo records left
    add("d");
    EXPECT_EQ(group().UndoDataOnly(1), 0);
    EXPECT_EQ(group().RedoDataOnly(1), 0);  // redo records left
    EXPECT_EQ(group().GetActionCount(), 1);
    EXPECT_EQ(group().RedoDataOnly(1), 0);  // nothing to redo
}

TEST_F(Actions, ReverseFindByTypeAndOccurrence) {
    const int types[] = {1, 2, 1, 2, 1};
    const char* labels[] = {"r0", "r1", "r2", "r3", "r4"};
    for (int i = 0; i < 5; ++i) add(labels[i], types[i]);
    struct {
        int type, occurrence, start;
        const char* found;
    } cases[] = {
        {1, 0, -1, "r4"},   {1, 1, -1, "r2"},    {1, 2, -1, "r0"},     {1, 3, -1, nullptr},
        {2, 0, -1, "r3"},   {2, 0, 2, "r1"},     {1, 0, 3, "r2"},      {3, 0, -1, nullptr},
        {1, 0, 5, nullptr}, {1, 0, -2, nullptr}, {1, -1, -1, nullptr},
    };
    // A start of -1 searches from the newest record, and occurrence 0 is the first match going
    // backwards. For type 2 from start 2, r2 has type 1, so r1 is found. A start of 5 or -2, or a
    // negative occurrence, finds nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.occurrence << "/" << c.start);
        CPxActionUnit* u = m.ReverseFindAction(&host, c.type, c.occurrence, c.start);
        if (!c.found) {
            EXPECT_EQ(u, nullptr);
        } else {
            ASSERT_NE(u, nullptr);
            EXPECT_STREQ(u->GetName(), c.found);
        }
    }
}

TEST_F(Actions, RecordsOwnTheirCopies) {
    char data[4] = {'d', 'a', 't', 'a'};
    CPxGUID key;
    ASSERT_EQ(key.Create(), 1);
    EXPECT_EQ(m.Add(&host, recordingCallback, 7, "with data", key, data, 4), 1);
    // Changing the caller's buffer after Add shows that the record holds its own bytes. They have
    // no terminator, hence memcmp with a length.
    data[0] = 'X';
    CPxActionUnit* u = m.GetLastAction(&host);
    ASSERT_EQ(u->GetDataLength(), 4u);
    EXPECT_EQ(std::memcmp(u->GetData(), "data", 4), 0);
    EXPECT_TRUE(u->GetGUID() == key);
    EXPECT_EQ(u->GetType(), 7);
    EXPECT_EQ(u->GetContext(), &host);
    EXPECT_EQ(u->GetGroup(), &group());
    {
        CPxActionUnit copy(*u);
        CPxActionUnit assigned;
        assigned = *u;
        for (CPxActionUnit* c : {&copy, &assigned}) {
            // Separate buffers matter because the copies are destroyed at the end of this block
            // while the record lives on.
            ASSERT_NE(c->GetData(), u->GetData());
            EXPECT_EQ(std::memcmp(c->GetData(), "data", 4), 0);
            EXPECT_EQ(c->GetUndoCount(), 1);
            EXPECT_STREQ(c->GetName(), "with data");
        }
    }  // the copies free their own buffers; the record's stays valid
    EXPECT_EQ(std::memcmp(u->GetData(), "data", 4), 0);

    // Names are cut to 511 characters.
    const std::string longName(700, 'n');
    CPxActionUnit* named = m.Add(&host, recordingCallback, 0, longName.c_str(), key);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(std::strlen(named->GetName()), 511u);
    CPxActionUnit fresh;
    EXPECT_EQ(fresh.GetType(), -1);
    EXPECT_STREQ(fresh.GetName(), "");
    EXPECT_EQ(fresh.GetData(), nullptr);
    EXPECT_EQ(fresh.GetUndoCount(), 1);
    EXPECT_EQ(fresh.GetRedoCount(), 1);
}

TEST(ActionManager, ProcessWideInstance) {
    CPxActionManager& a = PXF_GetActionManager();
    EXPECT_EQ(&a, &PXF_GetActionManager());
    Host host;
    CPxGUID id;
    // The instance outlives single tests and may already hold groups, so the check is relative to
    // this count.
    const int before = a.GetGroupCount();
    ASSERT_NE(a.Add(&host, recordingCallback, 0, "global", id), nullptr);
    EXPECT_EQ(a.GetGroupCount(), before + 1);
    EXPECT_EQ(a.GetMaxActionCount(), 1000);
    EXPECT_EQ(a.FindActionGroup(&host)->GetMaxActionCount(), 1000);
    EXPECT_EQ(a.Undo(&host), 0);
}

}  // namespace
