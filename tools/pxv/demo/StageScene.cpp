// Stage "scene": the frame, its empty background and the shifted second frame are written as
// pictures; the frame is read back and must hold the same pixels.
#include <cstring>

#include "../Command.h"
#include "DemoStage.h"

namespace pxv::demo {

Result SceneStage(Context& c) {
    Result r;
    const px::DemoScene& s = c.scene;
    r.picture = c.Write(s.image, "scene");
    c.Write(s.background, "background");
    c.Write(s.shifted, "shifted");
    CPxImage loaded;
    ReadImage(loaded, r.picture);
    const CPxImage shown = c.Shown(s.image);
    const bool same = loaded.GetDataSizeBytes() == shown.GetDataSizeBytes() &&
                      memcmp(loaded.GetData(), shown.GetData(), shown.GetDataSizeBytes()) == 0;
    r.Check(same, "the picture read back differs from the frame");
    int parts = 0;
    for (const px::DemoPart& p : s.parts) parts += p.blob >= 0;
    r.Say("%d x %d grey, %d parts in %d blobs, %d holes, %d specks; written and read back %s",
          s.image.Width(), s.image.Height(), parts, s.blobs, HoleCount(s), s.specks,
          same ? "identical" : "DIFFERENT");
    return r;
}

}  // namespace pxv::demo
