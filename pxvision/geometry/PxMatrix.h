// CPxMatrix: whole-matrix operations on row tables (an array of row pointers, each row a
// separately allocated array of the same length), and an optional holder that owns one table.
//
// The operations take only the row table, so the table must know its own dimensions: build it
// with CPxMatrix::Alloc<T>(rows, cols), which records the row count, column count and element
// size in a small header in front of the row pointers, and release it with CPxMatrix::Free.
// Every operation also has an overload taking (rows, cols) explicitly, for tables built by
// other means; such a table must not be given to the forms without dimensions.
//
// Sums of float and double elements accumulate in double precision; the int sum wraps on
// 32-bit overflow. Averages are Sum / N, N = rows * cols.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pxvision/platform/PxExport.h"

class PX_API CPxMatrix {
public:
    CPxMatrix();
    ~CPxMatrix();
    // A copy of an owning holder gets rows of its own (same dimensions and contents); a copy of
    // a non-owning holder refers to the same table without owning it.
    CPxMatrix(const CPxMatrix& other);
    CPxMatrix& operator=(const CPxMatrix& other);

    // ---- allocator that records dimensions ----
    // A rows x cols table of zeroed elements, or null for a negative size or when memory runs
    // out. 0 rows or 0 columns give a valid empty table.
    template <class T>
    static T** Alloc(int rows, int cols) {
        return reinterpret_cast<T**>(AllocTable(rows, cols, sizeof(T)));
    }
    // Releases a table made by Alloc (each row, then the table); null is ignored.
    static void Free(void* table);
    // Dimensions recorded by Alloc (0 for null or a table Alloc did not make).
    static int GetRows(const void* table);
    static int GetCols(const void* table);
    // A new table with the same dimensions and contents, or null.
    static void** Duplicate(const void* table);

    // ---- operations on a table made by Alloc ----
    static double Sum(double** m);
    static float Sum(float** m);
    static int Sum(int** m);
    static double Average(double** m);
    static double Average(float** m);
    static double Average(int** m);
    // Every element v becomes 0 when v < t, else 255.
    static void Threshold(int** m, int t);
    // Threshold at the mean, Sum / N in integer division (nothing happens for N = 0).
    static void Threshold(int** m);
    static void Scale(double** m, double s);
    static void Scale(float** m, float s);
    // Scale by 1 / Sum: the elements then sum to 1 (a zero sum gives infinities or NaNs).
    static void Normalize(double** m);
    static void Normalize(float** m);
    // Smallest element, or with absolute non-zero the smallest absolute value; the largest
    // float when there are no elements. Max likewise, its empty value the lowest float.
    static float Min(float** m, int absolute);
    static float Max(float** m, int absolute);

    // ---- the same operations with explicit dimensions ----
    static double Sum(double** m, int rows, int cols);
    static float Sum(float** m, int rows, int cols);
    static int Sum(int** m, int rows, int cols);
    static double Average(double** m, int rows, int cols);
    static double Average(float** m, int rows, int cols);
    static double Average(int** m, int rows, int cols);
    static void Threshold(int** m, int t, int rows, int cols);
    static void Threshold(int** m, int rows, int cols);
    static void Scale(double** m, double s, int rows, int cols);
    static void Scale(float** m, float s, int rows, int cols);
    static void Normalize(double** m, int rows, int cols);
    static void Normalize(float** m, int rows, int cols);
    static float Min(float** m, int absolute, int rows, int cols);
    static float Max(float** m, int absolute, int rows, int cols);

    // ---- holder ----
    // Replaces the held table by a new owned rows x cols table of T; returns it (null on
    // failure, the holder then empty).
    template <class T>
    T** Create(int rows, int cols) {
        Clean();
        T** t = Alloc<T>(rows, cols);
        if (t) Attach(reinterpret_cast<void**>(t), rows, 1);
        return t;
    }
    // Holds the given table of the given row count; with owns non-zero it must come from Alloc
    // and is freed by the holder. Any table held before is released first.
    void Attach(void** table, int rows, int owns);
    // Gives up the table without freeing it.
    void** Detach();
    void** GetTable() const { return m_ppData; }
    int GetRowCount() const { return m_nRows; }
    int IsOwner() const { return m_bOwner; }

protected:
    // Frees the rows and the table when owned and held; the table pointer becomes null.
    void Clean();

private:
    static void** AllocTable(int rows, int cols, size_t elemSize);

    void** m_ppData;      // the row table
    int32_t m_nReserved;  // kept for layout; no operation reads it
    int32_t m_nRows;      // row count of the held table
    int32_t m_bOwner;     // 1 when the holder frees the table
};
