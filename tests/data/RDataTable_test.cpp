/*
 * Exercises a table made of a column header and rows of cells. The header keeps type, ID and
 * description per column and finds a column by its ID, while each row is an array with its own
 * length that need not match the header. The tests therefore check three things: that the ID
 * lookup follows column edits, that missing cells answer null, and that table-wide edits keep
 * header and rows in step. They also pin which writes copy their values and which hand over a
 * pointer.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pxvision/data/PxRDataTable.h"

namespace {

TEST(RDataTable, CreateShape) {
    CPxRDataTable t;
    EXPECT_EQ(t.Create(2, 3), 1);
    EXPECT_EQ(t.GetRowCount(), 2);
    EXPECT_EQ(t.GetColCount(), 3);
    for (int r = 0; r < 2; ++r) {
        ASSERT_EQ(t.GetAt(r)->GetCount(), 3);
        for (int c = 0; c < 3; ++c) {
            // A new cell has type -1 and no storage, so the cell object exists while its data
            // pointer is null.
            EXPECT_EQ(t.GetAt(r, c)->GetType(), -1);
            EXPECT_EQ(t.GetAtPtr(r, c), nullptr);
        }
    }
    CPxRDTHeader& h = t.GetHeader();
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(h.GetID(c), -1);
        EXPECT_EQ(h.GetType(c), -1);
        EXPECT_TRUE(h.GetDescription(c).IsEmpty());
    }
}

TEST(RDataTable, HeaderAddAndRemoveKeepIdMap) {
    CPxRDTHeader h;
    EXPECT_EQ(h.Add(PXRD_INT, 10, "ten"), 1);
    EXPECT_EQ(h.Add(PXRD_DOUBLE, 20, "twenty"), 1);
    EXPECT_EQ(h.Add(PXRD_STRING, 30, "thirty"), 1);
    EXPECT_EQ(h.Add(PXRD_POINT, 20, "again"), 0);  // ID taken: refused, header unchanged
    EXPECT_EQ(h.GetCount(), 3);
    EXPECT_EQ(h.Add(PXRD_CHAR, -1, "free"), 1);  // any number of columns without ID
    EXPECT_EQ(h.Add(PXRD_CHAR, -1, "free too"), 1);
    // -1 marks a column without ID, so looking it up finds nothing even though two columns carry
    // it.
    EXPECT_EQ(h.GetIndex(-1), -1);

    // The columns behind the removed one move down, so the map must be renumbered: ID 20 goes from
    // 1 to 0 and ID 30 from 2 to 1.
    h.RemoveAt(0);
    EXPECT_EQ(h.GetIndex(10), -1);
    EXPECT_EQ(h.GetIndex(20), 0);
    EXPECT_EQ(h.GetIndex(30), 1);
    EXPECT_EQ(h.GetDescription(1), "thirty");
    EXPECT_EQ(h.GetType(1), PXRD_STRING);

    // SetAt: an ID already in the map (this column's own included) changes nothing.
    EXPECT_EQ(h.SetAt(1, PXRD_INT, 30, "x"), 0);
    EXPECT_EQ(h.GetDescription(1), "thirty");
    // A new ID replaces the old one in the map as well; a leftover entry for 30 would still point
    // at column 1.
    EXPECT_EQ(h.SetAt(1, PXRD_INT, 40, "forty"), 1);
    EXPECT_EQ(h.GetIndex(30), -1);
    EXPECT_EQ(h.GetIndex(40), 1);
    EXPECT_EQ(h.SetID(0, 40), 0);  // would give two columns one ID
    EXPECT_EQ(h.SetID(0, 50), 1);
    EXPECT_EQ(h.GetIndex(20), -1);
    EXPECT_EQ(h.GetIndex(50), 0);

    CPxRDTHeader copy(h);
    CPxRDTHeader assigned;
    assigned = h;
    // Lookups by ID on both copies show that the map came along with the columns.
    for (const CPxRDTHeader* c : {&copy, &assigned}) {
        EXPECT_EQ(c->GetCount(), h.GetCount());
        EXPECT_EQ(c->GetIndex(50), 0);
        EXPECT_EQ(c->GetIndex(40), 1);
    }
    EXPECT_THROW(h.GetType(9), CInvalidArgException);
    EXPECT_THROW(h.RemoveAt(9), CInvalidArgException);
    EXPECT_EQ(h.GetIndex(50), 0);  // the failed removal changed nothing
}

// Random column edits against a plain list of IDs: the map must always give exactly the
// column of every present ID and nothing for absent ones.
TEST(RDataTable, HeaderIdMapStaysExactUnderRandomEdits) {
    // The fixed seed gives the same edits on every run, so the step number printed on failure can
    // be reproduced.
    std::mt19937 rng(1234);
    CPxRDTHeader h;
    std::vector<int> model;
    auto taken = [&](int id) {
        for (int m : model) {
            if (m == id) return true;
        }
        return false;
    };
    for (int step = 0; step < 3000; ++step) {
        // With only 39 real IDs to draw from, clashes are frequent and the refusal paths run
        // often.
        const int id = static_cast<int>(rng() % 40) - 1;  // -1 ... 38
        const int n = static_cast<int>(model.size());
        switch (rng() % 5) {
            case 0: {
                const bool ok = id == -1 || !taken(id);
                ASSERT_EQ(h.Add(PXRD_INT, id, "c"), ok ? 1 : 0);
                if (ok) model.push_back(id);
                break;
            }
            case 1:
                if (n) {
                    const int i = static_cast<int>(rng() % n);
                    h.RemoveAt(i);
                    model.erase(model.begin() + i);
                }
                break;
            case 2:
                if (n) {
                    const int i = static_cast<int>(rng() % n);
                    // SetAt refuses even the ID the column already has, so there is no exception
                    // for model[i] here, unlike in the SetID case below.
                    const bool ok = id == -1 || !taken(id);
                    ASSERT_EQ(h.SetAt(i, PXRD_INT, id, "s"), ok ? 1 : 0);
                    if (ok) model[i] = id;
                }
                break;
            case 3:
                if (n) {
                    const int i = static_cast<int>(rng() % n);
                    // SetID accepts the column's present ID as a change to nothing; only an ID
                    // held by another column is refused.
                    const bool ok = id == model[i] || id == -1 || !taken(id);
                    ASSERT_EQ(h.SetID(i, id), ok ? 1 : 0);
                    if (ok) model[i] = id;
                }
                break;
            default:
                // Columns added by count start without an ID, which the model records as -1.
                h.AddCount(1);
                model.push_back(-1);
                break;
        }
        ASSERT_EQ(h.GetCount(), static_cast<int>(model.size()));
        // Covers 0 to 38, every real ID the edits can draw. An ID occurs at most once in the
        // model, so the last match found is the only one.
        for (int probe = 0; probe < 39; ++probe) {
            int want = -1;
            for (size_t i = 0; i < model.size(); ++i) {
                if (model[i] == probe) want = static_cast<int>(i);
            }
            ASSERT_EQ(h.GetIndex(probe), want) << "step " << step << " id " << probe;
        }
    }
}

TEST(RDataTable, ShortRowsAnswerNull) {
    CPxRDataTable t;
    t.Create(2, 2);
    // Grows the header alone, which leaves rows 0 and 1 one cell short of the three columns.
    t.AddColumn(PXRD_INT, 7, "late");
    EXPECT_EQ(t.GetColCount(), 3);
    EXPECT_EQ(t.GetAt(0)->GetCount(), 2);  // existing rows are not extended
    EXPECT_EQ(t.GetAt(0, 2), nullptr);
    EXPECT_EQ(t.GetAtPtr(0, 2), nullptr);
    EXPECT_EQ(t.SetAt(0, 2, 5), 0);  // no cell to write: skipped

    CTypedPtrArray<CPtrArray, CPxRData*> cells;
    // The result has one entry per header column, not per cell in the row, so the missing third
    // cell shows up as null.
    t.GetRow(1, cells);
    ASSERT_EQ(cells.GetSize(), 3);
    EXPECT_NE(cells[0], nullptr);
    EXPECT_NE(cells[1], nullptr);
    EXPECT_EQ(cells[2], nullptr);
    // The array is reused: its size drops from 3 to 2, one entry per row, and nothing of the
    // earlier row is left.
    t.GetCol(2, cells);
    ASSERT_EQ(cells.GetSize(), 2);
    EXPECT_EQ(cells[0], nullptr);

    t.AddRowCount(1);  // rows made by the table have a cell per column
    EXPECT_EQ(t.GetAt(2)->GetCount(), 3);
    // Adds one cell to each row instead of filling rows up to the header, so row 0 goes from 2 to
    // 3 cells and stays one behind row 2.
    EXPECT_EQ(t.AddColCount(1), 4);
    EXPECT_EQ(t.GetAt(0)->GetCount(), 3);
    EXPECT_EQ(t.GetAt(2)->GetCount(), 4);
}

TEST(RDataTable, WritersCopyValues) {
    CPxRDataTable t;
    t.Create(3, 2);
    int i = 4;
    const double d = 1.5;
    EXPECT_EQ(t.SetAt(0, 0, i), 1);
    EXPECT_EQ(t.SetAt(0, 1, d), 1);
    EXPECT_EQ(t.SetAt(1, 0, CString("s")), 1);
    EXPECT_EQ(t.SetAt(1, 1, CPoint(2, 3)), 1);
    EXPECT_EQ(static_cast<int>(*t.GetAt(0, 0)), 4);
    EXPECT_EQ(static_cast<double>(*t.GetAt(0, 1)), 1.5);

    CPxRData src(CString("copied"));
    src.SetID(77);
    EXPECT_EQ(t.SetAt(2, 0, &src), 1);
    // The table keeps its own cell object with the ID copied over, so src stays with the caller
    // and later changes to it don't reach the table.
    EXPECT_NE(t.GetAt(2, 0), &src);
    EXPECT_EQ(t.GetAt(2, 0)->GetID(), 77);
    *static_cast<CString*>(src.Get()) = "changed";
    EXPECT_EQ(static_cast<CString>(*t.GetAt(2, 0)), "copied");

    // SetAtPtr copies by the cell's own type; an untyped cell takes nothing.
    i = 99;
    EXPECT_EQ(t.SetAtPtr(0, 0, &i), 1);
    EXPECT_EQ(static_cast<int>(*t.GetAt(0, 0)), 99);
    // The result is 1 although nothing is stored: cell (2, 1) was never given a type, so there is
    // no size to copy by.
    EXPECT_EQ(t.SetAtPtr(2, 1, &i), 1);
    EXPECT_EQ(t.GetAtPtr(2, 1), nullptr);

    CPxRDataArray values(2);
    values.SetAt(0, 10);
    values.SetAt(1, 20);
    EXPECT_EQ(t.SetRow(2, values), 1);
    EXPECT_EQ(static_cast<int>(*t.GetAt(2, 0)), 10);
    EXPECT_EQ(static_cast<int>(*t.GetAt(2, 1)), 20);
    // Two values for three rows fill rows 0 and 1; row 2 keeps the 20 that SetRow wrote.
    EXPECT_EQ(t.SetCol(1, values), 1);
    EXPECT_EQ(static_cast<int>(*t.GetAt(0, 1)), 10);
    EXPECT_EQ(static_cast<int>(*t.GetAt(1, 1)), 20);
    EXPECT_EQ(static_cast<int>(*t.GetAt(2, 1)), 20);  // beyond the values: untouched

    // Four values don't fit three rows. The count is checked before the first write, so cell (0,
    // 0) still holds 99 and not 1.
    CPxRDataArray tooMany(4);
    tooMany.SetAt(0, 1);
    EXPECT_THROW(t.SetCol(0, tooMany), CInvalidArgException);
    EXPECT_EQ(static_cast<int>(*t.GetAt(0, 0)), 99);  // refused before writing
}

TEST(RDataTable, RemoveAndResize) {
    CPxRDataTable t;
    t.Create(3, 3);
    for (int r = 0; r < 3; ++r) {
        // The value tells where a cell started: 12 was written at row 1, column 2.
        for (int c = 0; c < 3; ++c) t.SetAt(r, c, 10 * r + c);
    }
    t.GetHeader().SetID(2, 5);
    EXPECT_EQ(t.RemoveCol(0), 1);
    EXPECT_EQ(t.GetColCount(), 2);
    // ID 5 sat on column 2 and follows its column down to index 1.
    EXPECT_EQ(t.GetHeader().GetIndex(5), 1);
    EXPECT_EQ(static_cast<int>(*t.GetAt(1, 0)), 11);
    EXPECT_EQ(t.RemoveRow(0), 1);
    // With column 0 and row 0 gone, position (0, 1) is the former row 1, column 2.
    EXPECT_EQ(static_cast<int>(*t.GetAt(0, 1)), 12);
    EXPECT_THROW(t.RemoveRow(5), CInvalidArgException);
    EXPECT_THROW(t.GetAt(5), CInvalidArgException);
    EXPECT_THROW(t.RemoveCol(7), CInvalidArgException);
    EXPECT_EQ(t.GetAt(0)->GetCount(), 2);  // the failed column removal touched no row

    // Trims the existing rows together with the header.
    t.SetColCount(1);
    EXPECT_EQ(t.GetColCount(), 1);
    EXPECT_EQ(t.GetAt(1)->GetCount(), 1);
    // The added rows take their length from the header, which has one column by now.
    t.SetRowCount(5);
    EXPECT_EQ(t.GetRowCount(), 5);
    EXPECT_EQ(t.GetAt(4)->GetCount(), 1);
    t.SetRowCount(1);
    EXPECT_EQ(t.GetRowCount(), 1);

    // A row set from outside takes the place; the caller keeps the old row.
    CPxRDataArray* old = t.GetAt(0);
    t.SetAt(0, new CPxRDataArray(4));
    EXPECT_EQ(t.GetAt(0)->GetCount(), 4);
    delete old;

    CPxRDTHeader h;
    h.Add(PXRD_INT, 1, "a");
    // Creating from a header discards the rows and takes over its columns with their IDs.
    EXPECT_EQ(t.Create(h), 1);
    EXPECT_EQ(t.GetRowCount(), 0);
    EXPECT_EQ(t.GetHeader().GetIndex(1), 0);
    // Source and target are the same object here, so the columns must survive the reset that
    // Create performs.
    EXPECT_EQ(t.Create(t.GetHeader()), 1);  // from its own header
    EXPECT_EQ(t.GetHeader().GetIndex(1), 0);
}

TEST(RDataArray, Cells) {
    CPxRDataArray row;
    CArray<int, int> types;
    types.Add(PXRD_INT);
    types.Add(PXRD_STRING);
    types.Add(-1);
    row.Create(types);
    ASSERT_EQ(row.GetCount(), 3);
    EXPECT_EQ(row.GetAt(0)->GetType(), PXRD_INT);
    EXPECT_EQ(row.GetAt(1)->GetType(), PXRD_STRING);
    EXPECT_EQ(row.GetAt(2)->GetType(), -1);
    // A row answers null for an index out of range, whereas the table throws for a bad row index.
    EXPECT_EQ(row.GetAt(3), nullptr);
    EXPECT_EQ(row.GetAt(-1), nullptr);

    row.GetAt(1)->SetID(9);
    EXPECT_EQ(row.GetIndex(9), 1);
    EXPECT_EQ(row.GetIndex(8), -1);
    row.Add(nullptr);  // an empty slot
    // A slot without a cell gives 0, the same answer as an index past the end.
    EXPECT_EQ(row.RemoveAt(3), 0);
    EXPECT_EQ(row.RemoveAt(7), 0);
    EXPECT_EQ(row.RemoveAt(0), 1);
    // The cell with ID 9 moved from index 1 to 0 when the first one was removed.
    EXPECT_EQ(row.GetIndex(9), 0);
    row.SetCount(1);
    EXPECT_EQ(row.GetCount(), 1);
    row.SetCount(3);
    EXPECT_EQ(row.GetCount(), 3);
    EXPECT_EQ(row.RemoveAll(), 1);
    EXPECT_EQ(row.GetCount(), 0);
}

}  // namespace
