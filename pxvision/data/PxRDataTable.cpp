/*
 * Stores values in rows of heap-allocated cells under a header of column types, IDs and
 * descriptions. A table access finds the row, then the cell in it, and passes the value to the
 * cell's own Set, which settles the cell's type; the header's types are not applied to cells here.
 * The header keeps three parallel arrays and a map from ID to column index, and its edits have to
 * keep all four in step. Ownership runs downward: the table deletes its rows, and a row deletes
 * its cells.
 */
#include "pxvision/data/PxRDataTable.h"

// ---- CPxRDataArray ----------------------------------------------------------------------------

CPxRDataArray::CPxRDataArray(int n) {
    OnConstructed();
    Create(n);
}

CPxRDataArray::~CPxRDataArray() {
    Clean();
}

void CPxRDataArray::Clean() {
    for (void* p : m_array) delete static_cast<CPxRData*>(p);
    m_array.RemoveAll();
}

int CPxRDataArray::RemoveAll() {
    Clean();
    return 1;
}

int CPxRDataArray::Create(int n) {
    Clean();
    AddCount(n);
    return 1;
}

int CPxRDataArray::Create(CArray<int, int>& types) {
    Clean();
    for (int t : types) {
        auto* cell = new CPxRData();
        m_array.Add(cell);
        // The cell is already in the array here, so the row owns it even if Alloc throws. A type
        // outside 0 ... 6 still uses up a position, as an untyped cell.
        cell->Alloc(static_cast<PXT_RDataType>(t));
    }
    return 1;
}

void CPxRDataArray::AddCount(int n) {
    for (int i = 0; i < n; ++i) {
        auto* cell = new CPxRData();
        // Until Add succeeds nothing owns the new cell, so it is deleted here before the exception
        // goes on. Cells appended by earlier passes stay in the row.
        try {
            m_array.Add(cell);
        } catch (...) {
            delete cell;
            throw;
        }
    }
}

void CPxRDataArray::Add(CPxRData* cell) {
    m_array.Add(cell);
}

// The range check replaces the platform array's exception with null; RemoveAt and the SetAt
// overloads rely on this to answer 0. An empty slot gives null too.
CPxRData* CPxRDataArray::GetAt(int i) const {
    if (i < 0 || i >= m_array.GetCount()) return nullptr;
    return static_cast<CPxRData*>(m_array.GetAt(i));
}

// Searches in order, so duplicate IDs give the lowest index. Searching for -1 finds the first cell
// without an ID, unlike the header's GetIndex.
int CPxRDataArray::GetIndex(int id) const {
    for (int i = 0; i < m_array.GetCount(); ++i) {
        const auto* cell = static_cast<const CPxRData*>(m_array.GetAt(i));
        if (cell && cell->GetID() == id) return i;
    }
    return -1;
}

int CPxRDataArray::RemoveAt(int i) {
    CPxRData* cell = GetAt(i);
    if (!cell) return 0;
    delete cell;
    m_array.RemoveAt(i);
    return 1;
}

int CPxRDataArray::SetAt(int i, CPxRData* value) {
    CPxRData* cell = GetAt(i);
    if (!cell || !value) return 0;
    // The cell object stays in its slot, so pointers obtained from GetAt remain valid.
    cell->Set(*value);
    return 1;
}

int CPxRDataArray::SetAt(int i, const int& v) {
    CPxRData* cell = GetAt(i);
    if (!cell) return 0;
    cell->Set(v);
    return 1;
}

int CPxRDataArray::SetAt(int i, const double& v) {
    CPxRData* cell = GetAt(i);
    if (!cell) return 0;
    cell->Set(v);
    return 1;
}

int CPxRDataArray::SetAt(int i, const CString& v) {
    CPxRData* cell = GetAt(i);
    if (!cell) return 0;
    cell->Set(v);
    return 1;
}

int CPxRDataArray::SetAt(int i, const CPoint& v) {
    CPxRData* cell = GetAt(i);
    if (!cell) return 0;
    cell->Set(v);
    return 1;
}

