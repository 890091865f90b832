/*
 * Allocates row tables with a header in front, computes sums, extremes, thresholds and scalings
 * over them, and manages the single table a holder refers to. The forms without dimensions read
 * them from the header and forward to the explicit forms, which walk the elements through ForEach.
 * The pointer handed out lies behind the header, so a table must go back through Free and not
 * std::free. The holder releases through Clean whenever its table is replaced or it is destroyed,
 * and Detach passes that duty to the caller.
 */
#include "pxvision/geometry/PxMatrix.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Sits in front of the row pointers of a table made by Alloc.
struct TableHeader {
    uint32_t magic;
    int32_t rows;
    int32_t cols;
    int32_t elemSize;
};
constexpr uint32_t kMagic = 0x4D585442u;  // "BTXM"
static_assert(sizeof(TableHeader) % alignof(void*) == 0, "row pointers stay aligned");

const TableHeader* HeaderOf(const void* table) {
    // A null result here becomes 0 rows and 0 columns in GetRows and GetCols, which turns the
    // operations into no-ops on an empty table.
    if (!table) return nullptr;
    const TableHeader* h = reinterpret_cast<const TableHeader*>(table) - 1;
    return h->magic == kMagic ? h : nullptr;
}

template <class T, class F>
void ForEach(T** m, int rows, int cols, F f) {
    // With nothing to visit f is not called, so callers return their starting value, such as 0 for
    // a sum.
    if (!m || rows <= 0 || cols <= 0) return;
    for (int r = 0; r < rows; ++r) {
        T* row = m[r];
        for (int c = 0; c < cols; ++c) f(row[c]);
    }
}

double Count(int rows, int cols) {
    // Multiplying as double keeps large dimensions from overflowing int.
    return rows > 0 && cols > 0 ? static_cast<double>(rows) * cols : 0.0;
}

template <class T>
double SumReal(T** m, int rows, int cols) {
    double s = 0;
    ForEach(m, rows, cols, [&](T v) { s += v; });
    return s;
}

}  // namespace

// ---- allocator ----

void** CPxMatrix::AllocTable(int rows, int cols, size_t elemSize) {
    if (rows < 0 || cols < 0) return nullptr;
    // One block holds the header and the row pointers; 3 rows with 8-byte pointers take 16 + 24 =
    // 40 bytes.
    void* block = std::malloc(sizeof(TableHeader) + static_cast<size_t>(rows) * sizeof(void*));
    if (!block) return nullptr;
    TableHeader* h = static_cast<TableHeader*>(block);
    h->magic = kMagic;
    h->rows = rows;
    h->cols = cols;
    h->elemSize = static_cast<int32_t>(elemSize);
    void** table = reinterpret_cast<void**>(h + 1);
    for (int r = 0; r < rows; ++r) {
        // Each row is its own allocation (at least one byte, so that it is never null).
        table[r] = std::calloc(cols > 0 ? static_cast<size_t>(cols) : 1, elemSize);
        // A failed row undoes the rows made so far and the block, so a null result leaves nothing
        // allocated.
        if (!table[r]) {
            for (int k = 0; k < r; ++k) std::free(table[k]);
            std::free(block);
            return nullptr;
        }
    }
    return table;
}

void CPxMatrix::Free(void* table) {
    if (!table) return;
    TableHeader* h = reinterpret_cast<TableHeader*>(table) - 1;
    if (h->magic != kMagic) return;  // not ours: leave it alone rather than corrupt the heap
    void** rows = static_cast<void**>(table);
    // The row count comes from the header, so the rows must go before the block that holds it.
    for (int r = 0; r < h->rows; ++r) std::free(rows[r]);
    h->magic = 0;
    std::free(h);
}

int CPxMatrix::GetRows(const void* table) {
    const TableHeader* h = HeaderOf(table);
    return h ? h->rows : 0;
}

int CPxMatrix::GetCols(const void* table) {
    const TableHeader* h = HeaderOf(table);
    return h ? h->cols : 0;
}

