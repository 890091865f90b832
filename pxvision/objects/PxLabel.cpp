// CPxLabel: connected-component labelling (see PxLabel.h; the pass itself in PxLabelRuns.cpp).
#include "pxvision/objects/PxLabel.h"

#include <algorithm>

#include "pxvision/objects/PxLabelRuns.h"
#include "pxvision/objects/PxObjectStages.h"

namespace {

// The background's value for objects of value: 0, or 255 when the objects are 0.
unsigned char BackgroundOf(unsigned char value) {
    return value == 0 ? 255 : 0;
}

// The connectivity of the background of objects labelled with nb.
PXT_IPNeighbor Complement(PXT_IPNeighbor nb) {
    // With both sides 8-connected, a ring of objects closed only by diagonal steps would be one
    // component while the background leaked through those same diagonals. Opposite connectivities
    // keep its inside and outside apart.
    return nb == NEIGHBOR_8 ? NEIGHBOR_4 : NEIGHBOR_8;
}

// An empty src empties dst too, so an assigned-to labelling cannot keep its former image beside
// the other's counts.
void CopyImageOrEmpty(CPxImage& dst, const CPxImage& src) {
    if (src.CheckCreated()) {
        dst.Create(src);
    } else {
        dst.Destroy();
    }
}

}  // namespace

CPxLabel::CPxLabel()
    : m_Neighbor(NEIGHBOR_4),
      m_pSource(nullptr),
      m_nValue(255),
      m_AOIRect(0, 0, 0, 0),
      m_nTotalCount(0),
      m_nObjectCount(0) {}

CPxLabel::CPxLabel(const CPxLabel& other) : CPxLabel() {
    *this = other;
}

CPxLabel& CPxLabel::operator=(const CPxLabel& other) {
    if (this == &other) return *this;
    m_Neighbor = other.m_Neighbor;
    m_pSource = other.m_pSource;
    m_nValue = other.m_nValue;
    m_nTotalCount = other.m_nTotalCount;
    m_nObjectCount = other.m_nObjectCount;
    m_AOIRect = other.m_AOIRect;
    CopyImageOrEmpty(m_IndexImage, other.m_IndexImage);
    CopyImageOrEmpty(m_AOIMask, other.m_AOIMask);
    m_spans = other.m_spans;
    m_MER = other.m_MER;
    m_pixelCount = other.m_pixelCount;
    // The row table holds pointers into the index image, so it is rebuilt over this object's own
    // copy; copying other's table would make writes here land in other's pixels.
    buildRowTable();
    return *this;
}

CPxLabel::~CPxLabel() {
    Clean();
}

// --- Housekeeping --------------------------------------------------------------------------

void CPxLabel::buildRowTable() {
    m_indexRows.resize(size_t(m_IndexImage.Height()));
    for (int y = 0; y < m_IndexImage.Height(); ++y)
        m_indexRows[size_t(y)] = reinterpret_cast<int*>(m_IndexImage.Get2DData()[y]);
}

void CPxLabel::fillIndex(int32_t value) {
    for (int* row : m_indexRows) std::fill_n(row, m_IndexImage.Width(), value);
}

void CPxLabel::InitIndex() {
    CleanIndex();
    if (!m_pSource) return;
    m_IndexImage.Create(m_pSource->Width(), m_pSource->Height());
    // The row pointers belong to the block just created, and fillIndex walks this table, so it
    // must be rebuilt between the creation and the fill.
    buildRowTable();
    fillIndex(-1);
}

void CPxLabel::CleanIndex() {
    m_IndexImage.Destroy();
    m_indexRows.clear();
}

void CPxLabel::InitMER() {
    // Sized from m_nTotalCount, so the count must be set before this runs.
    m_MER.assign(size_t(std::max(m_nTotalCount, 0)), CRect(0, 0, 0, 0));
    m_pixelCount.assign(m_MER.size(), 0);
}

void CPxLabel::CleanMER() {
    m_MER.clear();
    m_MER.shrink_to_fit();
    m_pixelCount.clear();
    m_pixelCount.shrink_to_fit();
}

void CPxLabel::Clean() {
    CleanIndex();
    CleanMER();
}

int CPxLabel::bind(CPxBImage* source, PXT_IPNeighbor nb) {
    // The index image is rewritten whole by the first pass; re-creating it at the same size
    // keeps its block, so a reused labelling does not pay for fresh memory.
    CleanMER();
    m_nTotalCount = m_nObjectCount = 0;
    m_Neighbor = nb;
    m_pSource = source;
    // Only 8-bit sources are taken. On refusal the index, mask, area and spans are dropped
    // together, so GetIndex gives -1 and Label gives 0 instead of answering from the previous
    // source.
    if (!source || !source->CheckCreated() || source->GetBitCount() != 8) {
        m_pSource = nullptr;
        CleanIndex();
        m_AOIRect = CRect(0, 0, 0, 0);
        m_AOIMask.Destroy();
        m_spans = px::AOISpans();
        return 0;
    }
    // Mask, rectangle and spans are taken here once; a later change to the source's area of
    // interest has no effect on Label or GetIndex until the next Create.
    source->GetAOIInfo(m_AOIRect, m_AOIMask);
    m_spans = px::AOISpans::FromInfo(source->GetImageInfo());
    m_IndexImage.Create(source->Width(), source->Height());
    buildRowTable();
    return 1;
}