int CPxRDataArray::SetCount(int n) {
    if (n < 0) n = 0;
    const int count = m_array.GetCount();
    if (n > count) {
        AddCount(n - count);
    } else {
        // The cells must be deleted before their slots go. Shrinking 5 cells to 3 deletes cells 3
        // and 4, then removes two slots from index 3.
        for (int i = n; i < count; ++i) delete static_cast<CPxRData*>(m_array.GetAt(i));
        m_array.RemoveAt(n, count - n);
    }
    return 1;
}

// ---- CPxRDTHeader -----------------------------------------------------------------------------

CPxRDTHeader::CPxRDTHeader() : m_map(10) {
    m_map.InitHashTable(17);
}

CPxRDTHeader::CPxRDTHeader(const CPxRDTHeader& other) : m_map(10) {
    m_map.InitHashTable(17);
    copyFrom(other);
}

CPxRDTHeader& CPxRDTHeader::operator=(const CPxRDTHeader& other) {
    // Self-assignment has to be skipped: copyFrom empties the target map before it reads the
    // source map, so the ID lookups would be lost.
    if (&other != this) copyFrom(other);
    return *this;
}

void CPxRDTHeader::copyFrom(const CPxRDTHeader& other) {
    m_types.Copy(other.m_types);
    m_IDs.Copy(other.m_IDs);
    m_descriptions.Copy(other.m_descriptions);
    m_map.RemoveAll();
    POSITION pos = other.m_map.GetStartPosition();
    while (pos) {
        int id = 0;
        int index = 0;
        other.m_map.GetNextAssoc(pos, id, index);
        m_map.SetAt(id, index);
    }
}

int CPxRDTHeader::Create(int n) {
    RemoveAll();
    AddCount(n);
    return 1;
}

void CPxRDTHeader::AddCount(int n) {
    for (int i = 0; i < n; ++i) {
        m_types.Add(-1);
        m_IDs.Add(-1);
        m_descriptions.Add(CString());
    }
}

int CPxRDTHeader::Add(PXT_RDataType type, int id, const char* description) {
    int found = 0;
    // The ID -1 means "none" and may repeat, so it is neither checked nor mapped.
    if (id != -1 && m_map.Lookup(id, found)) return 0;
    const int index = m_types.Add(static_cast<int>(type));
    m_IDs.Add(id);
    m_descriptions.Add(CString(description));
    if (id != -1) m_map.SetAt(id, index);
    return 1;
}

int CPxRDTHeader::SetAt(int index, PXT_RDataType type, int id, const char* description) {
    const int oldID = m_IDs.GetAt(index);  // raises for an index outside the header
    int found = 0;
    // A column's own current ID counts as taken as well. To change a column and keep its ID, use
    // SetType and SetDescription.
    if (id != -1 && m_map.Lookup(id, found)) return 0;
    m_types.SetAt(index, static_cast<int>(type));
    m_IDs.SetAt(index, id);
    m_descriptions.SetAt(index, CString(description));
    if (oldID != -1) m_map.RemoveKey(oldID);
    if (id != -1) m_map.SetAt(id, index);
    return 1;
}

void CPxRDTHeader::RemoveAt(int index) {
    const int id = m_IDs.GetAt(index);  // raises for an index outside the header
    m_types.RemoveAt(index);
    m_IDs.RemoveAt(index);
    m_descriptions.RemoveAt(index);
    if (id != -1) m_map.RemoveKey(id);
    // Later columns have moved down by one, so their map entries are rewritten. With IDs 10, 20,
    // 30, removing index 1 drops 20 from the map and changes the entry of 30 from 2 to 1.
    for (int i = index; i < m_IDs.GetCount(); ++i) {
        const int later = m_IDs.GetAt(i);
        if (later != -1) m_map.SetAt(later, i);
    }
}

void CPxRDTHeader::RemoveAll() {
    m_types.RemoveAll();
    m_IDs.RemoveAll();
    m_descriptions.RemoveAll();
    m_map.RemoveAll();
}

// The map never holds -1, so asking for -1 gives -1 even when some columns have no ID.
int CPxRDTHeader::GetIndex(int id) const {
    int index = -1;
    return m_map.Lookup(id, index) ? index : -1;
}

