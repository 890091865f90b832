// Stage "kmeans": k-means (k = 3) of the labelled objects by one feature, the share of their
// rectangle they fill with their holes filled in (boxes fill it, round parts about pi / 4, the
// tilted bar far less). The checks: three classes, and two objects share a class exactly when
// the parts they show have the same shape. The picture paints each object in its class's
// colour.
#include <map>

#include "../ProfileTools.h"
#include "DemoStage.h"
#include "pxvision/detect/PxKMeans.h"

namespace pxv::demo {

namespace {

constexpr int kClasses = 3;

// Per object label: its pixels plus those of the background components inside its rectangle
// (its holes), over the rectangle's area.
std::vector<double> fillRatios(CPxLabel& labels) {
    const int objects = labels.GetObjectCount();
    std::vector<double> filled(size_t(objects), 0.0);
    for (int o = 0; o < objects; ++o) filled[size_t(o)] = labels.GetPixelCount(o);
    for (int b = objects; b < labels.GetTotalCount(); ++b) {
        const CRect hole = labels.GetMER(b);
        for (int o = 0; o < objects; ++o) {
            const CRect box = labels.GetMER(o);
            CRect inside;
            inside.IntersectRect(&hole, &box);
            if (inside == hole && hole != box) filled[size_t(o)] += labels.GetPixelCount(b);
        }
    }
    for (int o = 0; o < objects; ++o) {
        const CRect box = labels.GetMER(o);
        filled[size_t(o)] /= double(box.Width()) * box.Height();
    }
    return filled;
}

}  // namespace

Result KMeansStage(Context& c) {
    Result r;
    const std::vector<double> fill = fillRatios(c.labels);
    CPxKMeans km(1);
    for (double f : fill) km.AddDataValues(nullptr, &f, 1);
    km.AutoClassification(kClasses);
    std::map<const void*, int> classOf;
    for (int i = 0; i < km.GetClassCount(); ++i)
        for (int m = 0; m < km.GetClass(i)->GetDataCount(); ++m)
            classOf[km.GetClass(i)->GetData(m)] = i;
    // Pairs of objects: same class exactly when the same shape.
    int pairs = 0, agree = 0;
    std::string classes;
    for (int a = 0; a < km.GetDataCount(); ++a) {
        const int pa = PartAt(c.expected, c.labels.GetMER(a));
        classes += std::to_string(classOf[km.GetData(a)]);
        for (int b = a + 1; b < km.GetDataCount(); ++b) {
            const int pb = PartAt(c.expected, c.labels.GetMER(b));
            if (pa < 0 || pb < 0) continue;
            ++pairs;
            const bool sameShape =
                c.expected.parts[size_t(pa)].shape == c.expected.parts[size_t(pb)].shape;
            agree += sameShape == (classOf[km.GetData(a)] == classOf[km.GetData(b)]);
        }
    }
    r.Check(km.GetClassCount() == kClasses, "%d classes", km.GetClassCount());
    r.Check(pairs > 0 && agree == pairs, "%d of %d object pairs grouped as their shapes", agree,
            pairs);
    // The objects painted by class.
    const Rgb colours[] = {{240, 80, 60}, {70, 170, 250}, {120, 220, 90}, {230, 200, 60}};
    Canvas canvas(c.labels.Width(), c.labels.Height());
    for (int y = 0; y < c.labels.Height(); ++y) {
        const int* index = c.labels.Get2DIndex()[y];
        for (int x = 0; x < c.labels.Width(); ++x) {
            const int l = index[x];
            if (l < 0 || l >= km.GetDataCount()) continue;
            canvas.Put(x, y, colours[classOf[km.GetData(l)] % 4]);
        }
    }
    r.picture = c.Write(canvas.Image(), "kmeans");
    r.Say(
        "%d objects in %d classes after %d passes (classes %s); %d of %d pairs grouped as "
        "their shapes",
        km.GetDataCount(), km.GetClassCount(), km.GetPassCount(), classes.c_str(), agree, pairs);
    return r;
}

}  // namespace pxv::demo