// --- Labelling -----------------------------------------------------------------------------

int CPxLabel::labelPass(px::detail::RunTable& table, int firstLabel, PXT_IPNeighbor nb,
                        unsigned char value, bool fillRest) {
    // Finds the runs, joins and numbers them, then writes them out; the numbers must be in the
    // table before it is written. The result is one past the last label: a plain count when
    // firstLabel is 0, the combined total when numbering continues after earlier labels.
    px::detail::FindRuns(*m_pSource, m_spans, value, table);
    const int end = px::detail::NumberRuns(table, nb == NEIGHBOR_8, firstLabel);
    px::detail::WriteRuns(table, m_indexRows.data(), m_IndexImage.Width(),
                          m_IndexImage.Height(), fillRest);
    return end;
}

int CPxLabel::Label(int firstLabel, PXT_IPNeighbor nb, unsigned char value) {
    // WriteRuns goes through the index image's rows at positions found in the source, so the two
    // sizes must match.
    if (!m_pSource || m_IndexImage.Width() != m_pSource->Width() ||
        m_IndexImage.Height() != m_pSource->Height())
        return 0;
    px::detail::RunTable table;
    return labelPass(table, firstLabel, nb, value, false);
}

int CPxLabel::Create(CPxBImage* source, PXT_IPNeighbor nb, unsigned char value) {
    m_nValue = value;
    if (!bind(source, nb)) return 0;
    px::detail::RunTable table;
    m_nObjectCount = m_nTotalCount = labelPass(table, 0, nb, value, true);
    const px::detail::RunTable* tables[] = {&table};
    merFromRuns(tables, 1);
    return m_nTotalCount;
}

int CPxLabel::Create(CPxBImage* source, PXT_IPNeighbor nb, int minSize, int labelBackground,
                     unsigned char value) {
    m_nValue = value;
    if (!bind(source, nb)) return 0;
    px::detail::RunTable objects, background;
    const px::detail::RunTable* tables[] = {&objects, &background};
    // Every exit leaves counts, rectangles and index image in agreement: the labels of the
    // last finished labelling stage, or none (index -1, counts 0).
    if (!px::detail::OpenStage(300)) {
        // bind leaves the index image unfilled, so it is set to -1 here to match the zero counts.
        fillIndex(-1);
        return 0;
    }
    m_nObjectCount = m_nTotalCount = labelPass(objects, 0, nb, value, true);
    // RemoveNoise searches each object inside its rectangle, so the rectangles of the first pass
    // must exist before the next stage.
    merFromRuns(tables, 1);
    px::detail::CloseStage();

    // A refusal here returns 0 but keeps the first pass whole: its index image, counts and
    // rectangles still belong together.
    if (!px::detail::OpenStage(500)) return 0;
    const int removed = RemoveNoise(minSize);
    px::detail::CloseStage();
    // Kept because the members are zeroed before the next stage can be refused, and the count is
    // needed again if nothing was removed.
    const int firstCount = m_nObjectCount;

    // The index image is cleared again (by the next pass's fill), and the counts with it.
    m_nObjectCount = m_nTotalCount = 0;
    CleanMER();
    // The labelling stage ends at 700 when a background pass will take the part up to 900, and at
    // 900 itself otherwise.
    if (!px::detail::OpenStage(labelBackground ? 700 : 900)) {
        fillIndex(-1);
        return 0;
    }
    if (removed == 0) {
        // Nothing was removed: the pass would give the labels the index image already holds.
        m_nObjectCount = m_nTotalCount = firstCount;
    } else {
        // Removal changes the source but not the labels, so a new pass closes the gaps: of objects
        // 0, 1 and 2 with 50, 3 and 40 pixels and minSize 10, object 1 goes and the old 2 becomes
        // 1.
        m_nObjectCount = m_nTotalCount = labelPass(objects, 0, nb, value, true);
    }
    px::detail::CloseStage();
    int passes = 1;
    if (labelBackground) {
        if (!px::detail::OpenStage(900)) {
            // The rectangles were emptied before relabelling, so they are rebuilt for the objects
            // alone before giving up; the counts already match.
            merFromRuns(tables, 1);
            return 0;
        }
        // Numbering starts at the object count and fillRest is false, so object labels stay in
        // place: 2 objects and 3 background components give background labels 2 to 4 and a total
        // of 5.
        m_nTotalCount =
            labelPass(background, m_nObjectCount, Complement(nb), BackgroundOf(value), false);
        px::detail::CloseStage();
        passes = 2;
    }
    const bool go = px::detail::OpenStage(1000);
    // Built before the refusal is acted on, so that even a cancelled last stage leaves rectangles
    // for all the labels already written.
    merFromRuns(tables, passes);
    if (!go) return 0;
    px::detail::CloseStage();
    return m_nTotalCount;
}

