// CPxKMeans: the worked classifications, a plain k-means oracle on random data, manual boxes,
// refusals, sorting, owning copies and (where OpenCV is there) agreement with cv::kmeans.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <random>
#include <vector>

#include "pxvision/detect/PxKMeans.h"
#include "pxvision/platform/PxException.h"

#ifdef PXV_HAVE_OPENCV
#include <opencv2/core.hpp>
#endif

namespace {

using Rows = std::vector<std::vector<double>>;

void addRows(CPxKMeans& km, const Rows& rows) {
    for (const auto& r : rows) km.AddDataValues(nullptr, r.data(), static_cast<int>(r.size()));
}

std::vector<int> itemClasses(const CPxKMeans& km) {
    std::vector<int> out;
    for (int i = 0; i < km.GetDataCount(); ++i) out.push_back(km.GetData(i)->GetClass());
    return out;
}

// One feature per item: the values in order.
void addValues(CPxKMeans& km, std::initializer_list<double> values) {
    for (double v : values) km.AddData(nullptr, v);
}

// The worked one-feature example: two groups around 1 and 11.
const std::initializer_list<double> kTwoGroups = {0, 1, 2, 10, 11, 12};

// The raw values of one feature of a listed class's members, in member order.
std::vector<double> members(CPxKMClass* c, int feature = 0) {
    std::vector<double> out;
    for (int i = 0; i < c->GetDataCount(); ++i) out.push_back(c->GetData(i)->GetValue(feature));
    return out;
}

TEST(KMeans, TwoGroupsOfOneFeature) {
    CPxKMeans km(1);
    addValues(km, kTwoGroups);
    km.AutoClassification(2);
    ASSERT_EQ(km.GetClassCount(), 2);
    CPxKMClass* low = km.GetClass(0);
    CPxKMClass* high = km.GetClass(1);
    EXPECT_EQ(members(low), (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(members(high), (std::vector<double>{10, 11, 12}));
    EXPECT_DOUBLE_EQ(low->GetValueMean(0), 1);
    EXPECT_DOUBLE_EQ(high->GetValueMean(0), 11);
    EXPECT_DOUBLE_EQ(low->GetNormalizedMean(0), 1.0 / 12);
    EXPECT_EQ(itemClasses(km), (std::vector<int>{0, 0, 0, 1, 1, 1}));
    EXPECT_DOUBLE_EQ(km.GetFeatureMin(0), 0);
    EXPECT_DOUBLE_EQ(km.GetFeatureMax(0), 12);
    // Member statistics as CPxStatistic gives them.
    EXPECT_DOUBLE_EQ(low->GetValueSum(0), 3);
    EXPECT_NEAR(low->GetValueStdDev(0), std::sqrt(2.0 / 3), 1e-12);
    EXPECT_DOUBLE_EQ(high->GetValueMax(0), 12);
    EXPECT_DOUBLE_EQ(high->GetValueMin(0), 10);
    EXPECT_DOUBLE_EQ(low->GetNormalizedSum(0), 3.0 / 12);
    EXPECT_NEAR(km.GetDistance(low, high), 10.0 / 12, 1e-12);
}

// Values near both ends of the double range: max - min overflows, yet the two groups are
// found and every normalised value lies in 0..1.
TEST(KMeans, FeatureSpanningTheDoubleRangeStillNormalises) {
    CPxKMeans km(1);
    addValues(km, {-1e308, -0.9e308, 0.9e308, 1e308});
    km.AutoClassification(2);
    ASSERT_EQ(km.GetClassCount(), 2);
    EXPECT_EQ(itemClasses(km), (std::vector<int>{0, 0, 1, 1}));
    for (int i = 0; i < km.GetDataCount(); ++i) {
        const double v = km.GetData(i)->GetNormalized(0);
        EXPECT_TRUE(v >= 0 && v <= 1) << i << ": " << v;
    }
    EXPECT_DOUBLE_EQ(km.GetData(3)->GetNormalized(0), 1);
    EXPECT_NEAR(km.GetData(1)->GetNormalized(0), 0.05, 1e-12);
}

TEST(KMeans, EmptyClassesAreNotListed) {
    CPxKMeans km(1);
    addValues(km, kTwoGroups);
    km.AutoClassification(3);
    // The middle seed (0.5) loses both groups: two classes listed, indices 0 and 2.
    ASSERT_EQ(km.GetClassCount(), 2);
    EXPECT_EQ(members(km.GetClass(0)), (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(itemClasses(km), (std::vector<int>{0, 0, 0, 2, 2, 2}));
    EXPECT_EQ(km.GetNearestClass(4), 2);
}

TEST(KMeans, IdenticalItemsNormaliseToOneAndJoinTheSeedNearestOne) {
    CPxKMeans km(2);
    for (int i = 0; i < 4; ++i) km.AddData(nullptr, 7, -3);
    km.AutoClassification(2);
    for (int i = 0; i < km.GetDataCount(); ++i) {
        EXPECT_EQ(km.GetData(i)->GetNormalized(0), 1.0);
        EXPECT_EQ(km.GetData(i)->GetNormalized(1), 1.0);
    }
    ASSERT_EQ(km.GetClassCount(), 1);
    EXPECT_EQ(km.GetClass(0)->GetDataCount(), 4);
    EXPECT_EQ(itemClasses(km), (std::vector<int>{1, 1, 1, 1}));
}

TEST(KMeans, ZeroWeightMakesAFeatureIrrelevant) {
    // Feature 1 alone would split {a, c} from {b, d}; feature 0 splits {a, b} from {c, d}.
    const Rows rows = {{0, 0}, {1, 100}, {10, 0}, {11, 100}};
    CPxKMeans both(2), first(1);
    addRows(both, rows);
    for (const auto& r : rows) first.AddData(nullptr, r[0]);
    EXPECT_EQ(both.SetFeatureWeight(1, 0.0), 1);
    both.AutoClassification(2);
    first.AutoClassification(2);
    EXPECT_EQ(itemClasses(both), itemClasses(first));
    EXPECT_EQ(itemClasses(both), (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(both.GetData(1)->GetNormalized(1), 0.0);
}

TEST(KMeans, ReusedObjectStartsFromUnassignedItems) {
    // The seeds put 55 with the high group; the moved centres take it back to the low one.
    // Items that still carried the first pass's classes would stop after that pass.
    const std::vector<double> values = {0, 40, 45, 50, 55, 100, 100, 100};
    CPxKMeans km(1);
    for (double v : values) km.AddData(nullptr, v);
    km.AutoClassification(2);
    const std::vector<int> fresh = itemClasses(km);
    EXPECT_EQ(fresh, (std::vector<int>{0, 0, 0, 0, 0, 1, 1, 1}));
    const int firstPass[] = {0, 0, 0, 0, 1, 1, 1, 1};
    for (int i = 0; i < km.GetDataCount(); ++i) km.GetData(i)->SetClass(firstPass[i]);
    km.AutoClassification(2);
    EXPECT_EQ(itemClasses(km), fresh);
    EXPECT_EQ(km.GetPassCount(), 3);  // seeds, moved centres, no change
    EXPECT_DOUBLE_EQ(km.GetClass(0)->GetValueMean(0), 38);
}

TEST(KMeans, GridSeedsAndClassesBeyondTheBase) {
    CPxKMeans one(1);
    addValues(one, kTwoGroups);
    one.AutoClassificationFeature(2);
    ASSERT_EQ(one.GetClassCount(), 2);
    EXPECT_EQ(members(one.GetClass(1)), (std::vector<double>{10, 11, 12}));

    // Two features, base 2: four classes, seeds (0,0) (1,1) and two more at (0,0). Passes:
    // members [3, 2, 0, 0], then class 0's centre moves off the origin and class 2 (still
    // at the origin) takes the item there: [2, 2, 1, 0].
    CPxKMeans two(2);
    addRows(two, {{0, 0}, {0.4, 0}, {0, 0.4}, {1, 1}, {0.9, 0.9}});
    two.AutoClassificationFeature(2);
    ASSERT_EQ(two.GetClassCount(), 3);
    EXPECT_EQ(itemClasses(two), (std::vector<int>{2, 0, 0, 1, 1}));
    EXPECT_EQ(two.GetClass(2)->GetDataCount(), 1);
}

TEST(KMeans, RefusedArgumentsGiveNoClasses) {
    CPxKMeans km(2);
    addRows(km, {{0, 1}, {5, 6}});
    struct Case {
        const char* name;
        void (*run)(CPxKMeans&);
    };
    const Case cases[] = {
        {"k 0", [](CPxKMeans& k) { k.AutoClassification(0); }},
        {"k -3", [](CPxKMeans& k) { k.AutoClassification(-3); }},
        {"base 1", [](CPxKMeans& k) { k.AutoClassificationFeature(1); }},
        {"base 0", [](CPxKMeans& k) { k.AutoClassificationFeature(0); }},
        {"base^features beyond int", [](CPxKMeans& k) { k.AutoClassificationFeature(50000); }},
    };
    for (const Case& c : cases) {
        km.AutoClassification(2);
        ASSERT_EQ(km.GetClassCount(), 2);
        c.run(km);
        EXPECT_EQ(km.GetClassCount(), 0) << c.name;
        EXPECT_EQ(km.GetNearestClass(0), -1) << c.name;
    }
    EXPECT_EQ(km.SetFeatureWeight(2, 3.0), 0);
    EXPECT_EQ(km.SetFeatureWeight(-1, 3.0), 0);
    EXPECT_EQ(km.GetFeatureWeight(-1), 0.0);
    EXPECT_EQ(km.GetFeatureWeight(2), 0.0);
    EXPECT_EQ(km.GetFeatureWeight(1), 1.0);
    EXPECT_EQ(km.GetValueMax(-1), -1.0);

    CPxKMeans empty(1);
    EXPECT_EQ(empty.GetValueMax(0), -1.0);
    EXPECT_EQ(empty.GetValueMin(0), -1.0);
    empty.AutoClassification(2);
    EXPECT_EQ(empty.GetClassCount(), 0);

    // Items without features are all at distance 0 from every centre: the lowest class takes
    // them all, by either seeding (UBSan checks the empty feature rows are not indexed).
    CPxKMeans featureless(0);
    for (int i = 0; i < 3; ++i) featureless.AddData(nullptr);
    featureless.AutoClassification(2);
    ASSERT_EQ(featureless.GetClassCount(), 1);
    EXPECT_EQ(featureless.GetClass(0)->GetDataCount(), 3);
    featureless.AutoClassificationFeature(3);
    ASSERT_EQ(featureless.GetClassCount(), 1);
    EXPECT_EQ(featureless.GetClass(0)->GetDataCount(), 3);
}

TEST(KMeans, BadIndicesRaiseInvalidArgument) {
    CPxKMeans km(1);
    km.AddData(nullptr, 1.0);
    km.AutoClassification(1);
    EXPECT_THROW(km.GetData(1), CInvalidArgException);
    EXPECT_THROW(km.GetData(-1), CInvalidArgException);
    EXPECT_THROW(km.GetClass(1), CInvalidArgException);
    EXPECT_THROW(km.GetNearestClass(5), CInvalidArgException);
    EXPECT_THROW(km.GetInBoundClass(-1), CInvalidArgException);
    EXPECT_THROW(km.GetClass(0)->GetData(1), CInvalidArgException);
    CArray<double, double> b;
    EXPECT_THROW(km.SetManualBound(1, b), CInvalidArgException);
}

TEST(KMeans, ManualBoxes) {
    CPxKMeans km(1);
    addValues(km, {-1, 0, 3, 5, 5.5, 10, 11});
    km.GetData(0)->SetClass(7);
    CArray<double, double> bounds;
    for (double b : {0, 5, 10}) bounds.Add(b);
    km.ManualClassification(2, bounds, 0);
    ASSERT_EQ(km.GetClassCount(), 2);
    EXPECT_EQ(members(km.GetClass(0)), (std::vector<double>{0, 3, 5}));
    EXPECT_EQ(members(km.GetClass(1)), (std::vector<double>{5.5, 10}));
    EXPECT_DOUBLE_EQ(km.GetClass(1)->GetValueMean(0), 7.75);
    EXPECT_EQ(km.GetClass(1)->GetLowBound(0), 5);
    EXPECT_EQ(km.GetClass(1)->GetHighBound(0), 10);
    EXPECT_EQ(km.GetInBoundClass(0), -1);
    EXPECT_EQ(km.GetInBoundClass(6), -1);
    EXPECT_EQ(km.GetInBoundClass(3), 0);
    EXPECT_EQ(km.GetData(0)->GetClass(), 7);  // item classes are left alone

    // An empty box is still listed.
    CArray<double, double> far;
    for (double b : {100, 200, 300}) far.Add(b);
    km.ManualClassification(2, far, 0);
    ASSERT_EQ(km.GetClassCount(), 2);
    EXPECT_EQ(km.GetClass(0)->GetDataCount(), 0);
    EXPECT_EQ(km.GetClass(0)->GetValueMax(0), -1.0);
    EXPECT_EQ(km.GetClass(0)->GetValueSum(0), 0.0);
    EXPECT_EQ(km.GetClass(0)->GetNormalizedStdDev(0), 0.0);

    // A second feature without boundaries.
    CPxKMeans two(2);
    two.AddData(nullptr, 1, 1);
    EXPECT_THROW(two.ManualClassification(2, bounds, 0), CInvalidArgException);
    EXPECT_EQ(two.GetClassCount(), 0);
}

TEST(KMeans, SortClassesByMeanAndByCount) {
    CPxKMeans km(1);
    addValues(km, {0, 1, 10, 11, 12, 20});
    CArray<double, double> bounds;
    for (double b : {0, 5, 15, 25}) bounds.Add(b);
    km.ManualClassification(3, bounds, 0);
    CPtrArray out;
    // Manual classes have zero normalised means: equal keys keep list order.
    ASSERT_EQ(km.SortClass(out, 0, PXSD_DESCENDING), 1);
    ASSERT_EQ(out.GetSize(), 3);
    EXPECT_EQ(out[0], km.GetClass(0));
    ASSERT_EQ(km.SortClassDataCount(out, PXSD_DESCENDING), 1);
    EXPECT_EQ(out[0], km.GetClass(1));
    EXPECT_EQ(out[1], km.GetClass(0));
    EXPECT_EQ(out[2], km.GetClass(2));

    km.AutoClassification(3);
    ASSERT_EQ(km.SortClass(out, 0, PXSD_DESCENDING), 1);
    ASSERT_EQ(out.GetSize(), km.GetClassCount());
    for (int i = 1; i < out.GetSize(); ++i)
        EXPECT_GE(static_cast<CPxKMClass*>(out[i - 1])->GetNormalizedMean(0),
                  static_cast<CPxKMClass*>(out[i])->GetNormalizedMean(0));
    EXPECT_EQ(km.SortClass(out, 1, PXSD_ASCENDING), 0);
    EXPECT_EQ(out.GetSize(), 0);
}

TEST(KMeans, ItemsOwnTheirCopiesAndAddDataTakesAnyNumbers) {
    CPxKMeans km(3);
    int tag = 0;
    CPxKMData* plain = km.AddData(&tag);  // the one-argument form
    EXPECT_EQ(plain->GetObject(), &tag);
    EXPECT_EQ(plain->GetValue(2), 0.0);
    km.AddData(&tag, 4, 2.5f, 7u);             // ints and floats arrive as doubles
    km.AddData(nullptr, 1.0, 2.0, 3.0, 99.0);  // beyond the feature count: ignored
    const CPxKMData* d = km.GetData(1);
    EXPECT_EQ(d->GetValue(0), 4.0);
    EXPECT_EQ(d->GetValue(1), 2.5);
    EXPECT_EQ(d->GetValue(2), 7.0);
    EXPECT_EQ(km.GetData(2)->GetValue(2), 3.0);
    EXPECT_DOUBLE_EQ(km.GetValueSum(0), 5.0);

    CPxKMData copy(*d);
    copy.GetValue(0) = -1;
    copy.SetNormalized(1, 9);
    EXPECT_EQ(d->GetValue(0), 4.0);
    EXPECT_EQ(d->GetNormalized(1), 0.0);
    EXPECT_EQ(copy.GetObject(), &tag);
    CPxKMData assigned;
    assigned = copy;
    copy.SetAll(0, 5);
    EXPECT_EQ(assigned.GetValue(0), -1.0);
    EXPECT_EQ(assigned.GetFeatureCount(), 3);
    copy.SetAll(3, 1.0);  // outside the features: nothing
}

// ---- a plain k-means as the oracle ----------------------------------------------------------

struct PlainResult {
    std::vector<int> labels;
    std::vector<std::vector<double>> centres;
};

PlainResult plainKMeans(const Rows& raw, const std::vector<double>& w, int k) {
    const size_t n = raw.size(), f = w.size();
    Rows x(n, std::vector<double>(f));
    for (size_t i = 0; i < f; ++i) {
        double lo = raw[0][i], hi = raw[0][i];
        for (const auto& r : raw) lo = std::min(lo, r[i]), hi = std::max(hi, r[i]);
        for (size_t d = 0; d < n; ++d)
            x[d][i] = hi - lo != 0 ? (raw[d][i] - lo) * (w[i] / (hi - lo)) : 1.0;
    }
    PlainResult r{std::vector<int>(n, -1), Rows(k, std::vector<double>(f))};
    for (int j = 0; j < k; ++j)
        for (size_t i = 0; i < f; ++i) r.centres[j][i] = (j + 0.5) * w[i] / k;
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t d = 0; d < n; ++d) {
            int best = 0;
            double bestDist = 0;
            for (int j = 0; j < k; ++j) {
                double s = 0;
                for (size_t i = 0; i < f; ++i)
                    s += (r.centres[j][i] - x[d][i]) * (r.centres[j][i] - x[d][i]);
                if (j == 0 || std::sqrt(s) < bestDist) best = j, bestDist = std::sqrt(s);
            }
            if (best != r.labels[d]) r.labels[d] = best, changed = true;
        }
        for (int j = 0; j < k; ++j) {
            std::vector<double> sum(f, 0.0);
            int count = 0;
            for (size_t d = 0; d < n; ++d)
                if (r.labels[d] == j) {
                    ++count;
                    for (size_t i = 0; i < f; ++i) sum[i] += x[d][i];
                }
            if (count)
                for (size_t i = 0; i < f; ++i) r.centres[j][i] = sum[i] / count;
        }
    }
    return r;
}

TEST(KMeans, MatchesThePlainAlgorithmOnRandomData) {
    std::mt19937 rng(22);
    for (int trial = 0; trial < 14; ++trial) {
        // The last two trials are large enough to share their passes over the worker pool.
        const int f = 1 + trial % 4, k = 2 + trial % 6, n = trial < 12 ? 50 + 37 * trial : 40000;
        std::uniform_real_distribution<double> value(-50, 50), weight(0.25, 3);
        Rows rows(n, std::vector<double>(f));
        for (auto& r : rows)
            for (double& v : r) v = std::round(value(rng) * 4) / 4;  // some equal values
        std::vector<double> w(f);
        CPxKMeans km(f);
        for (int i = 0; i < f; ++i) km.SetFeatureWeight(i, w[i] = weight(rng));
        addRows(km, rows);
        km.AutoClassification(k);
        const PlainResult want = plainKMeans(rows, w, k);
        ASSERT_EQ(itemClasses(km), want.labels) << "trial " << trial;
        int listed = 0;
        for (int j = 0; j < k; ++j) {
            if (std::count(want.labels.begin(), want.labels.end(), j) == 0) continue;
            CPxKMClass* c = km.GetClass(listed++);
            for (int i = 0; i < f; ++i) EXPECT_EQ(c->GetNormalizedMean(i), want.centres[j][i]);
        }
        EXPECT_EQ(km.GetClassCount(), listed);
    }
}

#ifdef PXV_HAVE_OPENCV
TEST(KMeans, SamePartitionAsOpenCVOnSeparatedClusters) {
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0, 0.5);
    // Clusters near the diagonal, where the diagonal seeds start.
    const double centres[4][2] = {{0, 5}, {10, 8}, {20, 25}, {30, 28}};
    Rows rows;
    for (int i = 0; i < 400; ++i) {
        const double* c = centres[i % 4];
        rows.push_back({c[0] + noise(rng), c[1] + noise(rng)});
    }
    CPxKMeans km(2);
    addRows(km, rows);
    km.AutoClassification(4);
    ASSERT_EQ(km.GetClassCount(), 4);

    cv::Mat samples(static_cast<int>(rows.size()), 2, CV_32F);
    for (int i = 0; i < samples.rows; ++i)
        for (int j = 0; j < 2; ++j) samples.at<float>(i, j) = static_cast<float>(rows[i][j]);
    cv::Mat labels, cvCentres;
    cv::setRNGSeed(1);
    cv::setNumThreads(0);  // serial: the peer's thread pool is not instrumented for the sanitizers
    cv::kmeans(samples, 4, labels, cv::TermCriteria(cv::TermCriteria::COUNT, 100, 0), 3,
               cv::KMEANS_PP_CENTERS, cvCentres);
    // Same partition: the label maps are one-to-one.
    std::vector<int> ours = itemClasses(km), map(4, -1);
    for (int i = 0; i < samples.rows; ++i) {
        const int theirs = labels.at<int>(i);
        if (map[ours[i]] < 0) map[ours[i]] = theirs;
        ASSERT_EQ(map[ours[i]], theirs) << "item " << i;
    }
}
#endif

}  // namespace