void** CPxMatrix::Duplicate(const void* table) {
    const TableHeader* h = HeaderOf(table);
    if (!h) return nullptr;
    void** copy = AllocTable(h->rows, h->cols, static_cast<size_t>(h->elemSize));
    if (!copy) return nullptr;
    void* const* src = static_cast<void* const*>(table);
    // Rows are separate allocations, so they are copied one at a time, as raw bytes; element types
    // must allow that.
    for (int r = 0; r < h->rows; ++r)
        std::memcpy(copy[r], src[r], static_cast<size_t>(h->cols) * h->elemSize);
    return copy;
}

// ---- operations with explicit dimensions ----

double CPxMatrix::Sum(double** m, int rows, int cols) {
    return SumReal(m, rows, cols);
}

float CPxMatrix::Sum(float** m, int rows, int cols) {
    return static_cast<float>(SumReal(m, rows, cols));
}

int CPxMatrix::Sum(int** m, int rows, int cols) {
    uint32_t s = 0;  // wraps like 32-bit integer arithmetic, without undefined overflow
    ForEach(m, rows, cols, [&](int v) { s += static_cast<uint32_t>(v); });
    // The elements 2147483647 and 1 therefore sum to -2147483648.
    return static_cast<int>(s);
}

double CPxMatrix::Average(double** m, int rows, int cols) {
    // An empty table gives 0 / 0.0, a NaN, in all three averages.
    return Sum(m, rows, cols) / Count(rows, cols);
}

double CPxMatrix::Average(float** m, int rows, int cols) {
    return Sum(m, rows, cols) / Count(rows, cols);
}

double CPxMatrix::Average(int** m, int rows, int cols) {
    // The sum has already wrapped to 32 bits here, so this is the mean only while the sum fits an
    // int.
    return Sum(m, rows, cols) / Count(rows, cols);
}

void CPxMatrix::Threshold(int** m, int t, int rows, int cols) {
    ForEach(m, rows, cols, [&](int& v) { v = v < t ? 0 : 255; });
}

void CPxMatrix::Threshold(int** m, int rows, int cols) {
    // Keeps n from being 0 in the division below.
    if (rows <= 0 || cols <= 0) return;
    const int64_t n = static_cast<int64_t>(rows) * cols;
    // The quotient is cut towards zero: 1, 2, 4, 6 sum to 13, 13 / 4 gives 3, and the elements
    // become 0, 0, 255, 255.
    Threshold(m, static_cast<int>(Sum(m, rows, cols) / n), rows, cols);
}

void CPxMatrix::Scale(double** m, double s, int rows, int cols) {
    ForEach(m, rows, cols, [&](double& v) { v *= s; });
}

void CPxMatrix::Scale(float** m, float s, int rows, int cols) {
    ForEach(m, rows, cols, [&](float& v) { v *= s; });
}

void CPxMatrix::Normalize(double** m, int rows, int cols) {
    // The sum is complete before Scale changes the first element. Elements 1 and 3 are scaled by
    // 0.25 to 0.25 and 0.75.
    Scale(m, 1 / Sum(m, rows, cols), rows, cols);
}

void CPxMatrix::Normalize(float** m, int rows, int cols) {
    Scale(m, 1 / Sum(m, rows, cols), rows, cols);
}

float CPxMatrix::Min(float** m, int absolute, int rows, int cols) {
    float best = FLT_MAX;
    // A NaN fails the comparison and is passed over. For -3 and 2 the result is -3, or 2 when
    // absolute is set.
    ForEach(m, rows, cols, [&](float v) {
        const float a = absolute ? std::fabs(v) : v;
        if (a < best) best = a;
    });
    return best;
}

float CPxMatrix::Max(float** m, int absolute, int rows, int cols) {
    // The start must lie below negative elements; FLT_MIN would not do, as it is the smallest
    // normal positive float.
    float best = -FLT_MAX;
    ForEach(m, rows, cols, [&](float v) {
        const float a = absolute ? std::fabs(v) : v;
        if (a > best) best = a;
    });
    return best;
}