// --- Rectangles, pixel counts and noise ---------------------------------------------------

void CPxLabel::merFromRuns(const px::detail::RunTable* const* tables, int count) {
    InitMER();
    // An inside-out start, so the first run of a label replaces every side; right and bottom are
    // inclusive until the loop at the end adds 1.
    const CRect start(m_IndexImage.Width() - 1, m_IndexImage.Height() - 1, 0, 0);
    std::fill(m_MER.begin(), m_MER.end(), start);
    for (int i = 0; i < count; ++i)
        px::detail::AccumulateRuns(*tables[i], 0, m_MER.data(), m_pixelCount.data());
    for (CRect& r : m_MER) {
        r.right += 1;
        r.bottom += 1;
    }
}

void CPxLabel::ComputeMER() {
    InitMER();
    const CRect start(m_IndexImage.Width() - 1, m_IndexImage.Height() - 1, 0, 0);
    std::fill(m_MER.begin(), m_MER.end(), start);
    // Clipped to the index image so that the row and column accesses stay inside it.
    const CRect a = m_AOIRect & m_IndexImage.GetRect();
    for (int y = a.top; y < a.bottom; ++y) {
        const int* row = m_indexRows[size_t(y)];
        for (int x = a.left; x < a.right; ++x) {
            const int label = row[x];
            // Label with a high firstLabel, or SetIndex, can store labels beyond the count; they
            // have no entry in the arrays and are skipped, as is -1.
            if (label < 0 || label >= m_nTotalCount) continue;
            CRect& r = m_MER[size_t(label)];
            // In a 100 x 80 image a label with the single pixel (5, 7) goes from (99, 79, 0, 0) to
            // (5, 7, 5, 7) and ends as (5, 7, 6, 8).
            r.left = std::min<LONG>(r.left, x);
            r.right = std::max<LONG>(r.right, x);
            r.top = std::min<LONG>(r.top, y);
            r.bottom = std::max<LONG>(r.bottom, y);
            ++m_pixelCount[size_t(label)];
        }
    }
    for (CRect& r : m_MER) {
        r.right += 1;
        r.bottom += 1;
    }
}

int CPxLabel::RemoveNoise(int minSize) {
    if (minSize <= 0 || !m_pSource || m_IndexImage.Width() != m_pSource->Width() ||
        m_IndexImage.Height() != m_pSource->Height())
        return 0;
    // The count and the rectangle array are changed separately, so the smaller one bounds the
    // loop.
    const int objects = std::min(m_nObjectCount, int(m_MER.size()));
    const CRect image = m_IndexImage.GetRect();
    // Clearing to 0 would leave objects of value 0 in place while counting them as removed.
    const unsigned char cleared = BackgroundOf(m_nValue);
    int removed = 0;
    for (int label = 0; label < objects; ++label) {
        const CRect r = m_MER[size_t(label)] & image;
        int pixels = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            const int* row = m_indexRows[size_t(y)];
            // Counted from the index image rather than taken from m_pixelCount, so labels edited
            // through SetIndex count as they now stand, within the stored rectangle.
            pixels += int(std::count(row + r.left, row + r.right, label));
        }
        // An object of exactly minSize pixels stays: with minSize 10, 9 pixels are cleared and 10
        // are kept.
        if (pixels >= minSize) continue;
        for (int y = r.top; y < r.bottom; ++y) {
            const int* row = m_indexRows[size_t(y)];
            unsigned char* src = m_pSource->Get2DData()[y];
            // Rectangles of different objects may overlap, so the label is tested pixel by pixel
            // and a neighbour inside the same rectangle is left alone.
            for (int x = r.left; x < r.right; ++x)
                if (row[x] == label) src[x] = cleared;
        }
        ++removed;
    }
    return removed;
}

// --- Accessors ------------------------------------------------------------------------------

CRect CPxLabel::GetMER(int label) const {
    if (label < 0 || label >= int(m_MER.size())) return CRect(0, 0, 0, 0);
    return m_MER[size_t(label)];
}

int CPxLabel::GetPixelCount(int label) const {
    if (label < 0 || label >= int(m_pixelCount.size())) return 0;
    return m_pixelCount[size_t(label)];
}

int CPxLabel::GetIndex(int x, int y) const {
    if (!m_AOIMask.PtInImage(x, y) || !m_AOIMask.GetAt(x, y)) return -1;
    // The mask and the index image are separate images that callers can reach and change, so a
    // position inside one is checked against the other as well.
    if (!m_IndexImage.PtInImage(x, y)) return -1;
    return m_indexRows[size_t(y)][x];
}

int CPxLabel::SetIndex(int x, int y, int label) {
    if (!m_AOIMask.PtInImage(x, y) || !m_AOIMask.GetAt(x, y)) return 0;
    if (!m_IndexImage.PtInImage(x, y)) return 0;
    // Any label value is stored as given; the counts, rectangles and pixel counts keep describing
    // the state before the edit.
    m_indexRows[size_t(y)][x] = label;
    return 1;
}
