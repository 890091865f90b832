// CPxSegmentation: labelling, segment objects, containment tree, border rule and hole filling
// (see PxSegmentation.h).
#include "pxvision/objects/PxSegmentation.h"

#include <algorithm>

#include "pxvision/frame/PxProgressManager.h"
#include "pxvision/objects/PxObjectStages.h"

CPxSegmentation::CPxSegmentation()
    : m_pSource(nullptr), m_nSOCount(0), m_nObjectSOCount(0), m_bUpdateImage(0) {}

CPxSegmentation::~CPxSegmentation() {
    Clean();
}

void CPxSegmentation::Clean() {
    // The array holds untyped pointers, so the cast is needed for the destructor to run. The two
    // counts are left alone here; Initialize zeroes them and Segmentation sets them anew.
    for (int i = 0; i < m_SegObjects.GetSize(); ++i)
        delete static_cast<CPxSegObject*>(m_SegObjects[i]);
    m_SegObjects.RemoveAll();
}

void CPxSegmentation::Initialize() {
    Clean();
    m_nSOCount = m_nObjectSOCount = 0;
}

// Compacts in place: kept never passes i, so no unread entry is overwritten. Valid flags 1, 0, 1
// leave two entries, the third moved to index 1, and from then on an index may differ from the
// label in m_nID.
void CPxSegmentation::RemoveInvalidSO() {
    int kept = 0, removed = 0;
    for (int i = 0; i < m_SegObjects.GetSize(); ++i) {
        CPxSegObject* so = GetSO(i);
        if (so->CheckValid()) {
            m_SegObjects[kept++] = so;
        } else {
            delete so;
            ++removed;
        }
    }
    m_SegObjects.SetSize(kept);
    m_nSOCount -= removed;
    // CheckParent invalidates object segments and no background ones, so each removal lowers the
    // object count as well.
    m_nObjectSOCount -= removed;
}

void CPxSegmentation::labelSource() {
    const PXT_IPNeighbor nb = m_Info.neighbor == 1 ? NEIGHBOR_8 : NEIGHBOR_4;
    m_Label.Create(m_pSource, nb, m_Info.minSize, 1, 255);
}

int CPxSegmentation::Create(CPxBImage* source, int updateImage) {
    // Runs before the source is checked, so a refused source also drops the segments of the
    // previous call.
    Initialize();
    m_pSource = source;
    m_bUpdateImage = updateImage;
    if (!source || !source->CheckCreated() || source->GetBitCount() != 8) return 0;
    // A cancel inside the labelling's own stages is seen by the next stage opened here.
    if (!px::detail::OpenStage(300)) return 0;
    labelSource();
    px::detail::CloseStage();
    if (!px::detail::OpenStage(700)) return 0;
    // A result of 0 is not an error here: it asks for the second pass below.
    int done = Segmentation();
    px::detail::CloseStage();
    if (done) {
        if (!px::detail::OpenStage(1000)) return 0;
        px::detail::CloseStage();
        return 1;
    }

    // Border removal or hole filling changed the image: once more on the image as it now is.
    Initialize();
    if (!px::detail::OpenStage(800)) return 0;
    // Relabelling can number the components differently, so the segments of the first pass had to
    // be deleted before this.
    labelSource();
    px::detail::CloseStage();
    if (!px::detail::OpenStage(900)) return 0;
    done = Segmentation();
    px::detail::CloseStage();
    if (done) return 1;
    PXF_GetProgressManager().Cancel();
    return 0;
}

void CPxSegmentation::findStartPoints() {
    int** index = m_Label.Get2DIndex();
    for (int i = 0; i < m_SegObjects.GetSize(); ++i) {
        CPxSegObject* so = GetSO(i);
        const CRect& r = so->m_MER;
        so->m_nStartX = r.left;
        so->m_nStartY = r.top;
        // The start point stays at the rectangle's corner and m_nValue at 0; reading the index row
        // or the source for an empty rectangle could leave the image.
        if (r.left >= r.right || r.top >= r.bottom) continue;  // no pixels
        const int* row = index[r.top];
        for (int x = r.left; x < r.right; ++x) {
            if (row[x] == so->m_nID) {
                so->m_nStartX = x;
                break;
            }
        }
        so->m_nValue = m_pSource->Get2DData()[so->m_nStartY][so->m_nStartX];
    }
}

