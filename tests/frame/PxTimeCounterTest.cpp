#include <gtest/gtest.h>

#include <thread>

#include "pxvision/frame/PxTimeCounter.h"

namespace {

// A counter on a machine without a high-resolution counter.
class NoCounter : public CPxTimeCounter {
public:
    NoCounter() { m_bAvailable = FALSE; }
};

}  // namespace

TEST(PxTimeCounter, MeasuresElapsedTicksAndSeconds) {
    CPxTimeCounter t;
    ASSERT_TRUE(t.CheckAvailable());
    EXPECT_EQ(t.GetFrequency(), 1000000000LL);
    ASSERT_NE(t.Begin(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    LONGLONG ticks = -1;
    const double s = t.End(&ticks);
    EXPECT_GE(ticks, 20000000LL);
    EXPECT_DOUBLE_EQ(s, static_cast<double>(ticks) / 1e9);
    EXPECT_DOUBLE_EQ(t.GetLastElapsed(), s);
    // End without Begin again keeps counting from the same start.
    EXPECT_GE(t.End(nullptr), s);
}

TEST(PxTimeCounter, WithoutCounterAnswersZeroAndLeavesTicks) {
    NoCounter t;
    EXPECT_EQ(t.Begin(), 0);
    LONGLONG ticks = 12345;
    EXPECT_EQ(t.End(&ticks), 0.0);
    EXPECT_EQ(ticks, 12345);
}

TEST(PxTimeCounter, AssignmentCopiesTheStart) {
    CPxTimeCounter a;
    a.Begin();
    CPxTimeCounter b;
    b = a;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    LONGLONG ta = 0, tb = 0;
    b.End(&tb);
    a.End(&ta);
    // Both measure from a's start: b's reading, taken first, is not larger.
    EXPECT_GE(tb, 5000000LL);
    EXPECT_LE(tb, ta);
}
