// Data table: rows of typed cells (CPxRData) described by a header of columns that each have a
// type, a numeric ID and a description.
//
// CPxRDataArray is one row and owns its cells; CPxRDTHeader is the column header; CPxRDataTable
// owns its rows and holds one header. Cells start untyped and take their type from the first
// value set into them; nothing forces a cell to its column's type. Rows set from outside may
// have another number of cells than the header has columns: cell accessors then answer null
// for the missing cells and the writers skip them (returning 0).
//
// A row index outside the table, or a column index outside the header in the header's
// per-column accessors, raises CInvalidArgException (as the platform arrays do).
#pragma once

#include "pxvision/data/PxRData.h"
#include "pxvision/platform/PxArray.h"

class PX_API CPxRDataArray {
public:
    CPxRDataArray() { OnConstructed(); }
    explicit CPxRDataArray(int n);
    CPxRDataArray(const CPxRDataArray&) = delete;
    CPxRDataArray& operator=(const CPxRDataArray&) = delete;
    virtual ~CPxRDataArray();

    // Deletes all cells, then n empty cells (type -1, ID -1); returns 1.
    int Create(int n);
    // Deletes all cells, then one cell per entry, allocated for that type; returns 1.
    int Create(CArray<int, int>& types);
    // Appends n empty cells.
    void AddCount(int n);
    // Appends the cell; the row takes ownership (a null cell leaves an empty slot).
    void Add(CPxRData* cell);
    int GetCount() const { return m_array.GetCount(); }
    // The cell, or null for an index outside the row.
    CPxRData* GetAt(int i) const;
    // Index of the first cell whose ID equals id, or -1.
    int GetIndex(int id) const;
    // Deletes every cell and empties the row; returns 1.
    int RemoveAll();
    // 0 for an index outside the row or an empty slot; otherwise deletes the cell, closes the
    // gap and returns 1.
    int RemoveAt(int i);
    // Cell i becomes a deep copy of the value (the row keeps its own cell); 0 when the row has
    // no cell i or the value is null, else 1.
    int SetAt(int i, CPxRData* value);
    // Cell i's Set with the value; 0 when the row has no cell i, else 1.
    int SetAt(int i, const int& v);
    int SetAt(int i, const double& v);
    int SetAt(int i, const CString& v);
    int SetAt(int i, const CPoint& v);
    // Appends empty cells, or deletes the cells from index n on; returns 1.
    int SetCount(int n);

protected:
    void Clean();
    void OnConstructed() {}

    CPtrArray m_array;  // owned CPxRData*
};

class PX_API CPxRDTHeader {
public:
    CPxRDTHeader();
    CPxRDTHeader(const CPxRDTHeader& other);
    CPxRDTHeader& operator=(const CPxRDTHeader& other);
    ~CPxRDTHeader() = default;

    int GetCount() const { return m_types.GetCount(); }
    // RemoveAll, then AddCount(n); returns 1.
    int Create(int n);
    // Appends n columns: type -1, ID -1, empty description.
    void AddCount(int n);
    // 0 when id is not -1 and already taken; otherwise appends the column (mapping its ID) and
    // returns 1.
    int Add(PXT_RDataType type, int id, const char* description);
    // 0 and no change when id is not -1 and already taken (by any column, this one included);
    // otherwise sets the column's type, ID and description, moves its map entry, returns 1.
    int SetAt(int index, PXT_RDataType type, int id, const char* description);
    // Removes the column; the map indices of the later columns decrease by 1.
    void RemoveAt(int index);
    // No columns, empty map.
    void RemoveAll();
    // The column index of the ID, or -1.
    int GetIndex(int id) const;