int CPxSegmentation::Segmentation() {
    Clean();
    m_nSOCount = m_Label.GetTotalCount();
    m_nObjectSOCount = m_Label.GetObjectCount();
    // Returning 1 keeps Create from starting a second pass when there is nothing to segment; the
    // counts are set but no segment objects exist.
    if (!m_pSource || !m_Label.Get2DIndex()) return 1;
    for (int label = 0; label < m_nSOCount; ++label) {
        CPxSegObject* so = new CPxSegObject(this);
        so->m_nID = label;
        // Rectangles of labels without pixels are inverted; they are kept empty here.
        so->m_MER = m_Label.GetMER(label) & m_Label.GetIndexImage().GetRect();
        // Every pixel of a label lies in its rectangle; hole filling moves counts on.
        so->m_nPixelCount = m_Label.GetPixelCount(label);
        m_SegObjects.Add(so);
    }
    findStartPoints();
    // Numbers are given before CheckParent applies the border rule, so a removed object keeps its
    // number and the remaining ones can have gaps: if object 2 of 3 is removed, 1 and 3 stay.
    int number = 1;
    for (int label = 0; label < m_nObjectSOCount; ++label)
        if (GetSO(label)->m_bValid) GetSO(label)->m_nObjectNumber = number++;

    // Has to precede FillHole, which relies on the child lists and validity flags set here.
    const int touching = CheckParent();
    const int filled = m_Info.fillHoles ? FillHole() : 0;
    // Touching objects count only when removeBorder is on. With two touching objects and both
    // rules off the result is 1; with removeBorder on it is 0.
    return ((m_Info.removeBorder && touching > 0) || (m_Info.fillHoles && filled > 0)) ? 0 : 1;
}

int CPxSegmentation::CheckParent() {
    m_Tracer.Create(m_Label.Width(), m_Label.Height(), m_Label.Get2DIndex(),
                    m_Label.GetAOIMask().Get2DData());
    int touching = 0;
    for (int i = 0; i < m_SegObjects.GetSize(); ++i) {
        CPxSegObject* so = GetSO(i);
        if (!so->m_bValid) continue;
        m_Tracer.Trace(so->m_nID, so->m_nStartX, so->m_nStartY, 0);
        so->SetBoundary(&m_Tracer.GetPtArray(), m_Tracer.GetPtCount());
        so->m_nConnectBorder = m_Tracer.GetConnectBorder();
        if (!so->m_nConnectBorder) {
            const int parent = m_Tracer.GetConnectIndex();
            // Segmentation has already created every segment, so a parent can be linked even if
            // its own trace comes later in this loop. The range check drops an index that names no
            // segment.
            if (parent >= 0 && parent < m_SegObjects.GetSize()) {
                so->m_nParent = parent;
                GetSO(parent)->m_Children.Add(UINT(i));
            }
        } else if (so->m_nID < m_nObjectSOCount) {
            // Background segments that reach the edge get no parent but are neither counted nor
            // invalidated.
            ++touching;
            if (m_Info.removeBorder) {
                so->m_bValid = 0;
                // Clears source pixels by their label, and the index rows keep that label, so
                // tracing the segments that follow still sees the same neighbours.
                if (m_bUpdateImage) so->DeleteObInfo();
            }
        }
        // Emptied for the next segment; its storage is kept for the next chain.
        m_Tracer.GetPtArray().RemoveAll();
    }
    m_Tracer.RemovePtArray();
    return touching;
}

int CPxSegmentation::FillHole() {
    int** index = m_Label.Get2DIndex();
    int filledObjects = 0;
    for (int i = 0; i < m_nObjectSOCount && i < m_SegObjects.GetSize(); ++i) {
        CPxSegObject* object = GetSO(i);
        if (!object->m_bValid || object->m_Children.GetSize() == 0) continue;
        for (int c = 0; c < object->m_Children.GetSize(); ++c) {
            const int hole = int(object->m_Children[c]);
            if (hole < m_nObjectSOCount) continue;  // only background components are holes
            // A hole lies inside its object's rectangle, so its own rectangle bounds the scan.
            CPxSegObject* child = GetSO(hole);
            // The intersection is taken in the shared index image, and pixels with another label
            // are skipped, so an object nested inside the hole keeps its label and its pixels.
            const CRect r = object->m_MER & child->m_MER;
            int moved = 0;
            for (int y = r.top; y < r.bottom; ++y) {
                int* row = index[y];
                unsigned char* src = m_pSource->Get2DData()[y];
                for (int x = r.left; x < r.right; ++x) {
                    if (row[x] != hole) continue;
                    row[x] = object->m_nID;
                    // Turns the hole into object pixels in the source, so the second pass labels a
                    // solid object and does not find this hole again.
                    if (m_bUpdateImage) src[x] = 255;
                    ++moved;
                }
            }
            // Moves the count without changing the sum: an object of 500 pixels with a hole of 20
            // becomes 520, and the hole's segment remains with 0.
            object->m_nPixelCount += moved;
            child->m_nPixelCount -= moved;
        }
        // Once the list is empty, shrinking or expanding the object no longer recurses into the
        // merged holes.
        object->m_Children.RemoveAll();
        ++filledObjects;
    }
    return filledObjects;
}