// ---- operations on a table made by Alloc ----

#define PXM_DIMS(m) GetRows(m), GetCols(m)
// The macro expands to two arguments, so this call picks the overload with dimensions rather than
// calling itself.
double CPxMatrix::Sum(double** m) {
    return Sum(m, PXM_DIMS(m));
}
float CPxMatrix::Sum(float** m) {
    return Sum(m, PXM_DIMS(m));
}
int CPxMatrix::Sum(int** m) {
    return Sum(m, PXM_DIMS(m));
}
double CPxMatrix::Average(double** m) {
    return Average(m, PXM_DIMS(m));
}
double CPxMatrix::Average(float** m) {
    return Average(m, PXM_DIMS(m));
}
double CPxMatrix::Average(int** m) {
    return Average(m, PXM_DIMS(m));
}
void CPxMatrix::Threshold(int** m, int t) {
    Threshold(m, t, PXM_DIMS(m));
}
void CPxMatrix::Threshold(int** m) {
    Threshold(m, PXM_DIMS(m));
}
void CPxMatrix::Scale(double** m, double s) {
    Scale(m, s, PXM_DIMS(m));
}
void CPxMatrix::Scale(float** m, float s) {
    Scale(m, s, PXM_DIMS(m));
}
void CPxMatrix::Normalize(double** m) {
    Normalize(m, PXM_DIMS(m));
}
void CPxMatrix::Normalize(float** m) {
    Normalize(m, PXM_DIMS(m));
}
float CPxMatrix::Min(float** m, int absolute) {
    return Min(m, absolute, PXM_DIMS(m));
}
float CPxMatrix::Max(float** m, int absolute) {
    return Max(m, absolute, PXM_DIMS(m));
}
#undef PXM_DIMS

// ---- holder ----

CPxMatrix::CPxMatrix() : m_ppData(nullptr), m_nReserved(0), m_nRows(0), m_bOwner(0) {}

CPxMatrix::~CPxMatrix() {
    Clean();
}

// Delegating to the default constructor first sets the fields to empty, so the Clean inside the
// assignment finds no table to free.
CPxMatrix::CPxMatrix(const CPxMatrix& other) : CPxMatrix() {
    *this = other;
}

CPxMatrix& CPxMatrix::operator=(const CPxMatrix& other) {
    // Without this test Clean would free the table that is about to be copied.
    if (this == &other) return *this;
    Clean();
    if (other.m_ppData && other.m_bOwner) {
        void** copy = Duplicate(other.m_ppData);
        // If the copy fails, the holder stays empty after the Clean above.
        if (copy) Attach(copy, other.m_nRows, 1);
    } else {
        // The table is shared, so its owner must keep it alive as long as this holder uses it.
        Attach(other.m_ppData, other.m_nRows, 0);
    }
    m_nReserved = other.m_nReserved;
    return *this;
}

void CPxMatrix::Attach(void** table, int rows, int owns) {
    // The old table is freed before the new pointer is stored, so table must not be the one this
    // holder already owns.
    Clean();
    m_ppData = table;
    m_nRows = table ? rows : 0;
    m_bOwner = (table && owns) ? 1 : 0;
}

// Ask IsOwner before calling this, as the flag is reset here; if it was 1, the caller must now
// call Free.
void** CPxMatrix::Detach() {
    void** t = m_ppData;
    m_ppData = nullptr;
    m_nRows = 0;
    m_bOwner = 0;
    return t;
}

void CPxMatrix::Clean() {
    // Clearing the fields afterwards makes a second call do nothing, which Create followed by
    // Attach relies on.
    if (m_bOwner && m_ppData) Free(m_ppData);
    m_ppData = nullptr;
    m_nRows = 0;
    m_bOwner = 0;
}
