// CPxStatistic: basic statistics, bands and the sigma band without extremes.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "pxvision/analysis/PxStatistic.h"

namespace {

void fill(CPxStatistic& s, std::initializer_list<double> values) {
    for (double v : values) s.Add(v);
}

TEST(Statistic, BasicValues) {
    CPxStatistic s;
    fill(s, {1, 2, 3, 4});
    ASSERT_EQ(s.ProcessBasic(), 1);
    EXPECT_DOUBLE_EQ(s.GetMean(), 2.5);
    EXPECT_DOUBLE_EQ(s.GetVariance(), 1.25);
    EXPECT_NEAR(s.GetStdDev(), 1.1180339887, 1e-9);
    EXPECT_DOUBLE_EQ(s.GetSum(), 10);
    EXPECT_DOUBLE_EQ(s.GetMin(), 1);
    EXPECT_DOUBLE_EQ(s.GetMax(), 4);
}

TEST(Statistic, FirstExtremeIndices) {
    CPxStatistic s;
    fill(s, {5, 1, 1, 9, 9});
    ASSERT_EQ(s.ProcessBasic(), 1);
    EXPECT_EQ(s.GetMinIndex(), 1);
    EXPECT_EQ(s.GetMaxIndex(), 3);
    EXPECT_DOUBLE_EQ(s.GetMin(), 1);
    EXPECT_DOUBLE_EQ(s.GetMax(), 9);
}

TEST(Statistic, EmptyListFailsAndKeepsResults) {
    CPxStatistic s;
    EXPECT_EQ(s.ProcessBasic(), 0);
    EXPECT_EQ(s.ProcessRefine(-1e9, 1e9), 0);
    EXPECT_EQ(s.ProcessRefineSigma(2, 1), 0);
    EXPECT_EQ(s.IsBasicDone(), 0);

    fill(s, {2, 4});
    ASSERT_EQ(s.ProcessBasic(), 1);
    s.Initialize();
    EXPECT_EQ(s.GetCount(), 0);
    EXPECT_DOUBLE_EQ(s.GetMean(), 0);
    s.GetMean() = 7;  // results are references into the object
    EXPECT_EQ(s.ProcessBasic(), 0);
    EXPECT_DOUBLE_EQ(s.GetMean(), 7);
}

TEST(Statistic, RefineBand) {
    CPxStatistic s;
    fill(s, {1, 2, 3, 4});
    ASSERT_EQ(s.ProcessRefine(2, 3), 1);  // runs the basic statistics first
    EXPECT_EQ(s.IsBasicDone(), 1);
    EXPECT_EQ(s.GetRefineCount(), 2);
    EXPECT_DOUBLE_EQ(s.GetRefineMean(), 2.5);
    EXPECT_DOUBLE_EQ(s.GetReinfeVariance(), 0.25);
    EXPECT_DOUBLE_EQ(s.GetRefineStdDev(), 0.5);
    EXPECT_DOUBLE_EQ(s.GetRefineMin(), 2);
    EXPECT_DOUBLE_EQ(s.GetRefineMax(), 3);
    EXPECT_DOUBLE_EQ(s.GetRefineSum(), 5);

    // An empty band fails, empties the refined list and keeps the refined statistics.
    EXPECT_EQ(s.ProcessRefine(10, 20), 0);
    EXPECT_EQ(s.GetRefineCount(), 0);
    EXPECT_DOUBLE_EQ(s.GetRefineMean(), 2.5);
    // ProcessBasic clears the refined flag.
    EXPECT_EQ(s.ProcessRefine(1, 1), 1);
    EXPECT_EQ(s.IsRefineDone(), 1);
    s.ProcessBasic();
    EXPECT_EQ(s.IsRefineDone(), 0);
}

TEST(Statistic, SigmaBandWithoutExtremes) {
    CPxStatistic s;
    fill(s, {0, 10, 10, 10, 100});
    // Without the extremes the band is 10 +- 0: the three tens.
    ASSERT_EQ(s.ProcessRefineSigma(1, 1), 1);
    EXPECT_EQ(s.GetRefineCount(), 3);
    EXPECT_DOUBLE_EQ(s.GetRefineMean(), 10);
    EXPECT_DOUBLE_EQ(s.GetReinfeVariance(), 0);

    // With them the band is the basic mean 26 +- 37.7...: 0, the tens, not 100.
    ASSERT_EQ(s.ProcessRefineSigma(1, 0), 1);
    EXPECT_EQ(s.GetRefineCount(), 4);
    EXPECT_DOUBLE_EQ(s.GetRefineMax(), 10);
    EXPECT_DOUBLE_EQ(s.GetRefineMin(), 0);
}

TEST(Statistic, SigmaBandNeedsFourValuesToDropExtremes) {
    CPxStatistic with, without;
    fill(with, {1, 2, 9});
    fill(without, {1, 2, 9});
    ASSERT_EQ(with.ProcessRefineSigma(2, 1), 1);
    ASSERT_EQ(without.ProcessRefineSigma(2, 0), 1);
    EXPECT_EQ(with.GetRefineCount(), without.GetRefineCount());
    EXPECT_DOUBLE_EQ(with.GetRefineMean(), without.GetRefineMean());
    EXPECT_EQ(with.GetRefineCount(), 3);  // mean 4, deviation 3.56: all inside +-2 sigma
}

}  // namespace
