#pragma once
// Reading the rows of a dataset that is not the current one, for the grids:
// the fields of the dataset show the row being read while a function runs, and
// the cursor, the scroll events and the data sources are left as they were.
//
// Rows here are display rows: the rows of the dataset in their order plus, in
// insert state, the new row at its insert position. Display rows count from 1.
#include <functional>

#include "db/dataset.h"

namespace ui::data {

// Rows a grid shows for the dataset (0 when it is closed).
int displayRowCount(const db::DataSet& ds);
// The display rows read so far (no reading: the rest come with fetchMoreDisplayRows).
int readDisplayRowCount(const db::DataSet& ds);
// Whether the dataset has rows not read yet.
bool canFetchMoreDisplayRows(const db::DataSet& ds);
// Reads about `count` more rows; returns how many display rows were added.
int fetchMoreDisplayRows(db::DataSet& ds, int count);
// The display row of the current record (0 when there is none).
int currentDisplayRow(const db::DataSet& ds);
// Makes `row` the row the dataset's fields read while `fn` runs. Returns false
// (and does not run `fn`) when the row cannot be read now: a closed dataset, a
// row out of range, or another row while the current one is being edited and
// the dataset offers no way to read a row without moving.
bool readDisplayRow(db::DataSet& ds, int row, const std::function<void()>& fn);
// Runs `fn(row)` for every display row in order with the fields reading that
// row. Rows that cannot be read (see readDisplayRow) are passed with
// `readable` false and the fields left on the current row.
void forEachDisplayRow(db::DataSet& ds, const std::function<void(int row, bool readable)>& fn);
// The record number (1-based among the dataset's rows) of a display row; 0
// for the row being inserted.
int recordOfDisplayRow(const db::DataSet& ds, int row);
// Moves the dataset to a display row (a normal move, with its events).
void moveToDisplayRow(db::DataSet& ds, int row);

namespace detail {
inline int readingDepth = 0;   // grids reading rows in place, nested
} // namespace detail

// True while a grid reads rows in place (db::DataSet::peekRow); data-aware
// parties of this layer ignore whatever they hear meanwhile.
inline bool readingRows() { return detail::readingDepth > 0; }

} // namespace ui::data