    PXT_RDataType GetType(int index) const;
    void SetType(int index, PXT_RDataType type);
    int GetID(int index) const { return m_IDs.GetAt(index); }
    // Sets the column's ID and moves its map entry (none for -1). An ID already taken by another
    // column is refused: 0 and no change; otherwise 1.
    int SetID(int index, int id);
    CString GetDescription(int index) const { return m_descriptions.GetAt(index); }
    void SetDescription(int index, const char* description);

protected:
    void Clean() { RemoveAll(); }

private:
    void copyFrom(const CPxRDTHeader& other);

    CArray<int, int> m_types;
    CArray<int, int> m_IDs;
    CStringArray m_descriptions;
    CMap<int, int, int, int> m_map;  // ID -> column index, for every ID other than -1
};

class PX_API CPxRDataTable {
public:
    CPxRDataTable() = default;
    CPxRDataTable(const CPxRDataTable&) = delete;
    CPxRDataTable& operator=(const CPxRDataTable&) = delete;
    ~CPxRDataTable() { Clean(); }

    // Clean; a header of cols columns; rows rows of cols empty cells; returns 1.
    int Create(int rows, int cols);
    // Clean; the header becomes a copy of the given one; no rows; returns 1.
    int Create(CPxRDTHeader& header);

    CPxRDTHeader& GetHeader() { return m_header; }
    const CPxRDTHeader& GetHeader() const { return m_header; }
    int GetRowCount() const { return m_rows.GetCount(); }
    int GetColCount() const { return m_header.GetCount(); }

    // Appends n rows of as many empty cells as the header has columns; returns the row count.
    int AddRowCount(int n);
    // Appends n empty cells to every row and n columns to the header; returns the column count.
    int AddColCount(int n);
    // The header's Add only: existing rows are not extended.
    int AddColumn(PXT_RDataType type, int id, const char* description);
    // Grow with AddRowCount/AddColCount, or shrink (rows from index n on deleted; columns removed
    // with RemoveCol); return 1.
    int SetRowCount(int n);
    int SetColCount(int n);
    // Deletes the row; returns 1.
    int RemoveRow(int r);
    // Deletes cell c of every row that has it and header column c; returns 1.
    int RemoveCol(int c);

    CPxRDataArray* GetAt(int r) const;
    // The table takes the row in that place; the previous row is not deleted (the caller keeps
    // it).
    void SetAt(int r, CPxRDataArray* row);
    // The cell, or null when row r has no cell c.
    CPxRData* GetAt(int r, int c) const;
    // The cell's storage, or null when row r has no cell c.
    void* GetAtPtr(int r, int c) const;
    // Cell (r, c) becomes a deep copy / takes the value; 0 when row r has no cell c, else 1.
    int SetAt(int r, int c, CPxRData* value);
    int SetAt(int r, int c, const int& v);
    int SetAt(int r, int c, const double& v);
    int SetAt(int r, int c, const CString& v);
    int SetAt(int r, int c, const CPoint& v);
    // Copies the value at the pointer into the cell by the cell's own type (an untyped cell takes
    // nothing); 0 when row r has no cell c, else 1.
    int SetAtPtr(int r, int c, void* value);

    // One entry per header column: the row's cell, or null where the row is shorter; returns 1.
    int GetRow(int r, CTypedPtrArray<CPtrArray, CPxRData*>& cells) const;
    // One entry per row: its cell c, or null; returns 1.
    int GetCol(int c, CTypedPtrArray<CPtrArray, CPxRData*>& cells) const;
    // Cell i of row r becomes a copy of value i, for every value of the array (cells the row
    // does not have are skipped); returns 1.
    int SetRow(int r, CPxRDataArray& values);
    // Cell c of row i becomes a copy of value i; more values than rows raises
    // CInvalidArgException before anything is written; returns 1.
    int SetCol(int c, CPxRDataArray& values);

protected:
    void Clean();

private:
    CPxRDataArray* row(int r) const { return static_cast<CPxRDataArray*>(m_rows.GetAt(r)); }

    CPtrArray m_rows;  // owned CPxRDataArray*
    CPxRDTHeader m_header;
};