PXT_RDataType CPxRDTHeader::GetType(int index) const {
    return static_cast<PXT_RDataType>(m_types.GetAt(index));
}

void CPxRDTHeader::SetType(int index, PXT_RDataType type) {
    m_types.SetAt(index, static_cast<int>(type));
}

int CPxRDTHeader::SetID(int index, int id) {
    const int oldID = m_IDs.GetAt(index);  // raises for an index outside the header
    // An unchanged ID must succeed before the lookup below, which would find this column's own
    // entry and refuse it.
    if (id == oldID) return 1;
    int found = 0;
    if (id != -1 && m_map.Lookup(id, found)) return 0;
    m_IDs.SetAt(index, id);
    if (oldID != -1) m_map.RemoveKey(oldID);
    if (id != -1) m_map.SetAt(id, index);
    return 1;
}

void CPxRDTHeader::SetDescription(int index, const char* description) {
    m_descriptions.SetAt(index, CString(description));
}

// ---- CPxRDataTable ----------------------------------------------------------------------------

void CPxRDataTable::Clean() {
    // Null rows are harmless to delete, and the virtual destructor lets a row of a derived class
    // be destroyed completely.
    for (void* p : m_rows) delete static_cast<CPxRDataArray*>(p);
    m_rows.RemoveAll();
    m_header.RemoveAll();
}

int CPxRDataTable::Create(int rows, int cols) {
    Clean();
    m_header.Create(cols);
    AddRowCount(rows);
    return 1;
}

int CPxRDataTable::Create(CPxRDTHeader& header) {
    // GetHeader hands out the table's own header, so it can be passed back in. Clean would empty
    // it before the assignment, hence the temporary copy; the effect is to drop the rows and keep
    // the columns.
    if (&header == &m_header) {
        const CPxRDTHeader copy(header);
        Clean();
        m_header = copy;
    } else {
        Clean();
        m_header = header;
    }
    return 1;
}

int CPxRDataTable::AddRowCount(int n) {
    const int cols = m_header.GetCount();
    for (int i = 0; i < n; ++i) {
        auto* r = new CPxRDataArray(cols);
        try {
            m_rows.Add(r);
        } catch (...) {
            delete r;
            throw;
        }
    }
    return m_rows.GetCount();
}

int CPxRDataTable::AddColCount(int n) {
    if (n <= 0) return m_header.GetCount();
    for (void* p : m_rows) {
        if (p) static_cast<CPxRDataArray*>(p)->AddCount(n);
    }
    m_header.AddCount(n);
    return m_header.GetCount();
}

// In a table with 2 columns, adding a third this way makes GetColCount 3, while GetAt(r, 2) stays
// null for existing two-cell rows. Rows added afterwards get three cells.
int CPxRDataTable::AddColumn(PXT_RDataType type, int id, const char* description) {
    return m_header.Add(type, id, description);
}

int CPxRDataTable::SetRowCount(int n) {
    if (n < 0) n = 0;
    const int count = m_rows.GetCount();
    if (n > count) {
        AddRowCount(n - count);
    } else {
        for (int i = n; i < count; ++i) delete row(i);
        m_rows.RemoveAt(n, count - n);
    }
    return 1;
}

// Shrinking removes index n repeatedly, because later columns slide down into it: going from 5
// columns to 3 removes column 3 twice.
int CPxRDataTable::SetColCount(int n) {
    if (n < 0) n = 0;
    const int count = m_header.GetCount();
    if (n > count) {
        AddColCount(n - count);
    } else {
        while (m_header.GetCount() > n) RemoveCol(n);
    }
    return 1;
}

int CPxRDataTable::RemoveRow(int r) {
    // The pointer is fetched first because the slot is gone after RemoveAt.
    CPxRDataArray* gone = row(r);  // raises for an index outside the table
    m_rows.RemoveAt(r);
    delete gone;
    return 1;
}

int CPxRDataTable::RemoveCol(int c) {
    m_header.RemoveAt(c);  // raises for a column outside the header, before any row changes
    for (void* p : m_rows) {
        // A row too short to have cell c answers 0, which is ignored.
        if (p) static_cast<CPxRDataArray*>(p)->RemoveAt(c);
    }
    return 1;
}

