/*
 * Checks which elements CPxObArray deletes and when, plus the runtime class support of CPxObject.
 * Tracked objects append their id to the shared g_destroyed vector as they die, so a test reads
 * both the set and the order of deletions from it. The vector outlives a single test, so the array
 * tests clear it first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pxvision/data/PxObArray.h"

namespace {

std::vector<int> g_destroyed;

class Tracked : public CPxObject {
public:
    explicit Tracked(int id) : m_id(id) {}
    ~Tracked() override { g_destroyed.push_back(m_id); }

private:
    int m_id;
};

TEST(ObArray, DestructorDeletesElementsAndSkipsNull) {
    g_destroyed.clear();
    {
        CPxObArray a;
        a.Add(new Tracked(1));
        a.Add(nullptr);
        a.SetAtGrow(2, new Tracked(2));
        // Shifts the rest up to 3, 1, null, 2; deletion from the front then logs 3, 1, 2, as null
        // has no destructor to log.
        a.InsertAt(0, new Tracked(3));
    }
    EXPECT_EQ(g_destroyed, (std::vector<int>{3, 1, 2}));
}

TEST(ObArray, RemoveAtDeletesOnlyTheRange) {
    g_destroyed.clear();
    CPxObArray a;
    for (int i = 1; i <= 3; ++i) a.Add(new Tracked(i));
    a.RemoveAt(1, 1);
    EXPECT_EQ(g_destroyed, std::vector<int>{2});
    EXPECT_EQ(a.GetSize(), 2);
    // Two elements remain, so two from index 1 would run past the end.
    EXPECT_THROW(a.RemoveAt(1, 2), CInvalidArgException);
    EXPECT_THROW(a.RemoveAt(-1, 1), CInvalidArgException);
    EXPECT_EQ(g_destroyed.size(), 1u);  // a refused range deletes nothing
    a.RemoveAll();
    EXPECT_EQ(g_destroyed, (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(a.GetSize(), 0);
}

TEST(PxObject, RuntimeClassAndCreation) {
    CRuntimeClass* cls = CPxObject::GetThisClass();
    EXPECT_STREQ(cls->m_lpszClassName, "CPxObject");
    CObject* made = CRuntimeClass::CreateObject("CPxObject");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CPxObject)));
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CObject)));
    delete made;
    CObject* direct = CPxObject::CreateObject();
    EXPECT_EQ(direct->GetRuntimeClass(), cls);
    delete direct;
}

}  // namespace