CPxRDataArray* CPxRDataTable::GetAt(int r) const {
    return row(r);
}

// The old pointer is not returned, so fetch it with GetAt(r) beforehand if the row is still
// needed. A null row is accepted, and the cell accessors then treat its cells as missing.
void CPxRDataTable::SetAt(int r, CPxRDataArray* newRow) {
    m_rows.SetAt(r, newRow);
}

CPxRData* CPxRDataTable::GetAt(int r, int c) const {
    CPxRDataArray* rr = row(r);
    return rr ? rr->GetAt(c) : nullptr;
}

void* CPxRDataTable::GetAtPtr(int r, int c) const {
    CPxRData* cell = GetAt(r, c);
    return cell ? cell->Get() : nullptr;
}

int CPxRDataTable::SetAt(int r, int c, CPxRData* value) {
    CPxRData* cell = GetAt(r, c);
    if (!cell || !value) return 0;
    cell->Set(*value);
    return 1;
}

int CPxRDataTable::SetAt(int r, int c, const int& v) {
    CPxRData* cell = GetAt(r, c);
    if (!cell) return 0;
    cell->Set(v);
    return 1;
}

int CPxRDataTable::SetAt(int r, int c, const double& v) {
    CPxRData* cell = GetAt(r, c);
    if (!cell) return 0;
    cell->Set(v);
    return 1;
}

int CPxRDataTable::SetAt(int r, int c, const CString& v) {
    CPxRData* cell = GetAt(r, c);
    if (!cell) return 0;
    cell->Set(v);
    return 1;
}

int CPxRDataTable::SetAt(int r, int c, const CPoint& v) {
    CPxRData* cell = GetAt(r, c);
    if (!cell) return 0;
    cell->Set(v);
    return 1;
}

int CPxRDataTable::SetAtPtr(int r, int c, void* value) {
    CPxRData* cell = GetAt(r, c);
    if (!cell) return 0;
    // No type is passed along, so the value must point to data of the cell's current type. Give
    // the cell a type first, for example through a typed SetAt.
    cell->setRaw(value);
    return 1;
}

int CPxRDataTable::GetRow(int r, CTypedPtrArray<CPtrArray, CPxRData*>& cells) const {
    // Looking up the row first means a bad index raises before the caller's list is cleared. The
    // list receives the table's own cells, not copies, so the caller must not delete them.
    CPxRDataArray* rr = row(r);
    cells.RemoveAll();
    for (int c = 0; c < m_header.GetCount(); ++c) cells.Add(rr ? rr->GetAt(c) : nullptr);
    return 1;
}

// The column is not checked against the header: in a table of 3 rows, an outside column yields
// three nulls rather than an exception.
int CPxRDataTable::GetCol(int c, CTypedPtrArray<CPtrArray, CPxRData*>& cells) const {
    cells.RemoveAll();
    for (int r = 0; r < m_rows.GetCount(); ++r) cells.Add(GetAt(r, c));
    return 1;
}

int CPxRDataTable::SetRow(int r, CPxRDataArray& values) {
    CPxRDataArray* rr = row(r);
    if (!rr) return 1;
    for (int i = 0; i < values.GetCount(); ++i) {
        CPxRData* v = values.GetAt(i);
        // A row passed to itself is left alone, since a cell's Set releases the old value before
        // copying. Null values leave the target cell as it was.
        if (v && &values != rr) rr->SetAt(i, v);
    }
    return 1;
}

int CPxRDataTable::SetCol(int c, CPxRDataArray& values) {
    // Checking the count up front keeps the column from being partly written. Fewer values than
    // rows is allowed, and the remaining rows keep their cells.
    if (values.GetCount() > m_rows.GetCount()) AfxThrowInvalidArgException();
    for (int i = 0; i < values.GetCount(); ++i) {
        CPxRData* v = values.GetAt(i);
        CPxRData* cell = GetAt(i, c);
        // The array may be one of this table's own rows, so a value can be the very cell being
        // written; that one is skipped.
        if (v && cell && v != cell) cell->Set(*v);
    }
    return 1;
}
